#pragma once
// A forward-only reader of JSON text, token by token, with the path of the
// current token ("OBJ[0].CODIGO"), over the same strict grammar as
// ParseJson (nlohmann's SAX parser). The text is tokenised up to the first
// error; Read() gives those tokens and then throws EJsonReaderError naming the
// position, so a reader that stops early never sees the error. Tokens are
// read as asked, holding only the current one: a text given as a view must
// outlive the reader; one given as a temporary string is kept by it.
//
// Kinds: a string that holds an ISO 8601 date-time (IsISO8601DateTime) is a
// Date token; every other string a String. A JSON null's text is "(empty)".
// Nesting deeper than kJsonMaxDepth is an error.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"

namespace plat {

class EJsonReaderError : public Exception {
public:
    using Exception::Exception;
    std::string className() const override { return "EJsonReaderError"; }
};

enum class JsonToken {
    None,
    StartObject,
    StartArray,
    PropertyName,
    Integer,
    Float,
    String,
    Boolean,
    Null,
    EndObject,
    EndArray,
    Date,
};

// Names a kind as the platform does ("StartObject", "Integer", ...).
const char* JsonTokenName(JsonToken token);

class TJsonTextReader {
public:
    explicit TJsonTextReader(std::string_view text);
    explicit TJsonTextReader(const char* text) : TJsonTextReader(std::string_view(text)) {}
    explicit TJsonTextReader(std::string&& text);
    ~TJsonTextReader();
    TJsonTextReader(const TJsonTextReader&) = delete;
    TJsonTextReader& operator=(const TJsonTextReader&) = delete;

    // Moves to the next token; false at the end of a text that parsed.
    bool Read();
    JsonToken TokenType() const;
    // The token's text: a property name, a string's characters, a number as
    // written in the text, "true"/"false", "(empty)" for null; "" otherwise.
    const std::string& Value() const;
    // Where the token stands: "" at the top, "a", "a.b", "a[0]", "a[0].b";
    // names other than letters, digits and "_" as ['name'].
    std::string Path() const;
    int Depth() const;

    // Typed values of the current token; EConvertError when the token is of
    // another kind or out of range.
    std::int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;  // a Date token, as local time

    // Skips the children of a StartObject or StartArray token, stopping on
    // its end token; nothing for other tokens.
    void Skip();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
