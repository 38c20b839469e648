#include "platform/ed25519.hpp"

#include <sodium.h>

#include "platform/sodium_init.hpp"

namespace nymra {

std::string_view signature_error_text(SignatureError error) {
  return error == SignatureError::BadKey ? "bad_key" : "bad_signature";
}

std::optional<SignatureError> verify_ed25519(std::string_view message, std::string_view signature,
                                             std::string_view public_key) {
  ensure_sodium();
  if (signature.size() != crypto_sign_BYTES) return SignatureError::BadSignature;
  if (public_key.size() != crypto_sign_PUBLICKEYBYTES) return SignatureError::BadKey;
  const auto* key = reinterpret_cast<const unsigned char*>(public_key.data());
  // Adding the key to itself decodes it: -1 when the bytes are no curve point at all (a bad
  // key); a small-order key decodes and is refused by the check below as a bad signature.
  unsigned char sum[crypto_core_ed25519_BYTES];
  if (crypto_core_ed25519_add(sum, key, key) != 0) return SignatureError::BadKey;
  // libsodium's check is strict: S below the group order, no small-order R or key, R and the
  // key canonical, and the equation without the cofactor.
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                  reinterpret_cast<const unsigned char*>(message.data()), message.size(), key) != 0) {
    return SignatureError::BadSignature;
  }
  return std::nullopt;
}

}  // namespace nymra
