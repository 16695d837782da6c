#pragma once
// Conversions between UTF-8 (our strings) and Windows-1252, the code page
// of the stations' systems: settings files may still be written in it, and
// the validator of the terminal exchange is computed over its bytes.
#include <string>
#include <string_view>

namespace plat {

bool IsValidUtf8(const std::string& s);
// Length of the run of ASCII bytes at the start of s (s.size() when all are).
size_t AsciiPrefix(const std::string& s);
// Decodes the one UTF-8 sequence at s[i] into cp and returns its length; 0
// when the bytes there are not a valid sequence (overlong forms, surrogates
// and code points above U+10FFFF are not).
size_t DecodeUtf8At(const std::string& s, size_t i, char32_t& cp);
// Decodes UTF-8 into code points; an invalid byte becomes U+FFFD.
std::u32string Utf8ToCodePoints(const std::string& s);
std::string CodePointsToUtf8(const std::u32string& s);
// Appends the UTF-8 form of a character (U+FFFD for a surrogate or a value
// above U+10FFFF, which have none).
void AppendUtf8(std::string& out, char32_t c);
// Characters outside Windows-1252 become '?'.
std::string Utf8ToCp1252(const std::string& s);
std::string Cp1252ToUtf8(const std::string& s);

// Trims blanks and control characters (code <= 32) at both ends, as the
// original platform's Trim does.
std::string Trim(const std::string& s);
// The same, as a view into `s`: no copy.
std::string_view TrimView(std::string_view s);
// Drops the spaces (' ' only, not other blanks) at the end: the padding of a
// char(n) value.
std::string RightTrimSpaces(std::string s);
std::string UpperCase(const std::string& s);  // ASCII letters only
std::string LowerCase(const std::string& s);  // ASCII letters only
// Equal once both are LowerCase'd, without the copies.
bool SameTextAscii(std::string_view a, std::string_view b);

// Characters, not bytes: each valid UTF-8 sequence counts once, each byte
// that starts no valid sequence counts once on its own.
size_t Utf8Length(const std::string& s);
// The first n characters (counted as Utf8Length does); never cuts inside a
// sequence.
std::string Utf8Left(const std::string& s, size_t n);
// Everything after the first n characters.
std::string Utf8Rest(const std::string& s, size_t n);

}  // namespace plat
