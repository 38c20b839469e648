#pragma once
// Ed25519 signature checks in the strict form: a non-canonical S, a small-order R or key and
// a key that is not a curve point all fail; the check is made without the cofactor.
#include <optional>
#include <string_view>

namespace nymra {

enum class SignatureError { BadKey, BadSignature };

// "bad_key" or "bad_signature".
std::string_view signature_error_text(SignatureError error);

// Nothing on success. `public_key` must be 32 bytes (else BadKey).
std::optional<SignatureError> verify_ed25519(std::string_view message, std::string_view signature,
                                             std::string_view public_key);

}  // namespace nymra
