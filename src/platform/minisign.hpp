#pragma once
// Minisign signatures over libsodium, as the updater checks a downloaded program: the key
// id must match, only the prehashed algorithm "ED" (Ed25519 over the file's BLAKE2b-512) is
// taken, and the trusted comment's global signature must hold too.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace nymra {

using MinisignKeyId = std::array<std::uint8_t, 8>;
using Blake2b512 = std::array<std::uint8_t, 64>;

struct MinisignKey {
  MinisignKeyId id{};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key{};
};

struct MinisignSignature {
  std::string algorithm;  // "ED" (prehashed) or "Ed" (legacy)
  MinisignKeyId key_id{};
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global_signature{};
  bool operator==(const MinisignSignature&) const = default;
};

// The key id as minisign shows it: 16 upper-case hexadecimal digits.
std::string key_id_text(const MinisignKeyId& id);

// Strict standard base64 (decode_base64_strict) with an error text: "invalid base64".
Result<std::string> decode_base64(std::string_view text);

// A public-key file ("untrusted comment: …" and the key line); `read_minisign_key_setting`
// takes the form a build setting holds: the whole file in base64.
Result<MinisignKey> read_minisign_key(std::string_view file_text);
Result<MinisignKey> read_minisign_key_setting(std::string_view base64_file);

// A signature file: untrusted comment, signature line, trusted comment, global signature.
Result<MinisignSignature> read_minisign_signature(std::string_view file_text);

// BLAKE2b-512 of a file that arrives in pieces.
class MinisignPrehash {
 public:
  MinisignPrehash();
  void update(std::span<const std::uint8_t> bytes);
  Blake2b512 finish();

 private:
  crypto_generichash_state state_;
};

// The key id and the global signature alone: the trusted comment is then the signer's
// (it can be checked before the file it belongs to is downloaded).
Status verify_minisign_comment(const MinisignKey& key, const MinisignSignature& signature);
Status verify_minisign_prehashed(const MinisignKey& key, const MinisignSignature& signature, const Blake2b512& digest);
Status verify_minisign(const MinisignKey& key, std::string_view signature_file, std::span<const std::uint8_t> data);

}  // namespace nymra
