/*
 * Converts bytes to Base64 text and back, passing each group of three bytes or four characters
 * through one 24-bit number. Decoding first drops blanks, so that the whole-group check counts
 * only digits and padding, and then validates each character as it goes. Nothing is kept between
 * calls, and bad text throws before any result is returned.
 */
#include "platform/Base64.h"

#include "platform/Exceptions.h"

namespace plat {

namespace {

const char* kAlfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of the position in kAlfabeto; -1 marks a character outside it, "=" included.
int ValorDe(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes of the last group stay zero bits and their digits become "=": the single
        // byte 0x4D gives "TQ==".
        unsigned n = static_cast<unsigned>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= bytes[i + 2];
        out += kAlfabeto[(n >> 18) & 63];
        out += kAlfabeto[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlfabeto[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlfabeto[n & 63] : '=';
    }
    return out;
}

std::vector<std::uint8_t> DecodeBase64(std::string_view text) {
    std::string limpo;
    limpo.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') limpo += c;
    auto invalido = [] { return EConvertError("Texto Base64 inválido"); };
    if (limpo.size() % 4 != 0) throw invalido();
    std::vector<std::uint8_t> out;
    out.reserve(limpo.size() / 4 * 3);
    for (size_t i = 0; i < limpo.size(); i += 4) {
        const bool ultimo = i + 4 == limpo.size();
        int v[4];
        int preenchimento = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = limpo[i + k];
            // Padding is accepted only in the last two places of the last group, so "=" anywhere
            // else falls through to ValorDe and is refused.
            if (c == '=' && ultimo && k >= 2) {
                v[k] = 0;
                ++preenchimento;
                continue;
            }
            if (preenchimento > 0) throw invalido();  // data after "="
            v[k] = ValorDe(c);
            if (v[k] < 0) throw invalido();
        }
        const unsigned n = static_cast<unsigned>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        // Each "=" stands for one byte less: "TQ==" yields one byte, and a group with one "="
        // yields two.
        if (preenchimento < 2) out.push_back(static_cast<std::uint8_t>(n >> 8 & 0xFF));
        if (preenchimento < 1) out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    return out;
}

}  // namespace plat
