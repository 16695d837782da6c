/*
 * Hands out the tokens of a JSON text one at a time, checking the grammar as it goes. Read drops
 * the current token and asks Impl::Next for another; there `step` says which lexeme may come, and
 * `frames` holds the open containers that give path and depth. The typed getters convert the
 * current token only if its kind fits. The whole text has been checked only once Read returns
 * false, and after an error each further Read throws it again.
 */
#include "platform/JsonReader.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/Iso8601.h"
#include "platform/Json.h"

namespace plat {

namespace {

// `integer` carries the value of an Integer or the 0 or 1 of a Boolean, `real` the value of a
// Float.
struct Token {
    JsonToken kind = JsonToken::None;
    std::string text;
    int depth = 0;
    std::int64_t integer = 0;
    double real = 0;
};

// In an array, `index` is the position of the current element, -1 until the first one starts; in
// an object, `name` is the member name read last.
struct Frame {
    bool array;
    long index = -1;
    std::string name;
    bool hasName = false;
};

// Decides whether a name stands bare in a path. Bytes from 0x80 up count as plain, so accented
// UTF-8 names need no brackets; an empty name does.
bool PlainName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_' || c >= 0x80)) return false;
    return true;
}

using Adapter = decltype(nlohmann::detail::input_adapter(std::declval<const char*>(), std::declval<const char*>()));
using Lexer = nlohmann::detail::lexer<Json, Adapter>;
using Lexeme = Lexer::token_type;

}  // namespace

// Reads the text token by token as asked, holding only the current token and
// the open containers: nlohmann's lexer under the grammar of its SAX parser
// (the same tokens, the same errors at the same bytes), so that a large text
// costs no more than its deepest nesting.
struct TJsonTextReader::Impl {
    // What the next token may be.
    enum class Step {
        Value,        // a value, whose first lexeme is in `last`
        ObjectFirst,  // a member or the end, after "{"
        ArrayFirst,   // a value or the end, after "["
        Key,          // a member's name, whose lexeme is in `last`
        Colon,        // ":" and then the member's value
        AfterValue,   // "," or the end of the container, or of the text
        Done,
    };

    // Must stay declared before `lexer`: members are initialised in this order, and the lexer
    // reads straight from this buffer.
    std::string owned;  // the text, when the reader was given it to keep
    Lexer lexer;
    Lexeme last = Lexeme::uninitialized;
    Step step = Step::Value;
    std::vector<Frame> frames;
    Token token;
    bool current = false;
    std::string error;
    // The lexer takes a NUL byte for the end of the text; a NUL is no JSON,
    // so a text holding one never ends well (as the strict parser refuses it).
    bool holdsNul = false;

    // Scans once ahead because Step::Value expects its lexeme in `last`. The text is not copied
    // here, so the caller has to keep it alive while reading.
    explicit Impl(std::string_view text) : lexer(Over(text)), holdsNul(HoldsNul(text)) { last = lexer.scan(); }
    Impl(std::string&& text, int) : owned(std::move(text)), lexer(Over(owned)), holdsNul(HoldsNul(owned)) {
        last = lexer.scan();
    }

    static bool HoldsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

    static Adapter Over(std::string_view text) {
        return nlohmann::detail::input_adapter(text.data(), text.data() + text.size());
    }

    void Fail() { error = "invalid JSON at byte " + std::to_string(lexer.get_position().chars_read_total); }

    // For the 2 in [{"a b":[1,2]}] this gives "[0]['a b'][1]". A container just opened adds
    // nothing yet, so its start token has the container's own path.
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
    // Has to run before a nested container is pushed, so that the parent array counts the new
    // element.
    void Advance() {
        if (!frames.empty() && frames.back().array) ++frames.back().index;
    }
    // Depth is the number of containers open around the token. Start emits before its push and End
    // after its pop, so both ends of a pair agree: the tokens of {"a":[5]} have depths 0, 1, 1, 2,
    // 1, 0.
    void Emit(JsonToken kind, std::string text, std::int64_t i = 0, double d = 0) {
        token.kind = kind;
        token.text = std::move(text);
        token.depth = static_cast<int>(frames.size());
        token.integer = i;
        token.real = d;
    }
    bool Scalar(JsonToken kind, std::string text, std::int64_t i = 0, double d = 0) {
        Advance();
        Emit(kind, std::move(text), i, d);
        step = Step::AfterValue;
        return true;
    }
    bool Start(bool array) {
        // With 512 containers open the next one is refused, the same limit DocumentBuilder keeps.
        if (frames.size() >= static_cast<size_t>(kJsonMaxDepth)) {
            error = "nesting deeper than " + std::to_string(kJsonMaxDepth);
            return false;
        }
        Advance();
        Emit(array ? JsonToken::StartArray : JsonToken::StartObject, "");
        frames.push_back(Frame{array, -1, {}, false});
        step = array ? Step::ArrayFirst : Step::ObjectFirst;
        return true;
    }
    bool End() {
        const bool array = frames.back().array;
        frames.pop_back();
        Emit(array ? JsonToken::EndArray : JsonToken::EndObject, "");
        step = Step::AfterValue;
        return true;
    }

    // The value whose first lexeme is `last`.
    bool Value() {
        switch (last) {
            case Lexeme::begin_object:
                return Start(false);
            case Lexeme::begin_array:
                return Start(true);
            case Lexeme::value_float: {
                const double v = lexer.get_number_float();
                // A literal such as 1e999 overflows to infinity and is refused as invalid JSON.
                if (!std::isfinite(v)) return false;
                return Scalar(JsonToken::Float, lexer.get_string(), 0, v);
            }
            case Lexeme::literal_false:
                return Scalar(JsonToken::Boolean, "false", 0);
            case Lexeme::literal_true:
                return Scalar(JsonToken::Boolean, "true", 1);
            case Lexeme::literal_null:
                // Value() gives "(empty)" for a null, and a JSON string may hold the same
                // characters, so tell them apart by TokenType.
                return Scalar(JsonToken::Null, "(empty)");
            case Lexeme::value_integer: {
                const std::int64_t v = lexer.get_number_integer();
                return Scalar(JsonToken::Integer, std::to_string(v), v);
            }
            case Lexeme::value_unsigned: {
                const auto v = lexer.get_number_unsigned();
                // 9223372036854775807 is still an Integer; 9223372036854775808 becomes a Float,
                // whose text keeps every digit even where the double rounds.
                if (v <= static_cast<Json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
                    return Scalar(JsonToken::Integer, std::to_string(v), static_cast<std::int64_t>(v));
                return Scalar(JsonToken::Float, std::to_string(v), 0, static_cast<double>(v));
            }
            case Lexeme::value_string: {
                std::string& v = lexer.get_string();
                const JsonToken kind = IsISO8601DateTime(v) ? JsonToken::Date : JsonToken::String;
                return Scalar(kind, std::move(v));
            }
            default:
                return false;
        }
    }

    // Moves to the next token: false at the end of the text or at an error
    // (then `error` says which).
    bool Next() {
        // The calls to Next below only pass on to the step just set, one level deep, so the stack
        // does not grow with the text's nesting.
        switch (step) {
            case Step::Value:
                return Value() || Failed();
            case Step::ObjectFirst:
                last = lexer.scan();
                if (last == Lexeme::end_object) return End();
                step = Step::Key;
                return Next();
            case Step::ArrayFirst:
                last = lexer.scan();
                // An end is accepted only right after the opening; after a comma the step is Value
                // or Key, so [1,] and {"a":1,} fail.
                if (last == Lexeme::end_array) return End();
                step = Step::Value;
                return Next();
            case Step::Key: {
                if (last != Lexeme::value_string) return Failed();
                std::string& name = lexer.get_string();
                // Copied before the move below, because the path still needs the name once the
                // token has taken it.
                frames.back().name = name;
                frames.back().hasName = true;
                Emit(JsonToken::PropertyName, std::move(name));
                step = Step::Colon;
                return true;
            }
            case Step::Colon:
                if (lexer.scan() != Lexeme::name_separator) return Failed();
                last = lexer.scan();
                step = Step::Value;
                return Next();
            case Step::AfterValue:
                last = lexer.scan();
                if (frames.empty()) {
                    // The top-level value is complete, so only the end of the text may follow. In
                    // "1 2" the 1 is handed out first and the error comes with the next Read.
                    step = Step::Done;
                    if (last != Lexeme::end_of_input || holdsNul) return Failed();
                    return false;
                }
                if (last == Lexeme::value_separator) {
                    last = lexer.scan();
                    step = frames.back().array ? Step::Value : Step::Key;
                    return Next();
                }
                if (last == (frames.back().array ? Lexeme::end_array : Lexeme::end_object)) return End();
                return Failed();
            case Step::Done:
                return false;
        }
        return false;
    }

    // Keeps a message already set, such as the nesting one, and stops all further scanning.
    bool Failed() {
        if (error.empty()) Fail();
        step = Step::Done;
        return false;
    }
};

namespace {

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

TJsonTextReader::TJsonTextReader(std::string_view text) : impl_(std::make_unique<Impl>(text)) {}
TJsonTextReader::TJsonTextReader(std::string&& text) : impl_(std::make_unique<Impl>(std::move(text), 0)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
TJsonTextReader::~TJsonTextReader() = default;

bool TJsonTextReader::Read() {
    Impl& i = *impl_;
    // Cleared first, so that after the end or a throw the getters answer None, empty texts and
    // depth 0.
    i.current = false;
    if (i.error.empty() && i.step != Impl::Step::Done) {
        try {
            i.current = i.Next();
        } catch (const std::exception& e) {
            i.error = e.what();
            i.step = Impl::Step::Done;
        }
        if (i.current) return true;
    }
    if (!i.error.empty()) throw EJsonReaderError("Erro ao ler JSON: " + i.error);
    return false;
}

JsonToken TJsonTextReader::TokenType() const { return impl_->current ? impl_->token.kind : JsonToken::None; }
// The reference is to the token's own text, which the next token overwrites; copy it to keep it
// past a Read.
const std::string& TJsonTextReader::Value() const { return impl_->current ? impl_->token.text : kVazio; }
std::string TJsonTextReader::Path() const { return impl_->current ? impl_->PathNow() : std::string(); }
int TJsonTextReader::Depth() const { return impl_->current ? impl_->token.depth : 0; }

std::int64_t TJsonTextReader::AsInt64() const {
    // The kind decides, not the value: 2.0 is a Float and is refused.
    if (TokenType() != JsonToken::Integer) throw EConvertError("'" + Value() + "' is not a valid integer value");
    return impl_->token.integer;
}

double TJsonTextReader::AsDouble() const {
    // Integers beyond 2^53 may round: 9007199254740993 gives 9007199254740992.
    if (TokenType() == JsonToken::Integer) return static_cast<double>(impl_->token.integer);
    if (TokenType() != JsonToken::Float) throw EConvertError("'" + Value() + "' is not a valid floating point value");
    return impl_->token.real;
}

bool TJsonTextReader::AsBoolean() const {
    if (TokenType() != JsonToken::Boolean) throw EConvertError("'" + Value() + "' is not a valid boolean value");
    return impl_->token.integer != 0;
}

TDateTime TJsonTextReader::AsDateTime() const {
    // A date without a time, such as "2024-05-01", is a String token and is refused here.
    if (TokenType() != JsonToken::Date) throw EConvertError("'" + Value() + "' is not a valid date and time");
    return ISO8601ToDate(Value());
}

// Leaves the reader on the end token matching the current start, so the next Read gives what
// follows the container. On other tokens it does nothing; from a PropertyName, Read to the value
// first. From the first "[" of [[1],2], `nivel` goes 1, 2, 1, 0. The skipped part is still
// checked, so bad JSON inside it throws.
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
