#pragma once
// Standard base64 (the alphabet A-Z a-z 0-9 + /), read strictly: padding to whole groups of
// four, no white space or other characters, unused low bits zero, nothing after the end.
#include <optional>
#include <string>
#include <string_view>

namespace nymra {

std::optional<std::string> decode_base64_strict(std::string_view text);
std::string encode_base64(std::string_view bytes);

}  // namespace nymra
