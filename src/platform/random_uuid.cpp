/*
 * Makes a UUID from sixteen random libsodium bytes by fixing the version and variant bits and
 * grouping the hex digits.
 */
#include "platform/random_uuid.hpp"

#include <sodium.h>

#include <array>

#include "platform/digest.hpp"
#include "platform/sodium_init.hpp"

namespace nymra {

std::string random_uuid_v4() {
  ensure_sodium();
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // For example, 0xB7 becomes 0x47.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  const std::string hex = hex_lower(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Offsets count hex digits, two per byte, so byte 6 opens the third group.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" + hex.substr(20);
}

}  // namespace nymra
