#pragma once
// MD5 message digest (RFC 1321), the validator of the terminal exchange.
#include <array>
#include <cstdint>
#include <string>

struct MD5Context {
    std::array<uint32_t, 4> state{};
    uint64_t count = 0;  // bits processed
    std::array<unsigned char, 64> buffer{};
};
using MD5Digest = std::array<unsigned char, 16>;

void MD5Init(MD5Context& context);
void MD5Update(MD5Context& context, const unsigned char* input, size_t length);
void MD5Final(MD5Context& context, MD5Digest& digest);
// 32 upper-case hexadecimal digits.
std::string MD5DigestToHex(const MD5Digest& digest);
// Digest of 8-bit text, byte for byte.
MD5Digest MD5String(const std::string& bytes);
// Digest of a UTF-8 text over its Windows-1252 bytes (characters outside
// that code page become '?'), as hexadecimal.
std::string Md5Texto(const std::string& texto);
