/*
 * Frames AES-256-GCM output as one self-contained blob: format byte, nonce, ciphertext, tag. seal
 * draws the nonce and stores it in the blob, so open needs only the key. open has check_shape vet
 * the frame before it computes any offset.
 */
#include "platform/aes_gcm_blob.hpp"

#include <openssl/rand.h>

#include <cstdio>
#include <string>

#include "platform/aes256_gcm.hpp"

namespace nymra::blob {

Result<Key> random_key() {
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    return fail("the system random generator failed");
  }
  return key;
}

Result<Bytes> seal(const Key& key, std::span<const std::uint8_t> plain) {
  // Keeps the whole blob within INT32_MAX bytes; subtracting the overhead on the right avoids a
  // sum that could wrap.
  if (plain.size() > static_cast<std::size_t>(INT32_MAX) - kOverhead) return fail("data too large to seal");
  Bytes out(kOverhead + plain.size());
  out[0] = kFormat;
  std::uint8_t* nonce = out.data() + 1;
  std::uint8_t* cipher = nonce + kNonceSize;
  // A fresh nonce for each blob, so sealing the same bytes twice under one key gives different
  // blobs.
  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return fail("the system random generator failed");
  if (!aes256gcm::seal(key.data(), nonce, {}, plain, cipher, cipher + plain.size())) {
    return fail("AES-256-GCM encryption failed");
  }
  return out;
}

Status check_shape(std::span<const std::uint8_t> blob) {
  // Must come first, as the format byte is read next.
  if (blob.empty()) return fail("the blob is empty");
  if (blob[0] != kFormat) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", blob[0]);
    return fail(std::string("not a protected blob (unknown format byte ") + byte + ")");
  }
  if (blob.size() < kOverhead) {
    return fail("the blob is truncated (" + std::to_string(blob.size()) + " bytes, at least " +
                std::to_string(kOverhead) + " expected)");
  }
  return success();
}

Result<Bytes> open(const Key& key, std::span<const std::uint8_t> blob) {
  // Without this check a short blob would make the size subtraction below wrap. A blob of exactly
  // kOverhead bytes passes and holds an empty plaintext.
  if (Status shape = check_shape(blob); !shape) return fail(shape.error());
  const std::uint8_t* nonce = blob.data() + 1;
  const auto cipher = blob.subspan(1 + kNonceSize, blob.size() - kOverhead);
  Bytes plain(cipher.size());
  // The tag sits right behind the ciphertext. On failure `plain` is dropped here and never reaches
  // the caller.
  if (!aes256gcm::open(key.data(), nonce, {}, cipher, cipher.data() + cipher.size(), plain.data())) {
    return fail(
        "authentication failed: the blob was sealed with another user's key, or it was altered or "
        "truncated");
  }
  return plain;
}

}  // namespace nymra::blob
