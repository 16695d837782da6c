/*
 * Checks Ed25519 signatures over files against the in-memory check and against the openssl
 * command. Keys are generated for each test, and files live in a temporary directory. A wrong
 * signature gives false, whereas a missing file or an unreadable key throws, so callers have to
 * handle the two outcomes separately.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/Ed25519.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Fills the string from a generator with a fixed seed, so a given size always yields the same
// bytes. Unsigned arithmetic wraps by definition, and the top byte of each 32-bit state is used.
std::string Content(size_t size) {
    std::string s(size, '\0');
    unsigned x = 12345;
    for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    return s;
}

}  // namespace

// A file is checked as the message it holds: the same answers as the
// in-memory check, for every content and signature.
TEST(Ed25519File, VerifiesTheFileAsItsWholeContent) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/Pumptagio";
    const plat::Ed25519KeyPair key = plat::GenerateEd25519KeyPair();
    const plat::Ed25519KeyPair other = plat::GenerateEd25519KeyPair();
    // The sizes include the empty file and one of 3 MiB plus 7 bytes, an odd length that no even
    // block size divides.
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{3} * 1024 * 1024 + 7}) {
        SCOPED_TRACE(size);
        const std::string content = Content(size);
        WriteFile(path, content);
        const std::string sig = plat::SignEd25519(key.privateKeyPem, content);
        // The extra byte gives even the empty content something to flip: it becomes "x" and then
        // "y".
        std::string flipped = content + "x";
        flipped[flipped.size() / 2] ^= 0x01;
        struct Case {
            const char* name;
            std::string file;
            // Wrong signatures come in two kinds: 63 bytes, one too short, and 64 bytes of the
            // right length that don't match.
            std::string signature;
            bool ok;
        } cases[] = {
            {"signed", content, sig, true},
            {"changed file", flipped, sig, false},
            {"other key", content, plat::SignEd25519(other.privateKeyPem, content), false},
            {"short signature", content, sig.substr(0, 63), false},
            {"signature as text", content, std::string(64, 'A'), false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case rewrites the same path, so the file must be written before either check.
            WriteFile(path, c.file);
            EXPECT_EQ(plat::VerifyEd25519File(key.publicKeyPem, path, c.signature), c.ok);
            EXPECT_EQ(plat::VerifyEd25519(key.publicKeyPem, c.file, c.signature), c.ok);
        }
    }
    EXPECT_THROW(plat::VerifyEd25519File(key.publicKeyPem, dir.path() + "/missing", std::string(64, 'A')),
                 plat::EInOutError);
    EXPECT_THROW(plat::VerifyEd25519File("not a key", path, std::string(64, 'A')), plat::EConvertError);
}

// The signature is the one `openssl pkeyutl -sign -rawin` writes: raw 64
// bytes of pure Ed25519 over the file.
TEST(Ed25519File, AcceptsTheSignatureOfTheOpenSslTool) {
    if (access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "no openssl command";
    testsupport::TempDir dir;
    const plat::Ed25519KeyPair key = plat::GenerateEd25519KeyPair();
    const std::string file = dir.path() + "/Pumptagio", pem = dir.path() + "/key.pem";
    WriteFile(file, Content(1024 * 1024));
    WriteFile(pem, key.privateKeyPem);
    const std::string cmd =
        "/usr/bin/openssl pkeyutl -sign -rawin -inkey '" + pem + "' -in '" + file + "' -out '" + file + ".sig'";
    // The checks below read the .sig file this command writes, so a failure has to end the test
    // here.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string sig = ReadFile(file + ".sig");
    EXPECT_EQ(sig.size(), plat::kEd25519SignatureBytes);
    EXPECT_TRUE(plat::VerifyEd25519File(key.publicKeyPem, file, sig));
    // Ed25519 signing is deterministic: the same key and message give the same bytes, so two
    // signers can be compared directly.
    EXPECT_EQ(sig, plat::SignEd25519(key.privateKeyPem, ReadFile(file)));
}
