#pragma once
// The page bridge's message, read from the text that invoke() posts: {"cmd": name,
// "args": {...}} or {"cmd": name, "bytes": true} for a raw byte payload. The whole text is
// checked for well-formedness, but an argument that is an array or an object is kept as
// its text (a raw_json value) rather than read: the dispatcher reads it for the commands
// that want a value, and a document that is stored as text is never read into one.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nymra {

struct BridgeMessage {
  std::string command;
  // Empty for a byte payload; otherwise the "args" member (an empty object when missing).
  std::optional<nlohmann::json> args;
};

// The most bytes a message may have. A character, the largest thing a page sends, is about a
// megabyte of JSON text at the most; sixteen times that leaves room for any real one, while a
// page can no longer make the program hold and parse hundreds of megabytes.
inline constexpr std::size_t kMaxBridgeMessageBytes = 16 * 1024 * 1024;
inline constexpr const char* kBridgeMessageTooLarge = "bridge message too large: the limit is 16 MiB";

// Nothing when the text is not an object of well-formed JSON with a text "cmd".
std::optional<BridgeMessage> read_bridge_message(std::string_view text);

}  // namespace nymra
