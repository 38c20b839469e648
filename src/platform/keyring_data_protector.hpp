#pragma once
// Data protection bound to the user's keyring: AES-256-GCM under a random 32-byte key that
// lives in the Secret Service (created on first use). A blob opens only for a user whose
// keyring holds the key that sealed it.
//
// Once fetched, the key stays in guarded memory for the protector's life (the process's,
// for the default one); a blob that does not open under it makes the protector fetch the key
// once more, in case another program has replaced it in the keyring meanwhile.
#include "platform/data_protector.hpp"
#include "platform/guarded_key.hpp"

namespace nymra {

class KeyringDataProtector final : public DataProtector {
 public:
  Result<Bytes> protect(std::span<const std::uint8_t> plain) override;
  Status protect_into(std::span<const std::uint8_t> plain, Bytes& blob) override;
  Result<Bytes> unprotect(std::span<const std::uint8_t> blob) override;

 private:
  GuardedKey key_;
};

}  // namespace nymra
