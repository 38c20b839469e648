/*
 * Walks the text one character at a time. The lead byte tells how many continuation bytes follow
 * and how far the first of them may range; later ones may be 80 to BF. A mismatch ends the walk
 * with false, and empty input is valid.
 */
#include "store/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace nymra {

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t extra = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    // A sequence cut off by the end: lead E2 with one byte after it gives n - i = 2 and extra = 2.
    if (n - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto byte = static_cast<std::uint8_t>(bytes[i + k]);
      const std::uint8_t lo = k == 1 ? low : 0x80;
      const std::uint8_t hi = k == 1 ? high : 0xBF;
      if (byte < lo || byte > hi) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace nymra
