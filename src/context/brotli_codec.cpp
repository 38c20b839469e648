/*
 * Wraps the Brotli library's one-shot calls, sizing each output buffer before the call so that no
 * streaming loop is needed.
 */
#include "context/brotli_codec.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstdint>

namespace nymra {

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t original_size) {
  std::string out(original_size, '\0');
  // Goes in as the buffer's capacity and comes back as the bytes written, so a stream that decodes
  // to fewer bytes than recorded is refused too.
  std::size_t out_size = original_size;
  auto status = BrotliDecoderDecompress(size, data, &out_size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != original_size) {
    return fail("brotli: corrupt embedded file");
  }
  return out;
}

std::string brotli_compress(std::string_view data) {
  std::size_t out_size = BrotliEncoderMaxCompressedSize(data.size());
  // The library answers 0 when its bound does not fit a size_t.
  if (out_size == 0) out_size = data.size() + 1024;
  std::string out(out_size, '\0');
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                        reinterpret_cast<const std::uint8_t*>(data.data()), &out_size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  // The buffer was sized for the worst case; this cuts it to the bytes written.
  out.resize(out_size);
  return out;
}

}  // namespace nymra
