#pragma once
// The hand-over record that a later start sends to the running instance: tag 1542 and the
// UTF-8 text "<working directory>|<arg0>|<arg1>...", ended by a zero byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nymra {

inline constexpr std::uint32_t kHandoverTag = 1542;
// The largest record the running instance reads; a later start with more says so and ends.
inline constexpr std::uint32_t kMaxHandoverBytes = 1 << 20;

struct Handover {
  std::string working_directory;
  std::vector<std::string> arguments;  // the program's path first
};

// The record's data; a working directory that is not valid UTF-8 is sent as empty text.
std::string encode_handover(const std::string& working_directory, const std::vector<std::string>& arguments);

// Reads a received record: nothing for another tag; the text up to its zero byte split at
// every "|" (so an argument holding "|" arrives as several).
std::optional<Handover> decode_handover(std::uint32_t tag, std::string_view data);

}  // namespace nymra
