#pragma once
// Decimal numbers a double would change, kept as their text. A numeric
// column or a JSON number may carry more digits than a double holds; such a
// value stays the text it came as, so that it is written back unchanged
// instead of as another number.
// Promises:
// - The decimal text form is an optional '-', digits, and optionally '.'
//   and digits: no blanks, no '+', no exponent (how PostgreSQL sends a
//   numeric and how the XML packet writes one).
// - NormalDecimalText gives the same number in that form without leading
//   zeros (one "0" stays before the point), without trailing zeros of the
//   fraction (nor the point when none is left), and "0" for any zero.
// - DoubleLosesDigits: the double nearest to the text does not give the
//   same number back in its shortest form (the form the XML packet writes
//   a double in): a double cannot hold it, with more digits than a double
//   carries or a magnitude it cannot reach. "0.30000000000000004", a
//   double's own text, is held; "12345678901234567890.123" is not.
#include <cstdint>
#include <optional>
#include <string>

namespace plat {

bool IsDecimalText(const std::string& text);
// Undefined for text that is not in the decimal text form.
std::string NormalDecimalText(const std::string& text);
bool DoubleLosesDigits(const std::string& decimalText);

// The decimal text form of text written with '.' or with the given
// separator, normalised, when a double would lose digits of it; none
// otherwise (the caller reads it as a double).
std::optional<std::string> ExactDecimalText(const std::string& text, char decimalSeparator);
// The same for an integer.
std::optional<std::string> ExactDecimalText(int64_t value);

// The nearest double (infinite beyond the range, 0 below it).
double DecimalTextToDouble(const std::string& decimalText);
// The whole part, toward zero; EConvertError when it does not fit 64 bits.
int64_t DecimalTextToInt64(const std::string& decimalText);
// <0, 0 or >0 as a is below, equal to or above b; both normalised.
int CompareDecimalText(const std::string& a, const std::string& b);
// The text with the given decimal separator in place of the point.
std::string DecimalTextWithSeparator(const std::string& decimalText, char decimalSeparator);

}  // namespace plat
