#pragma once
// The sealed-file blob: one format byte, a 12-byte random nonce, the AES-256-GCM ciphertext
// and its 16-byte tag (no associated data). Errors are plain reasons without a prefix.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.hpp"
#include "platform/data_protector.hpp"

namespace nymra::blob {

inline constexpr std::uint8_t kFormat = 0x01;
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kOverhead = 1 + kNonceSize + kTagSize;

using Key = std::array<std::uint8_t, kKeySize>;

// Draws a fresh random key.
Result<Key> random_key();

Result<Bytes> seal(const Key& key, std::span<const std::uint8_t> plain);

// Checks the blob's shape only (length and format byte), so that a plain or truncated file
// is named as such before any key is fetched.
Status check_shape(std::span<const std::uint8_t> blob);

Result<Bytes> open(const Key& key, std::span<const std::uint8_t> blob);

}  // namespace nymra::blob
