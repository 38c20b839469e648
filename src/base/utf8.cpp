/*
 * Walks whole byte strings one sequence at a time with utf8_sequence_length, whose 0 marks an
 * ill-formed start.
 */
#include "base/utf8.hpp"

#include <cstdint>

namespace nymra {

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = utf8_sequence_length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t length = utf8_sequence_length(bytes);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so the bytes E2 82 41 become two U+FFFD and "A".
      length = 1;
    } else {
      out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return out;
}

}  // namespace nymra
