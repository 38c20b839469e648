#pragma once
// A character id: 1 to 64 bytes of ASCII letters, digits, "_" or "-".
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace nymra {

inline constexpr std::size_t kMaxCharacterIdLength = 64;

// The id unchanged, or "empty id", "id too long" or "invalid id (only a-zA-Z0-9_-)",
// checked in that order.
Result<std::string> validate_character_id(std::string_view id);

}  // namespace nymra
