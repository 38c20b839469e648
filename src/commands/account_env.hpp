#pragma once
// What the sign-in and theme-pack operations need from the running program: the service's
// addresses and key, the HTTP settings, the token store, the pending sign-in, the URL opener,
// the event emitter and the data folder. The application fills it; tests fill it with fakes.
#include <filesystem>
#include <functional>
#include <string>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "commands/pending_state.hpp"
#include "platform/http_client.hpp"
#include "store/token_store.hpp"

namespace nymra {

struct AccountEnv {
  std::string api_base_url;      // no trailing "/"
  std::string web_base_url;      // no trailing "/"
  std::string dlc_manifest_key;  // base64 of the 32-byte Ed25519 key
  HttpSettings http;
  TokenStore* tokens = nullptr;
  PendingState* pending = nullptr;
  std::function<Status(const std::string& url)> open_url;
  std::function<Status(const std::string& event, const Json& payload)> emit;
  std::function<Result<std::filesystem::path>()> app_data_dir;
};

}  // namespace nymra
