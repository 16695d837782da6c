#include "platform/Json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/FormatSettings.h"

namespace plat {

namespace {

// Nesting depth of the text, counting brackets outside strings. A cheap
// pass that lets the parser never recurse past the limit.
bool NestingWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kJsonMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// False when a string of the text is certainly not strict JSON: it never
// ends, or holds a raw control character or an unknown escape. The parser
// would refuse such a text too, but only after copying the whole bad token
// several times into its error message (about 100 MB for a 16 MiB answer
// that breaks off inside a string).
bool StringsMayBeValid(std::string_view text) {
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!inString) {
            inString = c == '"';
        } else if (c == '"') {
            inString = false;
        } else if (c < 0x20) {
            return false;
        } else if (c == '\\') {
            if (++i >= text.size() || std::string_view("\"\\/bfnrtu").find(text[i]) == std::string_view::npos)
                return false;
        }
    }
    return !inString;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are
// not one (overlong forms, surrogates and values past U+10FFFF included).
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    size_t n;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b1 < lo || b1 > hi) return 0;
    for (size_t k = 2; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return n;
}

void AppendNumber(std::string& out, const Json& v) {
    if (v.is_number_unsigned()) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v.get<uint64_t>());
        out.append(buf, r.ptr);
    } else if (v.is_number_integer()) {
        AppendJsonNumber(out, v.get<int64_t>());
    } else {
        AppendJsonNumber(out, v.get<double>());
    }
}

void Write(std::string& out, const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [k, item] : v.items()) {
                if (!first) out += ',';
                first = false;
                AppendJsonString(out, k);
                out += ':';
                Write(out, item);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += ',';
                first = false;
                Write(out, item);
            }
            out += ']';
            break;
        }
        case Json::value_t::string:
            AppendJsonString(out, v.get_ref<const std::string&>());
            break;
        case Json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            AppendNumber(out, v);
            break;
        default:
            out += "null";
            break;
    }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
    static const char* const kHex = "0123456789abcdef";
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const size_t n = Utf8SequenceLength(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s.data() + i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, std::int64_t value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void AppendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value))
        out += "null";
    else
        out += FloatToStr(value, '.');
}

std::optional<Json> ParseJson(std::string_view text) {
    if (!NestingWithinLimit(text) || !StringsMayBeValid(text)) return std::nullopt;
    // The names read so far of each open object, by depth, so that a repeated
    // name keeps its first value. Indexed by depth rather than pushed and
    // popped: the end of an object under a dropped name is not reported.
    std::vector<std::unordered_set<std::string>> names;
    auto callback = [&names](int depth, Json::parse_event_t event, Json& parsed) -> bool {
        switch (event) {
            case Json::parse_event_t::object_start:
                if (names.size() <= static_cast<size_t>(depth)) names.resize(static_cast<size_t>(depth) + 1);
                names[static_cast<size_t>(depth)].clear();
                return true;
            case Json::parse_event_t::key:
                return names[static_cast<size_t>(depth - 1)].insert(parsed.get<std::string>()).second;
            case Json::parse_event_t::value:
                if (parsed.is_number_unsigned()) {
                    const auto u = parsed.get<uint64_t>();
                    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                        parsed = static_cast<double>(u);
                    else
                        parsed = static_cast<int64_t>(u);
                }
                return true;
            default:
                return true;
        }
    };
    try {
        Json result = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
        if (result.is_discarded()) return std::nullopt;
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string JsonValueText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case Json::value_t::null:
            return "null";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            std::string out;
            AppendNumber(out, value);
            return out;
        }
        default:
            return "";
    }
}

std::string WriteJson(const Json& value) {
    std::string out;
    try {
        Write(out, value);
    } catch (const std::exception&) {
        // Only allocation can fail here; a partial text is no JSON.
        return "null";
    }
    return out;
}

}  // namespace plat
