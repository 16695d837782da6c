#include "platform/JsonReader.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/Iso8601.h"
#include "platform/Json.h"

namespace plat {

namespace {

struct Token {
    JsonToken kind;
    std::string text;
    std::string path;
    int depth;
    std::int64_t integer = 0;
    double real = 0;
};

struct Frame {
    bool array;
    long index = -1;
    std::string name;
    bool hasName = false;
};

bool PlainName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_' || c >= 0x80)) return false;
    return true;
}

// Collects the tokens nlohmann's parser reports, each with its path.
class Collector {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    std::vector<Token>& tokens;
    std::vector<Frame> frames;
    std::string error;

    explicit Collector(std::vector<Token>& t) : tokens(t) {}

    std::string PathNow() const {
        std::string p;
        for (const Frame& f : frames) {
            if (f.array) {
                if (f.index >= 0) p += "[" + std::to_string(f.index) + "]";
            } else if (f.hasName) {
                if (PlainName(f.name))
                    p += (p.empty() ? "" : ".") + f.name;
                else
                    p += "['" + f.name + "']";
            }
        }
        return p;
    }
    void Advance() {
        if (!frames.empty() && frames.back().array) ++frames.back().index;
    }
    void Add(JsonToken kind, std::string text, std::int64_t i = 0, double d = 0) {
        tokens.push_back(Token{kind, std::move(text), PathNow(), static_cast<int>(frames.size()), i, d});
    }
    bool Scalar(JsonToken kind, std::string text, std::int64_t i = 0, double d = 0) {
        Advance();
        Add(kind, std::move(text), i, d);
        return true;
    }

    bool null() { return Scalar(JsonToken::Null, "(empty)"); }
    bool boolean(bool v) { return Scalar(JsonToken::Boolean, v ? "true" : "false", v ? 1 : 0); }
    bool number_integer(number_integer_t v) { return Scalar(JsonToken::Integer, std::to_string(v), v); }
    bool number_unsigned(number_unsigned_t v) {
        if (v <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return Scalar(JsonToken::Integer, std::to_string(v), static_cast<std::int64_t>(v));
        return Scalar(JsonToken::Float, std::to_string(v), 0, static_cast<double>(v));
    }
    bool number_float(number_float_t v, const string_t& raw) { return Scalar(JsonToken::Float, raw, 0, v); }
    bool string(string_t& v) {
        const JsonToken kind = IsISO8601DateTime(v) ? JsonToken::Date : JsonToken::String;
        return Scalar(kind, std::move(v));
    }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) { return Start(false, JsonToken::StartObject); }
    bool start_array(std::size_t) { return Start(true, JsonToken::StartArray); }
    bool Start(bool array, JsonToken kind) {
        if (frames.size() >= static_cast<size_t>(kJsonMaxDepth)) {
            error = "nesting deeper than " + std::to_string(kJsonMaxDepth);
            return false;
        }
        Advance();
        Add(kind, "");
        frames.push_back(Frame{array, -1, {}, false});
        return true;
    }
    bool key(string_t& name) {
        frames.back().name = name;
        frames.back().hasName = true;
        Add(JsonToken::PropertyName, std::move(name));
        return true;
    }
    bool end_object() { return End(JsonToken::EndObject); }
    bool end_array() { return End(JsonToken::EndArray); }
    bool End(JsonToken kind) {
        frames.pop_back();
        Add(kind, "");
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        error = "invalid JSON at byte " + std::to_string(position);
        return false;
    }
};

const std::string kVazio;

}  // namespace

const char* JsonTokenName(JsonToken token) {
    switch (token) {
        case JsonToken::None:
            return "None";
        case JsonToken::StartObject:
            return "StartObject";
        case JsonToken::StartArray:
            return "StartArray";
        case JsonToken::PropertyName:
            return "PropertyName";
        case JsonToken::Integer:
            return "Integer";
        case JsonToken::Float:
            return "Float";
        case JsonToken::String:
            return "String";
        case JsonToken::Boolean:
            return "Boolean";
        case JsonToken::Null:
            return "Null";
        case JsonToken::EndObject:
            return "EndObject";
        case JsonToken::EndArray:
            return "EndArray";
        case JsonToken::Date:
            return "Date";
    }
    return "None";
}

struct TJsonTextReader::Impl {
    std::vector<Token> tokens;
    std::string error;
    size_t next = 0;
    const Token* current = nullptr;
};

TJsonTextReader::TJsonTextReader(std::string_view text) : impl_(std::make_unique<Impl>()) {
    Collector c(impl_->tokens);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &c, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception& e) {
        c.error = e.what();
    }
    if (!ok) impl_->error = c.error.empty() ? std::string("invalid JSON") : c.error;
}

TJsonTextReader::~TJsonTextReader() = default;

bool TJsonTextReader::Read() {
    if (impl_->next < impl_->tokens.size()) {
        impl_->current = &impl_->tokens[impl_->next++];
        return true;
    }
    impl_->current = nullptr;
    if (!impl_->error.empty()) throw EJsonReaderError("Erro ao ler JSON: " + impl_->error);
    return false;
}

JsonToken TJsonTextReader::TokenType() const { return impl_->current ? impl_->current->kind : JsonToken::None; }
const std::string& TJsonTextReader::Value() const { return impl_->current ? impl_->current->text : kVazio; }
std::string TJsonTextReader::Path() const { return impl_->current ? impl_->current->path : std::string(); }
int TJsonTextReader::Depth() const { return impl_->current ? impl_->current->depth : 0; }

std::int64_t TJsonTextReader::AsInt64() const {
    if (TokenType() != JsonToken::Integer) throw EConvertError("'" + Value() + "' is not a valid integer value");
    return impl_->current->integer;
}

double TJsonTextReader::AsDouble() const {
    if (TokenType() == JsonToken::Integer) return static_cast<double>(impl_->current->integer);
    if (TokenType() != JsonToken::Float) throw EConvertError("'" + Value() + "' is not a valid floating point value");
    return impl_->current->real;
}

bool TJsonTextReader::AsBoolean() const {
    if (TokenType() != JsonToken::Boolean) throw EConvertError("'" + Value() + "' is not a valid boolean value");
    return impl_->current->integer != 0;
}

TDateTime TJsonTextReader::AsDateTime() const {
    if (TokenType() != JsonToken::Date) throw EConvertError("'" + Value() + "' is not a valid date and time");
    return ISO8601ToDate(Value());
}

void TJsonTextReader::Skip() {
    const JsonToken t = TokenType();
    if (t != JsonToken::StartObject && t != JsonToken::StartArray) return;
    int nivel = 1;
    while (nivel > 0 && Read()) {
        const JsonToken k = TokenType();
        if (k == JsonToken::StartObject || k == JsonToken::StartArray) ++nivel;
        if (k == JsonToken::EndObject || k == JsonToken::EndArray) --nivel;
    }
}

}  // namespace plat
