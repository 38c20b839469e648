#pragma once
// Byte digests and their text form (lower-case hexadecimal, two digits a byte).
#include <string>
#include <string_view>

namespace nymra {

std::string sha256(std::string_view bytes);  // 32 raw bytes
std::string hex_lower(std::string_view bytes);

}  // namespace nymra
