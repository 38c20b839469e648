/*
 * Seals and opens AES-256-GCM blobs in both framings. Sealing draws a nonce, then lays out header,
 * nonce, ciphertext and tag in one buffer; opening checks the shape first and finds the same parts
 * again. Both directions take their offsets from header_size and overhead, so these two must agree
 * on the size of the header.
 */
#include "platform/sealed_blob.hpp"

#include <openssl/rand.h>

#include <cstdio>
#include <string>

#include "platform/aes256_gcm.hpp"

namespace nymra::sealed {
namespace {

// The layout constants and the cipher's own sizes are declared apart; a mismatch stops the build.
static_assert(kKeySize == aes256gcm::kKeySize && kNonceSize == aes256gcm::kNonceSize &&
              kTagSize == aes256gcm::kTagSize);

std::size_t header_size(Framing framing) { return framing == Framing::Tagged ? 1 : 0; }

Status draw(std::uint8_t* out, std::size_t size) {
  // RAND_bytes reports success only with 1 and takes an int length, which the 32-byte key and
  // 12-byte nonce fit easily.
  if (RAND_bytes(out, static_cast<int>(size)) != 1) return fail("the system random generator failed");
  return success();
}

}  // namespace

Result<Key> random_key() {
  Key key{};
  TRY(draw(key.data(), key.size()));
  return key;
}

namespace {

Status seal_with_nonce_into(Framing framing, const Key& key, const Nonce& nonce, std::span<const std::uint8_t> plain,
                            Bytes& out) {
  // Keeps the whole blob within INT32_MAX. Subtracting from the limit cannot wrap, whereas adding
  // to a huge plain size could.
  if (plain.size() > static_cast<std::size_t>(INT32_MAX) - overhead(framing)) return fail("data too large to seal");
  // Five bytes in the tagged framing make 34: format byte at 0, nonce at 1, ciphertext at 13, tag
  // at 18. The plaintext must not lie inside this buffer, which may move or be overwritten here.
  out.resize(overhead(framing) + plain.size());
  if (framing == Framing::Tagged) out[0] = kFormatByte;
  std::uint8_t* nonce_at = out.data() + header_size(framing);
  std::copy(nonce.begin(), nonce.end(), nonce_at);
  std::uint8_t* cipher = nonce_at + kNonceSize;
  if (!aes256gcm::seal(key.data(), nonce_at, {}, plain, cipher, cipher + plain.size())) {
    return fail("AES-256-GCM encryption failed");
  }
  return success();
}

}  // namespace

Result<Bytes> seal_with_nonce(Framing framing, const Key& key, const Nonce& nonce,
                              std::span<const std::uint8_t> plain) {
  Bytes out;
  TRY(seal_with_nonce_into(framing, key, nonce, plain, out));
  return out;
}

Status seal_into(Framing framing, const Key& key, std::span<const std::uint8_t> plain, Bytes& blob) {
  // A new nonce for each call: repeating one under the same key breaks GCM's protection.
  Nonce nonce{};
  TRY(draw(nonce.data(), nonce.size()));
  return seal_with_nonce_into(framing, key, nonce, plain, blob);
}

Result<Bytes> seal(Framing framing, const Key& key, std::span<const std::uint8_t> plain) {
  Bytes out;
  TRY(seal_into(framing, key, plain, out));
  return out;
}

Status check_shape(Framing framing, std::span<const std::uint8_t> blob) {
  if (framing == Framing::Bare) {
    if (blob.size() < overhead(framing)) {
      return fail("blob too short: " + std::to_string(blob.size()) + " bytes (need ≥" +
                  std::to_string(overhead(framing)) + ")");
    }
    return success();
  }
  if (blob.empty()) return fail("the blob is empty");
  // Compared before the length, so a short foreign file is named as foreign, not as truncated.
  if (blob[0] != kFormatByte) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", blob[0]);
    return fail(std::string("not a protected blob (unknown format byte ") + byte + ")");
  }
  if (blob.size() < overhead(framing)) {
    return fail("the blob is truncated (" + std::to_string(blob.size()) + " bytes, at least " +
                std::to_string(overhead(framing)) + " expected)");
  }
  return success();
}

Result<Bytes> open(Framing framing, const Key& key, std::span<const std::uint8_t> blob) {
  TRY(check_shape(framing, blob));
  const std::uint8_t* nonce = blob.data() + header_size(framing);
  // The shape check above keeps this subtraction from wrapping; a tagged blob of exactly 29 bytes
  // gives an empty plaintext.
  const auto cipher = blob.subspan(header_size(framing) + kNonceSize, blob.size() - overhead(framing));
  Bytes plain(cipher.size());
  // The tag sits right behind the ciphertext. When it does not match, the buffer is dropped and no
  // decrypted bytes reach the caller.
  if (!aes256gcm::open(key.data(), nonce, {}, cipher, cipher.data() + cipher.size(), plain.data())) {
    // The reference data keeps the one fixed text that names no cause.
    if (framing == Framing::Bare) return fail("decrypt failed: aead authentication failed");
    return fail(
        "authentication failed: the blob was sealed with another user's key, or it was altered or "
        "truncated");
  }
  return plain;
}

}  // namespace nymra::sealed
