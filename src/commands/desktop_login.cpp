#include "commands/desktop_login.hpp"

#include <cstdio>
#include <exception>
#include <optional>

#include "base/url.hpp"
#include "base/utf8.hpp"
#include "commands/service_exchanges.hpp"
#include "commands/session_refresh.hpp"
#include "platform/random_uuid.hpp"

namespace nymra {

Result<Json> start_desktop_login(const AccountEnv& env) {
  const std::string state = random_uuid_v4();
  env.pending->replace(state);
  // Opened from the native side: the page's scope check for URLs does not apply here.
  if (auto opened = env.open_url(env.web_base_url + "/?desktop=1&state=" + state); !opened) {
    return fail("shell.open: " + opened.error());
  }
  return Json(nullptr);
}

Result<Json> complete_sign_in(const AccountEnv& env, const std::string& link) {
  auto url = Url::parse(link);
  if (!url) return fail("parse url: " + url.error());
  if (url.value().scheme() != "nymra") return fail("not nymra scheme");

  std::optional<std::string> state, code;
  for (auto& [key, value] : url.value().query_pairs()) {
    // Bytes that are not UTF-8 read as U+FFFD, in keys and values alike.
    const std::string name = utf8_lossy(key);
    if (name == "state") state = utf8_lossy(value);
    if (name == "code") code = utf8_lossy(value);
  }
  if (!state) return fail("no state");
  if (!code) return fail("no code");

  // Only a link that passes every check uses the pending sign-in up (whatever the outcome from
  // there): a stray or forged link with another state leaves it, so the right one still signs in.
  const Status taken = env.pending->with_lock([&](std::optional<std::string>& pending) -> Status {
    if (!pending) return fail("no pending login");
    if (*pending != *state) return fail("state mismatch");
    pending.reset();
    return success();
  });
  TRY(taken);

  RedeemResponse redeemed = TRY(redeem_code(env, *code));
  {
    std::lock_guard lock(session_mutex());
    TRY(env.tokens->save_session(redeemed.access, redeemed.refresh));
  }
  return std::move(redeemed.user);
}

void handle_deep_link(const AccountEnv& env, const std::string& link) {
  std::string error;
  try {
    auto user = complete_sign_in(env, link);
    if (user) {
      auto emitted = env.emit("auth:logged-in", Json{{"user", user.value()}});
      if (emitted) return;
      error = "emit: " + emitted.error();
    } else {
      error = user.error();
    }
  } catch (const std::exception& e) {
    error = std::string("internal error: ") + e.what();
  } catch (...) {
    error = "internal error";
  }
  report_sign_in_failure(env, error);
}

void report_sign_in_failure(const AccountEnv& env, const std::string& message) {
  // The page always hears of a failure, even when its event cannot be sent.
  try {
    (void)env.emit("auth:error", Json{{"message", message}});
  } catch (...) {
  }
  std::fprintf(stderr, "deep_link handler error: %s\n", message.c_str());
}

}  // namespace nymra
