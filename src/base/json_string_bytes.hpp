#pragma once
// What a byte is inside a JSON string, for the readers and writers that go over a string a
// byte at a time: one table lookup takes them past plain ASCII and past the lead of a
// two-byte UTF-8 sequence (Cyrillic, accented Latin), the bulk of a character's text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nymra {

enum class JsonStringByte : std::uint8_t {
  plain,        // printable ASCII other than '"' and '\\': stands for itself
  lead_of_two,  // 0xC2..0xDF: one continuation byte (0x80..0xBF) must follow
  other,        // a quote, a backslash, a control character or any other UTF-8 byte
};

inline constexpr std::array<JsonStringByte, 256> kJsonStringBytes = [] {
  std::array<JsonStringByte, 256> kinds{};
  for (int byte = 0; byte < 256; ++byte) {
    if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
      kinds[byte] = JsonStringByte::plain;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      kinds[byte] = JsonStringByte::lead_of_two;
    } else {
      kinds[byte] = JsonStringByte::other;
    }
  }
  return kinds;
}();

// True when the bytes at `at` are a two-byte UTF-8 sequence.
inline bool is_two_byte_sequence(const char* at, const char* end) {
  return end - at >= 2 && kJsonStringBytes[static_cast<std::uint8_t>(at[0])] == JsonStringByte::lead_of_two &&
         (static_cast<std::uint8_t>(at[1]) & 0xC0) == 0x80;
}

// The first index at or after `i` whose byte is neither plain nor the lead of a well-formed
// two-byte sequence: where a reader or writer of the string has to look closer.
inline std::size_t skip_plain_bytes(std::string_view text, std::size_t i) {
  const char* const end = text.data() + text.size();
  while (i < text.size()) {
    if (kJsonStringBytes[static_cast<std::uint8_t>(text[i])] == JsonStringByte::plain) {
      ++i;
    } else if (is_two_byte_sequence(text.data() + i, end)) {
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

}  // namespace nymra
