#include "platform/Json.h"

#include <algorithm>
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

// False when the text is certainly not strict JSON: it holds a NUL byte
// (which nlohmann's lexer takes for the text's end), or a string of it never
// ends, or holds a raw control character or an unknown escape. The parser
// would refuse such a string too, but only after copying the whole bad token
// several times into its error message (about 100 MB for a 16 MiB answer
// that breaks off inside a string).
bool TextMayBeValid(std::string_view text) {
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!inString) {
            if (c == 0) return false;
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

// Builds the document from nlohmann's SAX events in one pass. nlohmann's
// callback parser rescans the parent at the end of every object (quadratic
// in the members of an array of objects), and its ordered_json looks every
// name up before adding it (quadratic in the members of an object); here a
// value is appended where it goes and the names of each open object are
// kept in a hash set.
class DocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // keepOnly: when given, a top-level object keeps only the members it
    // names, and a top-level array none of its elements; the rest is read
    // and dropped.
    DocumentBuilder(Json& root, bool keepRepeatedNames, const std::vector<std::string>* keepOnly = nullptr)
        : root_(root), keepRepeatedNames_(keepRepeatedNames), keepOnly_(keepOnly) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(number_integer_t v) { return Put(v); }
    // Integers are kept signed; one past int64 is read as a double.
    bool number_unsigned(number_unsigned_t v) {
        if (v > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return Put(static_cast<double>(v));
        return Put(static_cast<std::int64_t>(v));
    }
    bool number_float(number_float_t v, const string_t&) { return Put(v); }
    bool string(string_t& v) { return Put(std::move(v)); }
    bool binary(binary_t&) { return false; }

    bool start_object(std::size_t) { return Start(Json::object()); }
    bool start_array(std::size_t) { return Start(Json::array()); }
    bool end_object() { return End(); }
    bool end_array() { return End(); }

    bool key(string_t& name) {
        if (skipping_ > 0) return true;
        Frame& f = frames_.back();
        if (keepOnly_ && frames_.size() == 1 &&
            std::find(keepOnly_->begin(), keepOnly_->end(), name) == keepOnly_->end()) {
            dropNext_ = true;
            return true;
        }
        // A repeated name keeps its first value: the value after it is read and dropped.
        if (!keepRepeatedNames_ && !f.names.insert(name).second)
            dropNext_ = true;
        else
            f.name = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Frame {
        Json* value;
        std::string name;  // of the member whose value comes next
        std::unordered_set<std::string> names;
    };

    // Where the next value goes: the root, the end of the open array, or the
    // open object under the name just read.
    template <typename V>
    Json* Place(V&& v) {
        if (frames_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Frame& f = frames_.back();
        if (f.value->is_array()) {
            auto& items = f.value->get_ref<Json::array_t&>();
            items.emplace_back(std::forward<V>(v));
            return &items.back();
        }
        // The name is new (or repeated names are kept): append without
        // ordered_map's lookup.
        auto& members = static_cast<Json::object_t::Container&>(f.value->get_ref<Json::object_t&>());
        members.emplace_back(std::move(f.name), Json(std::forward<V>(v)));
        return &members.back().second;
    }

    template <typename V>
    bool Put(V&& v) {
        if (skipping_ > 0) return true;
        if (dropNext_) {
            dropNext_ = false;
            return true;
        }
        Place(std::forward<V>(v));
        return true;
    }

    bool Start(Json empty) {
        if (frames_.size() + static_cast<size_t>(skipping_) >= static_cast<size_t>(kJsonMaxDepth)) return false;
        // A filtered document's top-level array: none of its elements kept.
        const bool dropElements = keepOnly_ && frames_.empty() && skipping_ == 0 && empty.is_array();
        if (skipping_ > 0 || dropNext_ || dropElements) {
            dropNext_ = false;
            ++skipping_;
            return true;
        }
        frames_.push_back(Frame{Place(std::move(empty)), {}, {}});
        return true;
    }

    bool End() {
        if (skipping_ > 0)
            --skipping_;
        else
            frames_.pop_back();
        return true;
    }

    Json& root_;
    const bool keepRepeatedNames_;
    const std::vector<std::string>* keepOnly_;
    std::vector<Frame> frames_;  // the open arrays and objects, outermost first
    bool dropNext_ = false;      // the next value follows a repeated name or one not kept
    int skipping_ = 0;           // depth inside a dropped array or object
};

std::optional<Json> Parse(std::string_view text, bool keepRepeatedNames,
                          const std::vector<std::string>* keepOnly = nullptr) {
    if (!TextMayBeValid(text)) return std::nullopt;
    try {
        Json result;
        DocumentBuilder builder(result, keepRepeatedNames, keepOnly);
        if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true))
            return std::nullopt;
        if (keepOnly && !result.is_object()) return Json::object();
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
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

std::optional<Json> ParseJson(std::string_view text) { return Parse(text, /*keepRepeatedNames=*/false); }

std::optional<Json> ParseJsonKeepingRepeatedNames(std::string_view text) {
    return Parse(text, /*keepRepeatedNames=*/true);
}

std::optional<Json> ParseJsonMembers(std::string_view text, const std::vector<std::string>& names) {
    return Parse(text, /*keepRepeatedNames=*/false, &names);
}

bool JsonMayHaveMember(std::string_view text, std::string_view name) {
    // A name's characters other than these are written as themselves, unless
    // by a \u escape.
    for (const char c : name)
        if (c == '"' || c == '\\' || c == '/' || static_cast<unsigned char>(c) < 0x20) return true;
    if (text.find("\\u") != std::string_view::npos) return true;
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.append(1, '"').append(name).append(1, '"');
    return text.find(quoted) != std::string_view::npos;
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
