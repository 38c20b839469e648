#pragma once
// JSON text that travels inside a JSON value as it stands, as a binary value of its own
// subtype: a reply written by its maker (key order included; the JSON value type sorts object
// keys), which the page bridge writes as it stands, and an argument that the page bridge
// hands over as the page's text, unread (see CommandArgs::raw_text).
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

// The text of a raw value, or nothing for any other value. The view lives as long as `value`.
inline std::optional<std::string_view> raw_json_view(const nlohmann::json& value) {
  if (!value.is_binary() || !value.get_binary().has_subtype() || value.get_binary().subtype() != kRawJsonSubtype) {
    return std::nullopt;
  }
  const auto& bytes = value.get_binary();
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline std::optional<std::string> raw_json_text(const nlohmann::json& value) {
  auto view = raw_json_view(value);
  if (!view) return std::nullopt;
  return std::string(*view);
}

}  // namespace nymra
