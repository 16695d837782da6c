#include <gtest/gtest.h>

#include "framework/ucMd5.h"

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
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    MD5Context ctx;
    MD5Init(ctx);
    for (size_t i = 0; i < text.size(); i += 37)
        MD5Update(ctx, reinterpret_cast<const unsigned char*>(text.data() + i), std::min<size_t>(37, text.size() - i));
    MD5Digest d;
    MD5Final(ctx, d);
    EXPECT_EQ(MD5DigestToHex(d), MD5DigestToHex(MD5String(text)));
}
