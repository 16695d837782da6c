#pragma once
// Base64 of the standard alphabet with "=" padding (RFC 4648, section 4).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes);
// Blanks and line breaks between groups are skipped; any other character
// outside the alphabet, or a length that is not whole groups, throws
// EConvertError.
std::vector<std::uint8_t> DecodeBase64(std::string_view text);

}  // namespace plat
