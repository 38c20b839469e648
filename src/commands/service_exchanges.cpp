#include "commands/service_exchanges.hpp"

#include <string_view>

#include "base/http_status.hpp"
#include "base/url.hpp"

namespace nymra {
namespace {

// The answers' reader gives only this general description, never the field or position.
constexpr const char* kUndecodable = "parse: error decoding response body";

// How one exchange names its failures.
struct ExchangeTexts {
  std::string_view not_sent;  // followed by the client's description
  std::string_view status;    // followed by the status and its reason phrase
  std::string_view body;      // followed by the client's description, unless `json`
  bool json;                  // a JSON answer: one general text for every unreadable body
};

constexpr ExchangeTexts kRedeem{"redeem request: ", "redeem status ", kUndecodable, true};
constexpr ExchangeTexts kRefresh{"refresh request: ", "refresh status ", kUndecodable, true};
constexpr ExchangeTexts kManifest{"manifest req: ", "manifest status ", kUndecodable, true};
constexpr ExchangeTexts kDownload{"download req: ", "download status ", "download bytes: ", false};

Result<std::string> answer_body(HttpAnswer answer, const ExchangeTexts& texts) {
  switch (answer.outcome) {
    case HttpAnswer::Outcome::NotSent: return fail(std::string(texts.not_sent) + answer.error);
    case HttpAnswer::Outcome::Status: return fail(std::string(texts.status) + http_status_text(answer.status));
    case HttpAnswer::Outcome::BodyFailed:
      // A server that fell silent in the middle is no unreadable answer: the exchange timed out.
      if (answer.timed_out) return fail(std::string(texts.not_sent) + answer.error);
      return fail(texts.json ? std::string(texts.body) : std::string(texts.body) + answer.error);
    case HttpAnswer::Outcome::TooLarge:  // its own text, also for the JSON answers
      return fail((texts.json ? std::string("parse: ") : std::string(texts.body)) + answer.error);
    case HttpAnswer::Outcome::Done: break;
  }
  return std::move(answer.body);
}

// The record of a JSON answer, or the exchange's text.
template <class Record>
Result<Record> read_answer(HttpAnswer answer, const ExchangeTexts& texts, Result<Record> (*read)(std::string_view)) {
  const std::string body = TRY(answer_body(std::move(answer), texts));
  auto record = read(body);
  if (!record) return fail(kUndecodable);
  return record;
}

HttpRequest json_post(const AccountEnv& env, const std::string& path, const Json& body) {
  return {"POST", env.api_base_url + path, {"Content-Type: application/json"}, body.dump()};
}

std::string bearer(const std::string& access) { return "Authorization: Bearer " + access; }

// Every exchange carries a secret (the one-time code, the refresh token or the bearer): none
// leaves over plain http, whatever the build's API address says. Nothing is sent then.
HttpAnswer send_secret(HttpClient& client, const HttpRequest& request) {
  if (!is_https_url(request.url)) {
    HttpAnswer refused;
    refused.error = "error sending request for url (" + request.url + "): " + kNotHttpsRefusal;
    return refused;
  }
  return client.send(request);
}

}  // namespace

Result<RedeemResponse> redeem_code(const AccountEnv& env, const std::string& code) {
  HttpClient client(env.http);
  return read_answer(send_secret(client, json_post(env, "/api/auth/desktop-exchange/redeem", {{"code", code}})), kRedeem,
                     read_redeem_response);
}

RefreshExchange exchange_refresh_token(const AccountEnv& env, const std::string& refresh) {
  HttpClient client(env.http);
  HttpAnswer answer = send_secret(client, json_post(env, "/api/auth/refresh", {{"refresh", refresh}}));
  RefreshExchange result;
  // A 401 is tested before any other status: the service no longer takes this refresh token.
  if (answer.outcome == HttpAnswer::Outcome::Status && answer.status == 401) {
    result.rejected = true;
    result.answer = fail("refresh rejected");
    return result;
  }
  result.answer = read_answer(std::move(answer), kRefresh, read_refresh_response);
  return result;
}

Result<ManifestResponse> fetch_manifest_response(const AccountEnv& env, const std::string& access) {
  HttpClient client(env.http);
  return read_answer(send_secret(client, {"GET", env.api_base_url + "/api/dlc/manifest", {bearer(access)}, ""}), kManifest,
                     read_manifest_response);
}

HttpAnswer send_pack_download(HttpClient& client, const AccountEnv& env, const std::string& pack_id,
                              const std::string& access) {
  HttpRequest request{"POST", env.api_base_url + "/api/dlc/download/" + pack_id, {bearer(access)}, ""};
  request.max_body = kMaxPackBytes;
  return send_secret(client, request);
}

Result<std::string> pack_download_bytes(HttpAnswer answer) { return answer_body(std::move(answer), kDownload); }

}  // namespace nymra
