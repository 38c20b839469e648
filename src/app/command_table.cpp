// The program's own page commands, one row each: the name, the arguments in the order in
// which they are taken (text(key) for a JSON string, any_json(key) for any value), where the
// body runs, and the body. A body taking `const AppHandle&` gets the application handle.
//
// Only commands whose body exists are listed: any other name is answered "Command {} not
// found" by the bridge.
#include "app/account_wiring.hpp"
#include "app/command_dispatcher.hpp"
#include "commands/desktop_login.hpp"
#include "commands/dlc_manifest.hpp"
#include "commands/dlc_themes.hpp"
#include "store/page_commands.hpp"
#include "store/srd_data.hpp"

namespace nymra {

const CommandTable& command_table() {
  namespace store = page_commands;
  static const CommandTable table = {
      // The document travels as text both ways when the page bridge hands it over as text.
      {"save_character", {text("id"), json_text("data")}, Runs::AtOnce,
       [](const AppHandle&, const CommandArgs& args) {
         if (auto text = args.raw_text("data")) return store::save_character_text(args.text("id"), *text);
         return store::save_character(args.text("id"), args.json("data"));
       }},
      {"load_character", {text("id")}, Runs::AtOnce,
       [](const AppHandle&, const CommandArgs& args) { return store::load_character_text(args.text("id")); }},
      {"list_characters", {}, Runs::AtOnce, [](const AppHandle&, const CommandArgs&) { return store::list_characters(); }},
      {"delete_character", {text("id")}, Runs::AtOnce,
       [](const AppHandle&, const CommandArgs& args) { return store::delete_character(args.text("id")); }},
      {"load_srd_resource", {text("name")}, Runs::AtOnce, [](const CommandArgs& args) -> CommandResult {
         auto area = load_srd_resource(args.text("name"));
         if (!area) return fail(area.error());
         return nlohmann::json(std::move(area.value()));  // the text itself; the page parses it
       }},
      {"save_session", {text("access"), text("refresh")}, Runs::AtOnce,
       [](const CommandArgs& args) { return store::save_session(args.text("access"), args.text("refresh")); }},
      {"load_session", {}, Runs::AtOnce, [](const CommandArgs&) { return store::load_session(); }},
      {"clear_session", {}, Runs::AtOnce, [](const CommandArgs&) { return store::clear_session(); }},
      {"start_desktop_login", {}, Runs::AsTask,
       [](const AppHandle& app, const CommandArgs&) { return start_desktop_login(account_env(app)); }},
      {"fetch_dlc_manifest", {}, Runs::Waiting,
       [](const AppHandle& app, const CommandArgs&) { return fetch_dlc_manifest(account_env(app)); }},
      {"load_dlc_theme", {text("packId")}, Runs::Waiting,
       [](const AppHandle& app, const CommandArgs& args) { return load_dlc_theme(account_env(app), args.text("packId")); }},
      {"list_installed_dlc_themes", {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) { return list_installed_dlc_themes(account_env(app)); }},
  };
  return table;
}

}  // namespace nymra
