#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace nymra {

// Length of the well-formed UTF-8 sequence at the start of `bytes` (no overlong forms,
// surrogates or values past U+10FFFF), or 0 when there is none.
std::size_t utf8_sequence_length(std::string_view bytes);

// True when the bytes are well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each ill-formed byte replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace nymra
