#pragma once
// The sign-in token pair, kept as two credential entries of service "nymra-desktop" (users
// "access" and "refresh"). A pair counts as stored only when both entries exist; the two
// are written and deleted one at a time, not as one unit. A token longer than
// kMaxTokenBytes is refused before either is written: the keyring would keep it, and every
// later start would read it again.
#include <cstddef>
#include <optional>
#include <string>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "platform/credential_store.hpp"

namespace nymra {

inline constexpr std::size_t kMaxTokenBytes = 16 * 1024;
inline constexpr const char* kTokenControlRefusal = "the token holds a NUL, CR or LF, which no request header may carry";

struct SessionTokens {
  std::string access;
  std::string refresh;
  bool operator==(const SessionTokens&) const = default;
};

// {"access": …, "refresh": …}, or null when no pair is stored.
Json session_tokens_json(const std::optional<SessionTokens>& tokens);

class TokenStore {
 public:
  TokenStore();  // over the user's keyring
  explicit TokenStore(CredentialStore& credentials);

  Result<std::optional<SessionTokens>> load_session();
  // "set access: the token is longer than 16384 bytes" (or "set refresh: …") for an
  // oversized token, "set access: the token holds a NUL, CR or LF, …" for one that could not
  // go into a request header, before anything is written.
  Status save_session(const std::string& access, const std::string& refresh);
  Status clear_session();

 private:
  CredentialStore& credentials_;
};

}  // namespace nymra
