/*
 * Gets the theme-pack manifest in one chain: load the stored session, request the manifest with
 * its access token, verify the signature, then parse. A failure at one step ends the chain with
 * that step's message.
 */
#include "commands/dlc_manifest.hpp"

#include "base/raw_json.hpp"
#include "commands/service_exchanges.hpp"
#include "platform/base64.hpp"
#include "platform/ed25519.hpp"

namespace nymra {

Result<Manifest> verify_dlc_manifest(const ManifestResponse& response, std::string_view manifest_key) {
  auto signature = decode_base64_strict(response.sig);
  if (!signature) return fail("bad sig base64");
  auto key = decode_base64_strict(manifest_key);
  // The signature is decoded first, so when both are malformed the caller sees "bad sig base64".
  // The key must decode to exactly 32 bytes.
  if (!key || key->size() != 32) return fail("dlc key: bad_key");
  // The exact text as received, before any parsing.
  if (auto refused = verify_ed25519(response.manifest_json, *signature, *key)) {
    return fail("manifest signature: " + std::string(signature_error_text(*refused)));
  }
  auto manifest = read_manifest(response.manifest_json);
  if (!manifest) return fail("manifest json: " + manifest.error());
  return manifest;
}

Result<SessionTokens> require_session(const AccountEnv& env) {
  auto stored = TRY(env.tokens->load_session());
  if (!stored) return fail("no session");
  return std::move(*stored);
}

Result<Manifest> fetch_manifest(const AccountEnv& env) {
  // Without a stored session this returns before any request is made.
  const SessionTokens session = TRY(require_session(env));
  const auto response = TRY(fetch_manifest_response(env, session.access));
  return verify_dlc_manifest(response, env.dlc_manifest_key);
}

Result<Json> fetch_dlc_manifest(const AccountEnv& env) {
  return raw_json(dlc_packs_json(TRY(fetch_manifest(env)).packs));
}

}  // namespace nymra
