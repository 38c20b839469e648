// The sign-in completion that every deep link is handed to.
#include "app/account_wiring.hpp"
#include "app/deep_link.hpp"
#include "commands/desktop_login.hpp"

namespace nymra {

DeepLinkHandler sign_in_completion() {
  return [](const AppHandle& app, const std::string& link) { handle_deep_link(account_env(app), link); };
}

}  // namespace nymra
