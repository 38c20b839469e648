#pragma once
// The four exchanges with the web service's API, each with a new HTTP client (the resend of
// a refused download reuses its client), and their error texts.
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "commands/account_env.hpp"
#include "commands/account_records.hpp"
#include "platform/http_client.hpp"

namespace nymra {

// Every exchange carries a secret (the one-time code, the refresh token or the bearer): a
// redirect to another origin fails as "… request: error sending request for url (…):
// redirect to another origin refused". The JSON answers are bounded by kMaxAnswerBytes, a
// pack by kMaxPackBytes: a longer answer fails as "parse: response body larger than N bytes"
// or "download bytes: response body larger than N bytes".
inline constexpr std::uint64_t kMaxPackBytes = 4 * 1024 * 1024;

// A server that stops answering ends an exchange (HttpSettings' limits) as "… request: error
// sending request for url (…): timed out: …", or "… request: error reading response body:
// timed out: …" when it fell silent within the body.
//
// An API address that is not https sends nothing: every exchange fails as "… request: error
// sending request for url (…): " followed by this text.
inline constexpr const char* kNotHttpsRefusal = "refused: the service's address is not https, and no secret goes over plain http";

// POST /api/auth/desktop-exchange/redeem {"code"}: "redeem request: {}", "redeem status {}", "parse: {}".
Result<RedeemResponse> redeem_code(const AccountEnv& env, const std::string& code);

// POST /api/auth/refresh {"refresh"}: "refresh request: {}", "refresh rejected" (401, with
// `rejected` set), "refresh status {}", "parse: {}".
struct RefreshExchange {
  bool rejected = false;
  Result<RefreshResponse> answer = fail("");
};
RefreshExchange exchange_refresh_token(const AccountEnv& env, const std::string& refresh);

// GET /api/dlc/manifest with the bearer: "manifest req: {}", "manifest status {}", "parse: {}".
Result<ManifestResponse> fetch_manifest_response(const AccountEnv& env, const std::string& access);

// POST /api/dlc/download/<id> with the bearer and no body, on the given client.
HttpAnswer send_pack_download(HttpClient& client, const AccountEnv& env, const std::string& pack_id,
                              const std::string& access);
// The bytes of a download answer, or "download req: {}", "download status {}", "download bytes: {}".
Result<std::string> pack_download_bytes(HttpAnswer answer);

}  // namespace nymra
