#pragma once
// A reply that must reach the page as JSON text written by its maker, key order included
// (the JSON value type sorts object keys). It travels inside a JSON value as a binary value
// of its own subtype; the page bridge writes its text as it stands.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nymra {

inline constexpr std::uint64_t kRawJsonSubtype = 0x4a;

// `text` must be one well-formed JSON value.
inline nlohmann::json raw_json(std::string_view text) {
  return nlohmann::json::binary(nlohmann::json::binary_t::container_type(text.begin(), text.end()), kRawJsonSubtype);
}

// The text of a raw reply, or nothing for any other value.
inline std::optional<std::string> raw_json_text(const nlohmann::json& value) {
  if (!value.is_binary() || !value.get_binary().has_subtype() || value.get_binary().subtype() != kRawJsonSubtype) {
    return std::nullopt;
  }
  const auto& bytes = value.get_binary();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace nymra
