#pragma once
// The process-wide number and date format and our own number formatting.
// Numbers are never formatted by the C library: its locale and its shortest
// round-trip form would change SQL literals and truncations (0.29 x 100 must
// print "29", not "28,999999999999996").
#include <atomic>
#include <cstdint>
#include <string>

namespace plat {

struct FormatSettingsData {
    std::atomic<char> DecimalSeparator{','};
    std::atomic<char> DateSeparator{'/'};
    std::atomic<char> TimeSeparator{':'};
    std::atomic<char> ThousandSeparator{'.'};
};

// The one process-wide object; starts with ',' and "dd/MM/yyyy".
FormatSettingsData& FormatSettings();
// Short date format; fixed at "dd/MM/yyyy", as the stations set it.
inline const char* ShortDateFormat() { return "dd/MM/yyyy"; }

// General form of the original platform: at most 15 significant digits,
// trailing zeros dropped, the given decimal separator, exponent form only
// when the integer part needs more than 15 digits or |v| < 0.00001.
std::string FloatToStr(double value, char decimalSeparator);
// The same with the process decimal separator.
std::string FloatToStr(double value);

// Parses a number written with the given decimal separator (blanks around it
// allowed); throws EConvertError otherwise.
double StrToFloat(const std::string& text, char decimalSeparator);
double StrToFloat(const std::string& text);
bool TryStrToFloat(const std::string& text, double& value, char decimalSeparator);

// Parses a decimal integer (optional sign, blanks around allowed); throws
// EConvertError with the platform's message otherwise.
int64_t StrToInt64(const std::string& text);
int StrToInt(const std::string& text);
bool TryStrToInt64(const std::string& text, int64_t& value);

// The platform's whole-number reading, used wherever a setting, a key or a
// JSON value is read as an integer: leading blanks (code 32 only), an
// optional "+" or "-", then decimal digits, or "$", "x", "X", "0x" or "0X"
// and hexadecimal digits; nothing after. The signed value must fit in 32
// bits ("$FFFFFFFF" and "2147483648" are not numbers). StrToInt32 throws
// EConvertError "'<text>' is not a valid integer value" otherwise.
bool TryStrToInt32(const std::string& text, int32_t& value);
int32_t StrToInt32(const std::string& text);

// Whole part of a real number (truncated toward zero) as a 64-bit integer.
// A value that is not finite or whose whole part does not fit throws
// EConvertError: the bare conversion would be undefined behaviour there.
int64_t TruncToInt64(double value);

// The original platform's number formatting by pattern ("#,###,##0.00"):
// '0' a digit always written, '#' a digit written when significant, the
// first '.' the decimal point, ',' before it groups thousands; text in
// quotes and other characters are copied; up to three sections separated by
// ';' for positive, negative and zero values. The process separators are
// used. Rounding is on the decimal value, half away from zero.
std::string FormatFloat(const std::string& format, double value);

}  // namespace plat
