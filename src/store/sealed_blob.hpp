#pragma once
// Sealed blob: a 12-byte nonce, the AES-256-GCM ciphertext and its 16-byte tag, no
// associated data. The reference-data bundle is stored in this form.
#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "base/result.hpp"

namespace nymra {

inline constexpr std::size_t kBlobNonceSize = 12;
inline constexpr std::size_t kBlobTagSize = 16;
inline constexpr std::size_t kBlobMinSize = kBlobNonceSize + kBlobTagSize;

using BlobKey = std::array<unsigned char, 32>;
using BlobNonce = std::array<unsigned char, kBlobNonceSize>;

// Opens a sealed blob; the plaintext bytes, or "blob too short: …" / "decrypt failed: …".
Result<std::string> decrypt_blob(std::span<const unsigned char> blob, const BlobKey& key);

// Seals plaintext under key with the given nonce (nonce, ciphertext, tag).
Result<std::string> seal_blob(std::span<const unsigned char> plaintext, const BlobKey& key,
                              const BlobNonce& nonce);

}  // namespace nymra
