#pragma once
// Exchanging the stored refresh token for a new pair. Refresh tokens turn over on every
// refresh, so every change of the stored pair that depends on what is stored (a refresh:
// load, exchange, save or clear; the sign-in's save) runs under one lock: two refreshes side
// by side would otherwise present one token twice, and the service's refusal of the second
// would sign the user out.
#include <mutex>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "commands/account_env.hpp"

namespace nymra {

std::mutex& session_mutex();

// A new access token, nothing when no pair is stored (no request is sent), or an error text:
// the token store's, "refresh request: {}", "refresh rejected" (the pair is cleared),
// "refresh status {}", "parse: {}". `refused_access` is the token the service has just
// refused: when the stored one differs, another call has refreshed meanwhile and its token
// is answered without a second exchange.
Result<std::optional<std::string>> refresh_access_token(const AccountEnv& env, const std::string& refused_access = {});

}  // namespace nymra
