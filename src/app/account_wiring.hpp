#pragma once
// The sign-in and theme-pack operations as the running program gives them their world: the
// context's addresses and key, the keyring's token store, the pending sign-in, the system
// browser, the page's events and the user's data folder.
#include "app/application.hpp"
#include "commands/account_env.hpp"

namespace nymra {

AccountEnv account_env(const AppHandle& app);

}  // namespace nymra
