#pragma once
// The signed theme-pack manifest: fetched for the signed-in user, its signature checked with
// the built-in Ed25519 key before anything of it is read, never cached.
#include <string_view>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "commands/account_env.hpp"
#include "commands/account_records.hpp"

namespace nymra {

// "bad sig base64", "dlc key: bad_key", "manifest signature: bad_key|bad_signature",
// "manifest json: {}"; else the manifest.
Result<Manifest> verify_dlc_manifest(const ManifestResponse& response, std::string_view manifest_key);

// "no session", the token store's text, the fetch's texts, then verify_dlc_manifest's. A 401
// is reported like any other status: the manifest fetch never refreshes the tokens.
Result<Manifest> fetch_manifest(const AccountEnv& env);

// Page command "fetch_dlc_manifest": the packs in the manifest's order, in the page's form.
Result<Json> fetch_dlc_manifest(const AccountEnv& env);

// The stored pair, or "no session" (a store failure keeps its own text).
Result<SessionTokens> require_session(const AccountEnv& env);

}  // namespace nymra
