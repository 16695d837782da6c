#include "platform/PgNamedParams.h"

#include <cmath>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace plat {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
// A byte that may continue an unquoted word of SQL ($ and UTF-8 included).
bool IsWordChar(char c) { return IsNameChar(c) || c == '$' || static_cast<unsigned char>(c) >= 0x80; }

// Where the quoted run that starts at `i` ends (one past its closing quote,
// or the end of the text). `quote` doubled stands for itself; with
// `backslash`, a backslash escapes the next byte (E'' literals).
size_t EndOfQuoted(const std::string& s, size_t i, char quote, bool backslash) {
    size_t j = i + 1;
    while (j < s.size()) {
        if (backslash && s[j] == '\\') {
            j += 2;
        } else if (s[j] == quote) {
            if (j + 1 < s.size() && s[j + 1] == quote) {
                j += 2;
            } else {
                return j + 1;
            }
        } else {
            ++j;
        }
    }
    return s.size();
}

// The tag ("$$", "$body$") of a dollar-quoted body starting at `i`, or "".
std::string DollarTag(const std::string& s, size_t i) {
    if (i > 0 && IsWordChar(s[i - 1])) return "";  // inside a word (a$b) or a positional $1
    size_t j = i + 1;
    if (j < s.size() && IsDigit(s[j])) return "";
    while (j < s.size() && s[j] != '$' && (IsNameChar(s[j]) || static_cast<unsigned char>(s[j]) >= 0x80)) ++j;
    if (j >= s.size() || s[j] != '$') return "";
    return s.substr(i, j - i + 1);
}

// Where a block comment starting at `i` ends; they nest.
size_t EndOfBlockComment(const std::string& s, size_t i) {
    int depth = 0;
    size_t j = i;
    while (j < s.size()) {
        if (s.compare(j, 2, "/*") == 0) {
            ++depth;
            j += 2;
        } else if (s.compare(j, 2, "*/") == 0) {
            j += 2;
            if (--depth == 0) return j;
        } else {
            ++j;
        }
    }
    return s.size();
}

}  // namespace

std::optional<std::string> PgParamValue::Text() const {
    struct Visitor {
        std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
        std::optional<std::string> operator()(const std::string& v) const { return v; }
        std::optional<std::string> operator()(bool v) const { return v ? "true" : "false"; }
        std::optional<std::string> operator()(int64_t v) const { return std::to_string(v); }
        std::optional<std::string> operator()(double v) const {
            if (!std::isfinite(v)) throw EConvertError("A parameter value is not a finite number");
            return FloatToStr(v, '.');
        }
    };
    return std::visit(Visitor{}, value_);
}

PgBoundStatement BindNamedParams(const std::string& sql, const PgParams& params) {
    const auto& given = params.Items();
    std::vector<std::string> keys;  // upper-cased names of the values, in the order given
    for (const auto& p : given) {
        std::string key = UpperCase(p.name);
        for (const auto& k : keys)
            if (k == key) throw EDatabaseError("Parameter '" + p.name + "' given twice");
        keys.push_back(std::move(key));
    }

    PgBoundStatement out;
    out.sql.reserve(sql.size());
    std::vector<std::string> used;  // upper-cased names in the order of $n
    std::vector<bool> seen(given.size(), false);
    size_t i = 0;
    const size_t n = sql.size();
    auto copyTo = [&](size_t end) {
        out.sql.append(sql, i, end - i);
        i = end;
    };
    while (i < n) {
        const char c = sql[i];
        const char next = i + 1 < n ? sql[i + 1] : '\0';
        if (c == '\'') {
            const bool escapes =
                i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') && (i < 2 || !IsWordChar(sql[i - 2]));
            copyTo(EndOfQuoted(sql, i, '\'', escapes));
        } else if (c == '"') {
            copyTo(EndOfQuoted(sql, i, '"', false));
        } else if (c == '-' && next == '-') {
            const size_t eol = sql.find('\n', i);
            copyTo(eol == std::string::npos ? n : eol);
        } else if (c == '/' && next == '*') {
            copyTo(EndOfBlockComment(sql, i));
        } else if (c == '$' && !DollarTag(sql, i).empty()) {
            const std::string tag = DollarTag(sql, i);
            const size_t close = sql.find(tag, i + tag.size());
            copyTo(close == std::string::npos ? n : close + tag.size());
        } else if (c == ':' && next == ':') {
            copyTo(i + 2);
        } else if (c == ':' && IsNameStart(next)) {
            size_t j = i + 1;
            while (j < n && IsNameChar(sql[j])) ++j;
            const std::string name = sql.substr(i + 1, j - i - 1);
            const std::string key = UpperCase(name);
            size_t position = 0;
            while (position < used.size() && used[position] != key) ++position;
            if (position == used.size()) {
                size_t v = 0;
                while (v < keys.size() && keys[v] != key) ++v;
                if (v == keys.size()) throw EDatabaseError("Parameter '" + name + "' has no value");
                seen[v] = true;
                used.push_back(key);
                out.values.push_back(given[v].value.Text());
                // libpq would send the value cut at the byte.
                if (out.values.back() && out.values.back()->find('\0') != std::string::npos)
                    throw EDatabaseError("Parameter '" + name + "' holds a NUL byte");
            }
            out.sql += "$" + std::to_string(position + 1);
            i = j;
        } else if (IsWordChar(c)) {
            // A whole word at once, so a quote right after it (E'', U&'') is judged from its end.
            size_t j = i + 1;
            while (j < n && IsWordChar(sql[j])) ++j;
            copyTo(j);
        } else {
            copyTo(i + 1);
        }
    }
    for (size_t v = 0; v < given.size(); ++v)
        if (!seen[v]) throw EDatabaseError("Parameter '" + given[v].name + "' is not in the statement");
    return out;
}

}  // namespace plat
