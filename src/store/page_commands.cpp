/*
 * Turns store calls into JSON replies. Each command builds its store for that one call, so nothing
 * is kept here between calls. A store's error goes back to the caller in place of a reply, a save,
 * delete or clear that succeeds answers null, and a load or list answers its data.
 */
#include "store/page_commands.hpp"

#include "base/raw_json.hpp"
#include "store/character_store.hpp"
#include "store/token_store.hpp"

namespace nymra::page_commands {
namespace {

Result<Json> null_or_error(const Status& status) {
  // TRY returns early with the store's error, so null is reached only on success.
  TRY(status);
  return Json(nullptr);
}

}  // namespace

Result<Json> save_character(std::string_view id, const Json& data) {
  return null_or_error(CharacterStore().save_character(id, data));
}

Result<Json> load_character(std::string_view id) { return CharacterStore().load_character(id); }

Result<Json> save_character_text(std::string_view id, std::string_view json_text) {
  return null_or_error(CharacterStore().save_character_text(id, json_text));
}

Result<Json> load_character_text(std::string_view id) {
  return raw_json(TRY(CharacterStore().load_character_text(id)));
}

Result<Json> list_characters() { return Json(TRY(CharacterStore().list_characters())); }

Result<Json> delete_character(std::string_view id) { return null_or_error(CharacterStore().delete_character(id)); }

Result<Json> save_session(const std::string& access, const std::string& refresh) {
  return null_or_error(TokenStore().save_session(access, refresh));
}

Result<Json> load_session() { return session_tokens_json(TRY(TokenStore().load_session())); }

Result<Json> clear_session() { return null_or_error(TokenStore().clear_session()); }

}  // namespace nymra::page_commands
