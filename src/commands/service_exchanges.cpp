#include "commands/service_exchanges.hpp"

#include "base/http_status.hpp"

namespace nymra {
namespace {

// The answers' reader gives only this general description, never the field or position.
constexpr const char* kUndecodable = "parse: error decoding response body";

HttpRequest json_post(const AccountEnv& env, const std::string& path, const Json& body) {
  return {"POST", env.api_base_url + path, {"Content-Type: application/json"}, body.dump()};
}

std::string bearer(const std::string& access) { return "Authorization: Bearer " + access; }

}  // namespace

Result<RedeemResponse> redeem_code(const AccountEnv& env, const std::string& code) {
  HttpClient client(env.http);
  HttpAnswer answer = client.send(json_post(env, "/api/auth/desktop-exchange/redeem", {{"code", code}}));
  switch (answer.outcome) {
    case HttpAnswer::Outcome::NotSent: return fail("redeem request: " + answer.error);
    case HttpAnswer::Outcome::Status: return fail("redeem status " + http_status_text(answer.status));
    case HttpAnswer::Outcome::BodyFailed: return fail(kUndecodable);
    case HttpAnswer::Outcome::Done: break;
  }
  auto record = read_redeem_response(answer.body);
  if (!record) return fail(kUndecodable);
  return record;
}

RefreshExchange exchange_refresh_token(const AccountEnv& env, const std::string& refresh) {
  HttpClient client(env.http);
  HttpAnswer answer = client.send(json_post(env, "/api/auth/refresh", {{"refresh", refresh}}));
  RefreshExchange result;
  switch (answer.outcome) {
    case HttpAnswer::Outcome::NotSent: result.answer = fail("refresh request: " + answer.error); return result;
    case HttpAnswer::Outcome::Status:
      result.rejected = answer.status == 401;
      result.answer = fail(result.rejected ? "refresh rejected" : "refresh status " + http_status_text(answer.status));
      return result;
    case HttpAnswer::Outcome::BodyFailed: result.answer = fail(kUndecodable); return result;
    case HttpAnswer::Outcome::Done: break;
  }
  auto record = read_refresh_response(answer.body);
  result.answer = record ? Result<RefreshResponse>(std::move(record.value())) : Result<RefreshResponse>(fail(kUndecodable));
  return result;
}

Result<ManifestResponse> fetch_manifest_response(const AccountEnv& env, const std::string& access) {
  HttpClient client(env.http);
  HttpAnswer answer = client.send({"GET", env.api_base_url + "/api/dlc/manifest", {bearer(access)}, ""});
  switch (answer.outcome) {
    case HttpAnswer::Outcome::NotSent: return fail("manifest req: " + answer.error);
    case HttpAnswer::Outcome::Status: return fail("manifest status " + http_status_text(answer.status));
    case HttpAnswer::Outcome::BodyFailed: return fail(kUndecodable);
    case HttpAnswer::Outcome::Done: break;
  }
  auto record = read_manifest_response(answer.body);
  if (!record) return fail(kUndecodable);
  return record;
}

HttpAnswer send_pack_download(HttpClient& client, const AccountEnv& env, const std::string& pack_id,
                              const std::string& access) {
  return client.send({"POST", env.api_base_url + "/api/dlc/download/" + pack_id, {bearer(access)}, ""});
}

Result<std::string> pack_download_bytes(HttpAnswer answer) {
  switch (answer.outcome) {
    case HttpAnswer::Outcome::NotSent: return fail("download req: " + answer.error);
    case HttpAnswer::Outcome::Status: return fail("download status " + http_status_text(answer.status));
    case HttpAnswer::Outcome::BodyFailed: return fail("download bytes: " + answer.error);
    case HttpAnswer::Outcome::Done: break;
  }
  return std::move(answer.body);
}

}  // namespace nymra
