#pragma once
// The store's page commands as the dispatcher calls them: each answers the JSON value the
// page receives (null for "nothing") or the error text that rejects the page's promise.
// They use the user's real folders and keyring.
#include <string>
#include <string_view>

#include "base/json_text.hpp"
#include "base/result.hpp"

namespace nymra::page_commands {

Result<Json> save_character(std::string_view id, const Json& data);
Result<Json> load_character(std::string_view id);
// The document as JSON text both ways: the page's text is stored without a JSON value in
// between, and the stored text reaches the page as it stands (a raw_json reply).
Result<Json> save_character_text(std::string_view id, std::string_view json_text);
Result<Json> load_character_text(std::string_view id);
Result<Json> list_characters();
Result<Json> delete_character(std::string_view id);

Result<Json> save_session(const std::string& access, const std::string& refresh);
Result<Json> load_session();
Result<Json> clear_session();

}  // namespace nymra::page_commands
