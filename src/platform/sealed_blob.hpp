#pragma once
// The sealed blob: AES-256-GCM with a 12-byte random nonce and a 16-byte tag, no associated
// data. Two framings are stored and both stay byte for byte as they are:
//   Framing::Tagged  0x01 | nonce | ciphertext | tag   the character files (the format byte
//                                                     names a plain or foreign file as such)
//   Framing::Bare    nonce | ciphertext | tag          the built-in reference data
// seal draws the nonce itself; open reads it from the blob. Errors are plain reasons without
// a prefix, in the wording each framing's readers have always shown.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.hpp"
#include "platform/data_protector.hpp"

namespace nymra::sealed {

enum class Framing { Tagged, Bare };

inline constexpr std::uint8_t kFormatByte = 0x01;
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

using Key = std::array<std::uint8_t, kKeySize>;
using Nonce = std::array<std::uint8_t, kNonceSize>;

// The bytes a blob adds to its plaintext.
constexpr std::size_t overhead(Framing framing) {
  return (framing == Framing::Tagged ? 1 : 0) + kNonceSize + kTagSize;
}

// Draws a fresh random key.
Result<Key> random_key();

Result<Bytes> seal(Framing framing, const Key& key, std::span<const std::uint8_t> plain);
// The same into `blob`, whose room is reused (a writer that seals file after file).
Status seal_into(Framing framing, const Key& key, std::span<const std::uint8_t> plain, Bytes& blob);
Result<Bytes> open(Framing framing, const Key& key, std::span<const std::uint8_t> blob);

// Checks the blob's shape only (length, and the format byte of a tagged blob), so that a
// plain or truncated file is named as such before any key is fetched.
Status check_shape(Framing framing, std::span<const std::uint8_t> blob);

// Seals under a nonce the caller chose. Only for known-answer tests: a stored blob always
// gets a fresh nonce from seal().
Result<Bytes> seal_with_nonce(Framing framing, const Key& key, const Nonce& nonce,
                              std::span<const std::uint8_t> plain);

}  // namespace nymra::sealed
