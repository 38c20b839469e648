/*
 * Writes the hand-over text with bars and a closing zero byte, and reads it back in one pass that
 * takes the first piece as the working directory.
 */
#include "base/handover.hpp"

#include "base/utf8.hpp"

namespace nymra {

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
  data = data.substr(0, data.find('\0'));
  Handover record;
  std::size_t start = 0;
  bool first = true;
  // The last piece is stored even when empty: "/a|b|" gives directory "/a" and arguments "b" and
  // "", while empty data gives an empty directory and no arguments.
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
