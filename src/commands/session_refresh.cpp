#include "commands/session_refresh.hpp"

#include "commands/service_exchanges.hpp"

namespace nymra {

std::mutex& session_mutex() {
  static std::mutex mutex;
  return mutex;
}

Result<std::optional<std::string>> refresh_access_token(const AccountEnv& env, const std::string& refused_access) {
  std::lock_guard lock(session_mutex());
  auto stored = env.tokens->load_session();
  if (!stored) return fail(stored.error());
  if (!stored.value()) return std::optional<std::string>();
  const SessionTokens& pair = *stored.value();
  if (!refused_access.empty() && pair.access != refused_access) return std::optional<std::string>(pair.access);

  RefreshExchange exchange = exchange_refresh_token(env, pair.refresh);
  if (exchange.rejected) {
    (void)env.tokens->clear_session();  // its own failure is not reported
    return fail("refresh rejected");
  }
  if (!exchange.answer) return fail(exchange.answer.error());
  const RefreshResponse& fresh = exchange.answer.value();
  if (auto saved = env.tokens->save_session(fresh.access, fresh.refresh); !saved) return fail(saved.error());
  return std::optional<std::string>(fresh.access);
}

}  // namespace nymra
