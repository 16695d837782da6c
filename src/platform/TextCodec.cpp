/*
 * Converts text between UTF-8, code points and Windows-1252, and trims, case-folds and counts it.
 * Every walk over UTF-8 rests on one strict decoder that reports a bad sequence as length 0; the
 * conversions and character counts then step over a single byte and go on, while validation stops
 * there. Encoding likewise goes through one appender, which replaces what has no UTF-8 form. The
 * functions share only a constant table and keep no state between calls.
 */
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace plat {

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; 0 marks an unused byte.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t DecodeOne(const std::string& s, size_t i, char32_t& cp) {
    // The cast matters where char is signed: 0xC3 would be negative and pass the ASCII test below.
    // The caller must ensure i < s.size(), as the first byte is read unchecked.
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t len;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        // A continuation byte (0x80..0xBF) or 0xF8..0xFF cannot start a sequence.
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is invalid.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC. On a later
        // failure cp keeps such a partial value, so callers must test the length first.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by len. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte carries the high bits, the next one the low six: U+00E9 gives C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // U+FFFD, already encoded.
        out += "\xEF\xBF\xBD";
    }
}

bool IsValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t n = DecodeOne(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::u32string Utf8ToCodePoints(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t n = DecodeOne(s, i, cp);
        if (n == 0) {
            out += U'\uFFFD';
            // Only one byte is skipped, so valid text right after a broken lead byte survives: C3
            // 41 gives U+FFFD and then 'A'.
            ++i;
        } else {
            out += cp;
            i += n;
        }
    }
    return out;
}

std::string CodePointsToUtf8(const std::u32string& s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s) AppendUtf8(out, cp);
    return out;
}

size_t AsciiPrefix(const std::string& s) {
    const char* p = s.data();
    const size_t n = s.size();
    size_t i = 0;
    // Eight bytes at a time: a set top bit anywhere ends the run.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        // Copied rather than read through a cast pointer, as p + i need not be aligned for a
        // 64-bit read. Byte order does not matter to the mask.
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL) break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    // The byte loop finishes both cases: a tail shorter than eight bytes, and a block holding a
    // non-ASCII byte, whose exact position it finds.
    return i;
}

size_t DecodeUtf8At(const std::string& s, size_t i, char32_t& cp) { return DecodeOne(s, i, cp); }

std::string Utf8ToCp1252(const std::string& s) {
    // Most texts are ASCII, whose bytes are the same in both.
    size_t i = AsciiPrefix(s);
    if (i == s.size()) return s;
    std::string out;
    out.reserve(s.size());
    out.append(s, 0, i);
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp;
        const size_t len = DecodeOne(s, i, cp);
        i += len == 0 ? 1 : len;
        if (len == 0) {
            out += '?';  // an invalid byte, as U+FFFD, has no place in the code page
            continue;
        }
        // From 0xA0 to 0xFF the code page byte equals the code point.
        if (cp >= 0xA0 && cp <= 0xFF) {
            out += static_cast<char>(cp);
            continue;
        }
        // What the table lacks stays '?', including the control characters U+0080..U+009F. A match
        // gives its index plus 0x80: U+2122 stands at index 25 and becomes 0x99.
        char mapped = '?';
        for (size_t k = 0; k < kHigh.size(); ++k)
            if (kHigh[k] != 0 && kHigh[k] == cp) mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

std::string Cp1252ToUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (unsigned char c : s) {
        char32_t cp = c;
        // An unused byte such as 0x81 becomes U+FFFD, so converting back yields '?', not the
        // original byte.
        if (c >= 0x80 && c <= 0x9F) cp = kHigh[c - 0x80] ? kHigh[c - 0x80] : U'\uFFFD';
        AppendUtf8(out, cp);
    }
    return out;
}

// The result points into the caller's characters and must not outlive them. The unsigned casts
// keep bytes from 0x80 up, which a signed char would make negative and thus trim as blanks.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

std::string Trim(const std::string& s) { return std::string(TrimView(s)); }

std::string RightTrimSpaces(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Safe on UTF-8: the bytes of a multi-byte character are all 0x80 or above and pass unchanged.
std::string UpperCase(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

namespace {
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string LowerCase(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = LowerAscii(c);
    return r;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal takes b's length from a and would read past a
    // shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

namespace {

// Byte offset where character n begins (s.size() when s is shorter).
size_t Utf8Offset(const std::string& s, size_t n) {
    // Steps exactly as Utf8Length counts, one per valid sequence or stray byte, so the two agree
    // on what a character is.
    size_t i = 0;
    for (size_t k = 0; k < n && i < s.size(); ++k) {
        char32_t cp;
        const size_t len = DecodeOne(s, i, cp);
        i += len == 0 ? 1 : len;
    }
    return i;
}

}  // namespace

size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    // n advances once per step, however many bytes i moves: 'a', C3 A9 and a stray FF count as 3.
    for (size_t i = 0; i < s.size(); ++n) {
        char32_t cp;
        const size_t len = DecodeOne(s, i, cp);
        i += len == 0 ? 1 : len;
    }
    return n;
}

// The offset never exceeds s.size(), so substr cannot throw; an n beyond the end gives the whole
// text here and an empty one in Utf8Rest.
std::string Utf8Left(const std::string& s, size_t n) { return s.substr(0, Utf8Offset(s, n)); }

std::string Utf8Rest(const std::string& s, size_t n) { return s.substr(Utf8Offset(s, n)); }

}  // namespace plat
