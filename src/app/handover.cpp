/*
 * Packs a working directory and an argument list into one text, the pieces parted by '|' and
 * closed by a NUL, and splits such a text again. A directory that is not valid UTF-8 is sent as an
 * empty piece, so the first argument keeps its place.
 */
#include "app/handover.hpp"

namespace nymra {

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = s[i];
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      // After E0 a lower second byte would be an overlong form; after ED a higher one would encode
      // a surrogate.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      // Keeps the code point at or below U+10FFFF.
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    const unsigned char second = s[i + 1];
    if (second < lo || second > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      const unsigned char next = s[i + k];
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

std::string encode_handover(const std::string& working_directory, const std::vector<std::string>& arguments) {
  std::string data = is_valid_utf8(working_directory) ? working_directory : std::string();
  for (const auto& argument : arguments) {
    data += '|';
    data += argument;
  }
  data += '\0';
  return data;
}

std::optional<Handover> decode_handover(std::uint32_t tag, std::string_view data) {
  if (tag != kHandoverTag) return std::nullopt;
  // Without a NUL, find gives npos and all the data is kept.
  data = data.substr(0, data.find('\0'));
  Handover record;
  std::size_t start = 0;
  bool first = true;
  // "/a|x|y" has bars at 2 and 4: directory "/a", then arguments "x" and "y". Empty data still
  // yields a record, with an empty directory and no arguments.
  for (;;) {
    std::size_t bar = data.find('|', start);
    std::string piece(data.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (first) {
      record.working_directory = std::move(piece);
      first = false;
    } else {
      record.arguments.push_back(std::move(piece));
    }
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return record;
}

}  // namespace nymra
