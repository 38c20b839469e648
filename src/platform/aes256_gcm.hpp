#pragma once
// AES-256-GCM with a 96-bit nonce and a 128-bit tag: the one cipher under the sealed
// character files and the sealed reference data. Raw buffers; each caller frames its blob.
#include <cstddef>
#include <cstdint>
#include <span>

namespace nymra::aes256gcm {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

// Writes the ciphertext (plain.size() bytes) to `cipher` and the tag to `tag`; false when
// the cipher library fails.
bool seal(const std::uint8_t* key, const std::uint8_t* nonce, std::span<const std::uint8_t> aad,
          std::span<const std::uint8_t> plain, std::uint8_t* cipher, std::uint8_t* tag);

// Writes the plaintext (cipher.size() bytes) to `plain`; false when the tag does not
// authenticate the bytes (or the library fails), and `plain` must then be discarded.
bool open(const std::uint8_t* key, const std::uint8_t* nonce, std::span<const std::uint8_t> aad,
          std::span<const std::uint8_t> cipher, const std::uint8_t* tag, std::uint8_t* plain);

}  // namespace nymra::aes256gcm
