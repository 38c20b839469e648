/*
 * Seals and opens byte strings with AES-256-GCM, where one blob carries its nonce, ciphertext and
 * tag in that order, and the two functions undo each other under the same key.
 */
#include "store/sealed_blob.hpp"

#include "platform/aes256_gcm.hpp"

namespace nymra {
namespace {

// The one fixed text of a failed opening: the cause (wrong key, altered bytes) is not told.
constexpr const char* kAuthFailure = "aead authentication failed";

}  // namespace

Result<std::string> decrypt_blob(std::span<const unsigned char> blob, const BlobKey& key) {
  if (blob.size() < kBlobMinSize) {
    return fail("blob too short: " + std::to_string(blob.size()) + " bytes (need ≥" +
                std::to_string(kBlobMinSize) + ")");
  }
  // A 40-byte blob has a 12-byte body (40 - 28) at offset 12, followed by the tag; a 28-byte blob
  // holds an empty plaintext.
  const auto body = blob.subspan(kBlobNonceSize, blob.size() - kBlobMinSize);
  std::string plain(body.size(), '\0');
  if (!aes256gcm::open(key.data(), blob.data(), {}, body, blob.last(kBlobTagSize).data(),
                       reinterpret_cast<unsigned char*>(plain.data()))) {
    return fail(std::string("decrypt failed: ") + kAuthFailure);
  }
  return plain;
}

// The caller must give a fresh nonce for every blob under one key, since GCM loses its protection
// when a nonce repeats.
Result<std::string> seal_blob(std::span<const unsigned char> plaintext, const BlobKey& key,
                              const BlobNonce& nonce) {
  // GCM adds no padding: 5 bytes of plaintext make 33, with the ciphertext at 12 and the tag at
  // 17.
  std::string out(kBlobNonceSize + plaintext.size() + kBlobTagSize, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  std::copy(nonce.begin(), nonce.end(), bytes);
  if (!aes256gcm::seal(key.data(), nonce.data(), {}, plaintext, bytes + kBlobNonceSize,
                       bytes + kBlobNonceSize + plaintext.size())) {
    return fail("seal failed");
  }
  return out;
}

}  // namespace nymra
