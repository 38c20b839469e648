#pragma once
// Per-user protection of byte strings (the stand-in for the Windows data-protection API).
// The character store and the console tool seal files through this interface; tests give
// them an in-memory implementation, the programs the keyring-backed one.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace nymra {

using Bytes = std::vector<std::uint8_t>;

// A protection failure. Its message starts with "CryptProtectData failed: " or
// "CryptUnprotectData failed: " and says why; it never contains key material.
struct DpapiError {
  std::string message;
  std::string to_string() const { return "DPAPI: " + message; }
};

class DataProtector {
 public:
  virtual ~DataProtector() = default;
  // Both answer the bytes, or an error whose text is a DpapiError message.
  virtual Result<Bytes> protect(std::span<const std::uint8_t> plain) = 0;
  virtual Result<Bytes> unprotect(std::span<const std::uint8_t> blob) = 0;
  // protect() into `blob`, whose room a protector may reuse (a writer that seals file after
  // file keeps one buffer instead of faulting in a fresh one each time).
  virtual Status protect_into(std::span<const std::uint8_t> plain, Bytes& blob) {
    blob = TRY(protect(plain));
    return success();
  }
};

// The process-wide protector bound to the current user's keyring.
DataProtector& default_data_protector();

// Shorthands over default_data_protector().
Result<Bytes> dpapi_protect(std::span<const std::uint8_t> plain);
Result<Bytes> dpapi_unprotect(std::span<const std::uint8_t> blob);

}  // namespace nymra
