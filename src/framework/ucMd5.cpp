/*
 * Computes MD5 digests incrementally and renders them as hexadecimal text. The context carries the
 * chaining state, the bit count and a partly filled block between calls, so input may arrive in
 * pieces of any size. MD5Init must come before the first MD5Update, which hands each full 64-byte
 * block to Transform; MD5Final pads the rest and extracts the digest.
 */
#include "framework/ucMd5.h"

#include <cstring>
#include <utility>

#include "platform/TextCodec.h"

namespace {

constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kS[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                        14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                        4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// c must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; kS holds 4 to 23.
inline uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// One of the 64 steps; the step number picks the round's function and the
// message word at compile time.
template <int I>
inline void Passo(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* m) {
    // Step 17, for instance, reads word (5 * 17 + 1) % 16 = 6.
    constexpr int g = I < 16 ? I : I < 32 ? (5 * I + 1) % 16 : I < 48 ? (3 * I + 5) % 16 : (7 * I) % 16;
    uint32_t f;
    if constexpr (I < 16)
        f = (b & c) | (~b & d);
    else if constexpr (I < 32)
        f = (d & b) | (~d & c);
    else if constexpr (I < 48)
        f = b ^ c ^ d;
    else
        f = c ^ (b | ~d);
    // The four words change roles at each step: b must move into c before it is overwritten, and
    // the old d is kept to become a.
    const uint32_t tmp = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kT[I] + m[g], kS[I]);
    a = tmp;
}

// The comma fold runs left to right, which matters because each step uses the words left by the
// one before.
template <int... I>
inline void Passos(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* m,
                   std::integer_sequence<int, I...>) {
    (Passo<I>(a, b, c, d, m), ...);
}

void Transform(std::array<uint32_t, 4>& state, const unsigned char block[64]) {
    uint32_t m[16];
    // Built by shifts, the words are little-endian on any host and the block needs no alignment.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    Passos(a, b, c, d, m, std::make_integer_sequence<int, 64>{});
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void MD5Init(MD5Context& context) {
    context.state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    context.count = 0;
    context.buffer.fill(0);
}

void MD5Update(MD5Context& context, const unsigned char* input, size_t length) {
    size_t index = static_cast<size_t>((context.count >> 3) & 0x3F);
    context.count += static_cast<uint64_t>(length) << 3;
    size_t partLen = 64 - index;
    size_t i = 0;
    // With 6 bytes buffered and 130 arriving, 58 complete the buffer, one block is read straight
    // from the input, and the last 8 are buffered at index 0.
    if (length >= partLen) {
        std::memcpy(&context.buffer[index], input, partLen);
        Transform(context.state, context.buffer.data());
        for (i = partLen; i + 63 < length; i += 64) Transform(context.state, input + i);
        index = 0;
    }
    if (length > i) std::memcpy(&context.buffer[index], input + i, length - i);
}

void MD5Final(MD5Context& context, MD5Digest& digest) {
    unsigned char bits[8];
    // Taken before the padding, because MD5Update also adds the padding to count.
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<unsigned char>(context.count >> (8 * i));
    size_t index = static_cast<size_t>((context.count >> 3) & 0x3F);
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes: index 3 takes 53, index 60
    // takes 60 and spills into another block. At least 1 and at most 64 bytes are added.
    size_t padLen = index < 56 ? 56 - index : 120 - index;
    static const unsigned char padding[64] = {0x80};
    MD5Update(context, padding, padLen);
    MD5Update(context, bits, 8);
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(context.state[i / 4] >> (8 * (i % 4)));
    // The state is now all zeros, so reuse needs MD5Init again.
    context = MD5Context{};
}

std::string MD5DigestToHex(const MD5Digest& digest) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(32);
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 0x0F];
    }
    return out;
}

MD5Digest MD5String(const std::string& bytes) {
    MD5Context ctx;
    MD5Init(ctx);
    MD5Update(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    MD5Digest digest;
    MD5Final(ctx, digest);
    return digest;
}

std::string Md5Texto(const std::string& texto) {
    // An ASCII text is its own Windows-1252 bytes.
    if (plat::AsciiPrefix(texto) == texto.size()) return MD5DigestToHex(MD5String(texto));
    return MD5DigestToHex(MD5String(plat::Utf8ToCp1252(texto)));
}
