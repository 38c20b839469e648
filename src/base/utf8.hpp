#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nymra {

// Length of the well-formed UTF-8 sequence at the start of `bytes` (no overlong forms,
// surrogates or values past U+10FFFF), or 0 when there is none. Inline: writers of JSON text
// call it for every non-ASCII character.
inline std::size_t utf8_sequence_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {  // two bytes (Cyrillic, accented Latin): the common case
    return bytes.size() >= 2 && (static_cast<std::uint8_t>(bytes[1]) & 0xC0) == 0x80 ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<std::uint8_t>(bytes[k]);
    const std::uint8_t lo = k == 1 ? low : 0x80;
    const std::uint8_t hi = k == 1 ? high : 0xBF;
    if (byte < lo || byte > hi) return 0;
  }
  return length;
}

// True when the bytes are well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each ill-formed byte replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace nymra
