#include "base/lone_surrogates.hpp"

namespace nymra {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_high(int code) { return code >= 0xD800 && code <= 0xDBFF; }
bool is_low(int code) { return code >= 0xDC00 && code <= 0xDFFF; }

}  // namespace

int read_hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  int value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int digit = hex_value(text[at + k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

SurrogateEscape surrogate_escape_at(std::string_view text, std::size_t at) {
  const int code = read_hex4(text, at + 2);
  if (is_low(code)) return SurrogateEscape::lone;
  if (!is_high(code)) return SurrogateEscape::none;
  // A high half proves that four digits were read, so `at + 6` lies within the text and substr
  // cannot throw.
  const bool low_follows = text.substr(at + 6, 2) == "\\u" && is_low(read_hex4(text, at + 8));
  return low_follows ? SurrogateEscape::pair : SurrogateEscape::lone;
}

std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text) {
  std::optional<std::string> replaced;
  // A backslash begins an escape (well-formed text has none outside strings); its second byte
  // is never the start of another one, so "\\ud83d" stays text.
  for (std::size_t i = text.find('\\'); i != std::string_view::npos; i = text.find('\\', i)) {
    if (i + 1 >= text.size() || text[i + 1] != 'u') {
      i += 2;
      continue;
    }
    switch (surrogate_escape_at(text, i)) {
      case SurrogateEscape::pair: i += 12; break;
      case SurrogateEscape::lone:
        if (!replaced) replaced.emplace(text);
        replaced->replace(i + 2, 4, "fffd");
        i += 6;
        break;
      case SurrogateEscape::none: i += 2; break;
    }
  }
  return replaced;
}

}  // namespace nymra
