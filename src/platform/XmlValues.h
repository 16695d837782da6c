#pragma once
// The XML Schema kinds a SOAP type's property may have beside integers and
// text: a decimal and a date-time. Each holds its value as text, so nothing
// is lost to a double or to a time-zone conversion, and each is made only
// from a text of its kind.
// Promises:
// - XmlDecimal::Parse takes the xs:decimal lexical form: an optional sign,
//   digits with an optional '.' and digits ("+1", "-.5", "5." included), no
//   blanks, no exponent. Text() is the value in the decimal text form of
//   DecimalText.h, normalised ("+05.50" gives "5.5", "-0" gives "0").
// - XmlDateTime::Parse takes the xs:dateTime lexical form:
//   "[-]yyyy-mm-ddThh:mm:ss[.s+][zone]", the year of four or more digits
//   (no leading zero beyond four, not 0000), a day that exists in that month
//   (29 February only in a leap year), hours 00-23 or 24:00:00 with no
//   fraction other than zeros, the zone "Z" or "+hh:mm"/"-hh:mm" up to 14:00.
//   Text() is the text as given.
// - Parse gives nullopt for any other text.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class XmlDecimal {
public:
    static std::optional<XmlDecimal> Parse(std::string_view text);
    const std::string& Text() const { return text_; }
    bool operator==(const XmlDecimal&) const = default;

private:
    explicit XmlDecimal(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

class XmlDateTime {
public:
    static std::optional<XmlDateTime> Parse(std::string_view text);
    const std::string& Text() const { return text_; }
    bool operator==(const XmlDateTime&) const = default;

private:
    explicit XmlDateTime(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace plat
