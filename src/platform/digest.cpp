/*
 * Hashes bytes with libsodium, calling ensure_sodium first, and spells raw bytes as hexadecimal;
 * passing the result of one to the other gives a printable digest.
 */
#include "platform/digest.hpp"

#include <sodium.h>

#include "platform/sodium_init.hpp"

namespace nymra {

std::string sha256(std::string_view bytes) {
  ensure_sodium();
  std::string digest(crypto_hash_sha256_BYTES, '\0');
  crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size());
  return digest;
}

std::string hex_lower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    // High nibble first, so byte 0xA3 becomes "a3".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

}  // namespace nymra
