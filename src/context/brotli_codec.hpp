#pragma once
// One-shot Brotli streams (the embedded files are each one stream).
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace nymra {

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t original_size);
std::string brotli_compress(std::string_view data);

}  // namespace nymra
