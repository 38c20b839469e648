/*
 * Gives zlib's one-shot compress2 a buffer of its worst-case size, so that the output cannot run
 * out of room, then cuts the string to the length written.
 */
#include "base/deflate.hpp"

#include <zlib.h>

#include <stdexcept>

namespace nymra {

std::string deflate_fast(std::string_view bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK) {
    throw std::runtime_error("deflate failed");  // only on a lack of memory
  }
  out.resize(size);
  return out;
}

}  // namespace nymra
