/*
 * Trades the stored refresh token for a new pair, holding one lock from the load to the save, so
 * waiting callers each see the pair their predecessor left.
 */
#include "commands/session_refresh.hpp"

#include "commands/service_exchanges.hpp"

namespace nymra {

std::mutex& session_mutex() {
  static std::mutex mutex;
  return mutex;
}

Result<std::optional<std::string>> refresh_access_token(const AccountEnv& env, const std::string& refused_access) {
  std::lock_guard lock(session_mutex());
  const auto stored = TRY(env.tokens->load_session());
  if (!stored) return std::optional<std::string>();
  const SessionTokens& pair = *stored;
  // An empty refused_access skips this shortcut and goes on to an exchange.
  if (!refused_access.empty() && pair.access != refused_access) return std::optional<std::string>(pair.access);

  RefreshExchange exchange = exchange_refresh_token(env, pair.refresh);
  if (exchange.rejected) {
    (void)env.tokens->clear_session();  // its own failure is not reported
    return fail("refresh rejected");
  }
  // A failed exchange other than a rejection returns here with the stored pair untouched.
  const RefreshResponse fresh = TRY(std::move(exchange.answer));
  TRY(env.tokens->save_session(fresh.access, fresh.refresh));
  return std::optional<std::string>(fresh.access);
}

}  // namespace nymra
