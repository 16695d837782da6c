/*
 * Checks Md5Texto, which converts UTF-8 text to Windows-1252 bytes and hashes them into uppercase
 * hex. Fixed digests pin the final result, while direct MD5String calls on hand-written bytes pin
 * the conversion step. The context functions are then compared with the one-shot call. The last
 * test runs fixed and generated strings, malformed UTF-8 included, through both the library's
 * conversion and a table-based reference written here.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/ucMd5.h"
#include "platform/TextCodec.h"

TEST(Md5Texto, KnownDigests) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"772024-05-01T13:45:10432175312132010200150550510", "3FEAB921DF8A3A5EDC9CAF6A8CA89D01"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        // Exactly one and more than one 64-byte block.
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5Texto(c.text), c.digest) << c.text;
}

TEST(Md5Texto, HashesWindows1252BytesAndReplacesOthers) {
    // "ç" is one byte (0xE7) in the stations' code page, not its two UTF-8 bytes.
    EXPECT_EQ(Md5Texto("\xC3\xA7"), MD5DigestToHex(MD5String("\xE7")));
    // A character outside the code page is hashed as '?'.
    EXPECT_EQ(Md5Texto("\xE2\x82\xBF"), Md5Texto("?"));
    EXPECT_EQ(Md5Texto("\xE2\x82\xAC"), MD5DigestToHex(MD5String("\x80")));  // euro sign
}

TEST(Md5Texto, IncrementalUpdatesMatchOneShot) {
    std::string text(1000, 'x');
    // The pattern repeats every 26 bytes, which does not divide 64, so neighbouring blocks differ
    // and a skipped or swapped block would change the digest.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    MD5Context ctx;
    MD5Init(ctx);
    // Steps of 37 leave part-filled blocks between calls and make updates cross the 64-byte
    // boundary. 1000 bytes take 28 updates: 27 full ones (999 bytes) and a last one of 1 byte,
    // hence the min.
    for (size_t i = 0; i < text.size(); i += 37)
        MD5Update(ctx, reinterpret_cast<const unsigned char*>(text.data() + i), std::min<size_t>(37, text.size() - i));
    MD5Digest d;
    MD5Final(ctx, d);
    EXPECT_EQ(MD5DigestToHex(d), MD5DigestToHex(MD5String(text)));
}

namespace {

// Windows-1252 bytes by way of the decoded code points, the plain way.
std::string Cp1252Referencia(const std::string& texto) {
    // Position k in this table stands for byte 0x80 + k, so the decoding has to give one code
    // point per byte. The euro sign sits at position 0 and so maps back to 0x80.
    static const std::u32string altos = [] {
        std::string bytes;
        for (unsigned b = 0x80; b < 0xA0; ++b) bytes += static_cast<char>(b);
        return plat::Utf8ToCodePoints(plat::Cp1252ToUtf8(bytes));  // an unused byte gives U+FFFD
    }();
    std::string out;
    for (char32_t cp : plat::Utf8ToCodePoints(texto)) {
        // ASCII and 0xA0 to 0xFF have the same number in both sets and are copied. U+0080 to
        // U+009F must go through the table instead, since those byte values mean other characters
        // there.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // U+FFFD is kept out of the search because the unused bytes put it in the table: find
        // would return the slot of the first one, 0x81, instead of giving '?'.
        const size_t k = cp == U'\uFFFD' ? std::u32string::npos : altos.find(cp);
        out += k == std::u32string::npos ? '?' : static_cast<char>(0x80 + k);
    }
    return out;
}

}  // namespace

TEST(Md5Texto, SameDigestsAsThePlainConversionOnAnyBytes) {
    std::vector<std::string> textos = {
        "",
        "2024-05-01T13:45:10",
        std::string(1 << 16, 'x'),
        "a\xC3\xA7\xC3\xA3o",
        "\xE2\x82\xAC\xE2\x80\x9A\xC6\x92\xC5\xB8\xC2\x81\xC2\x9D",  // euro, quote, florin, Y diaeresis, unused 0x81,
                                                                     // 0x9D
        "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
        "\xC3 \xFF \x80 \xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80 \xE2\x82",
        "linha\r\nlinha",
    };
    std::string latin1;
    for (char32_t cp = 0x80; cp <= 0xFF; ++cp) latin1 += plat::CodePointsToUtf8(std::u32string(1, cp));
    textos.push_back(latin1);
    // The fixed seed repeats the same strings on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 gerador(1104);
    std::uniform_int_distribution<int> byte(0, 255), tamanho(0, 70);
    for (int i = 0; i < 5000; ++i) {
        std::string t;
        for (int n = tamanho(gerador); n > 0; --n) {
            const int b = byte(gerador);
            // Shifts some ASCII values up so that about two thirds of the bytes, not half, are
            // 0x80 or above. For example 65 becomes 193 when n is 3.
            t += static_cast<char>(b < 128 && n % 3 == 0 ? b + 128 : b);
        }
        textos.push_back(t);
    }
    for (const std::string& t : textos) {
        // The conversion is compared before the digest, so a wrong byte shows up as text rather
        // than as two unlike hashes.
        ASSERT_EQ(plat::Utf8ToCp1252(t), Cp1252Referencia(t)) << t;
        ASSERT_EQ(Md5Texto(t), MD5DigestToHex(MD5String(Cp1252Referencia(t)))) << t;
    }
}
