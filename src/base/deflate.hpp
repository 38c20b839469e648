#pragma once
// Deflate in the zlib format, at the fastest level: for large replies that cross a slow
// channel to the page, which inflates them with DecompressionStream("deflate").
#include <string>
#include <string_view>

namespace nymra {

std::string deflate_fast(std::string_view bytes);

}  // namespace nymra
