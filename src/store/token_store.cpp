/*
 * Reads, writes and deletes the token pair as two keyring entries, opened through one shared
 * helper, access before refresh. An absent entry is an answer and not an error: load_session gives
 * an empty optional for it and clear_session passes over it. Other failures carry the step and the
 * entry in their text, and the first one ends the call.
 */
#include "store/token_store.hpp"

#include <memory>

#include "platform/http_client.hpp"
#include "platform/secret_service.hpp"

namespace nymra {
namespace {

using EntryResult = Result<std::unique_ptr<CredentialEntry>>;

EntryResult open(CredentialStore& credentials, const char* user) {
  auto entry = credentials.open_entry(keyring::kService, user);
  if (!entry) return fail("keyring entry: " + entry.error());
  return entry;
}

}  // namespace

Json session_tokens_json(const std::optional<SessionTokens>& tokens) {
  if (!tokens) return nullptr;
  return Json{{"access", tokens->access}, {"refresh", tokens->refresh}};
}

TokenStore::TokenStore() : TokenStore(default_credential_store()) {}

TokenStore::TokenStore(CredentialStore& credentials) : credentials_(credentials) {}

Result<std::optional<SessionTokens>> TokenStore::load_session() {
  using Loaded = std::optional<SessionTokens>;
  auto access_entry = TRY(open(credentials_, "access"));
  SecretRead access = access_entry->get_password();
  // An absent access entry settles the answer, so the refresh entry is not opened.
  if (access.kind == SecretRead::missing) return Loaded{};
  if (access.kind == SecretRead::failed) return fail("get access: " + access.value);

  auto refresh_entry = TRY(open(credentials_, "refresh"));
  SecretRead refresh = refresh_entry->get_password();
  if (refresh.kind == SecretRead::missing) return Loaded{};
  if (refresh.kind == SecretRead::failed) return fail("get refresh: " + refresh.value);

  return Loaded{SessionTokens{std::move(access.value), std::move(refresh.value)}};
}

Status TokenStore::save_session(const std::string& access, const std::string& refresh) {
  // Both tokens are checked before either entry is touched, so a refresh token of 16385 bytes also
  // leaves the stored access token as it was.
  for (const auto& [user, token] : {std::pair{"access", &access}, std::pair{"refresh", &refresh}}) {
    if (token->size() > kMaxTokenBytes) {
      return fail(std::string("set ") + user + ": the token is longer than " + std::to_string(kMaxTokenBytes) + " bytes");
    }
    // A token goes into a request header: a NUL would cut it, a CR or LF would end the header.
    if (breaks_header_line(*token)) {
      return fail(std::string("set ") + user + ": " + kTokenControlRefusal);
    }
  }
  auto access_entry = TRY(open(credentials_, "access"));
  if (Status set = access_entry->set_password(access); !set) return fail("set access: " + set.error());

  auto refresh_entry = TRY(open(credentials_, "refresh"));
  if (Status set = refresh_entry->set_password(refresh); !set) return fail("set refresh: " + set.error());
  return success();
}

Status TokenStore::clear_session() {
  // Access goes first: when deleting refresh then fails, load_session already finds no access
  // entry and answers that no pair is stored.
  for (const char* user : {"access", "refresh"}) {
    auto entry = TRY(open(credentials_, user));
    SecretDelete deleted = entry->delete_credential();
    if (deleted.kind == SecretDelete::failed) return fail(std::string("delete ") + user + ": " + deleted.error);
  }
  return success();
}

}  // namespace nymra
