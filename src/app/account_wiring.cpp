/*
 * Builds a new environment for the account operations on each call, out of the application's
 * context and its shared state.
 */
#include "app/account_wiring.hpp"

#include "store/app_paths.hpp"

namespace nymra {

AccountEnv account_env(const AppHandle& app) {
  // Static, since the returned environment keeps a pointer to it.
  static TokenStore tokens;  // over the user's keyring
  const AppContext& context = app.context();
  AccountEnv env;
  env.api_base_url = context.api_base_url;
  env.web_base_url = context.web_base_url;
  env.dlc_manifest_key = context.dlc_manifest_key;
  env.http = HttpSettings{context.trust_file, app.waiting_tasks().cancel(), context.network.transfer};
  env.tokens = &tokens;
  env.pending = &app.pending_state();
  // The closure's copy of the handle keeps the application alive, and with it the pending state
  // pointed to above.
  env.open_url = [app](const std::string& url) { return app.open_url(url); };
  env.emit = [app](const std::string& event, const Json& payload) {
    app.emit(event, payload);
    return success();
  };
  env.app_data_dir = [] { return resolve_app_data_dir(); };
  return env;
}

}  // namespace nymra
