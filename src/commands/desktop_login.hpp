#pragma once
// Desktop sign-in: the sign-in page opens in the system browser with a fresh state; the
// service's page hands the program a link nymra://auth?state=…&code=…, whose code is
// redeemed for the token pair.
#include <string>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "commands/account_env.hpp"

namespace nymra {

// Page command "start_desktop_login": null, or "shell.open: {}". The new state replaces any
// earlier one (kept even when the browser could not be opened).
Result<Json> start_desktop_login(const AccountEnv& env);

// The sign-in completion of one link: the outcome goes to the page as "auth:logged-in"
// {user} or "auth:error" {message}; a failure is also written to standard error. Never throws.
void handle_deep_link(const AccountEnv& env, const std::string& link);

// A sign-in that ended without a user, whether the completion failed or the link got no turn:
// "auth:error" {message} to the page and the message on standard error. Never throws.
void report_sign_in_failure(const AccountEnv& env, const std::string& message);

// The link's checks and the redemption, without the events: the user on success.
Result<Json> complete_sign_in(const AccountEnv& env, const std::string& link);

}  // namespace nymra
