#pragma once
// Data protection bound to the user's keyring: AES-256-GCM under a random 32-byte key that
// lives only in the Secret Service (created on first use). A blob opens only for a user
// whose keyring holds the key that sealed it.
#include "platform/data_protector.hpp"

namespace nymra {

class KeyringDataProtector final : public DataProtector {
 public:
  Result<Bytes> protect(std::span<const std::uint8_t> plain) override;
  Result<Bytes> unprotect(std::span<const std::uint8_t> blob) override;
};

}  // namespace nymra
