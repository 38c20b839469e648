// Every page command, one row each: the name, for a platform command ("plugin:…") the grant
// the window has, the arguments in the order in which they are taken (text(key) for a JSON
// string, any_json(key) for any value, optional(key) for a value that may be missing), where
// the body runs, and the body. A body taking `const AppHandle&` gets the application handle.
//
// Only commands whose body exists are listed: any other name is refused by the bridge
// ("Command {} not found", or not granted for a platform command). The page bridge
// (src/context/bridge.js) follows the table: its wrappers call granted rows only
// (tests/native/command_table_test.cpp).
#include "app/account_wiring.hpp"
#include "app/command_dispatcher.hpp"
#include "app/updater_calls.hpp"
#include "base/url.hpp"
#include "commands/desktop_login.hpp"
#include "commands/dlc_manifest.hpp"
#include "commands/dlc_themes.hpp"
#include "store/page_commands.hpp"
#include "store/srd_data.hpp"

namespace nymra {
namespace {

CommandResult nothing() { return nlohmann::json(); }

// The window's state for the query rows: one field of it, or null without a window.
template <typename Field>
CommandResult window_state_field(const AppHandle& app, Field field) {
  auto state = app.host().main_window_state();
  if (!state) return nlohmann::json();
  return field(*state);
}

CommandResult toggle_maximize(const AppHandle& app) {
  app.host().toggle_maximize();
  return nothing();
}

CommandResult exit_program(const AppHandle& app, const CommandArgs& args) {
  int code = 0;
  if (args.has("code") && args.json("code").is_number_integer()) code = args.json("code").get<int>();
  app.run_on_main([app, code] { app.host().exit(code); });
  return nothing();
}

CommandResult open_url(const AppHandle& app, const CommandArgs& args) {
  // The grant's scope check has passed: open the address in the form that passed it, so that
  // no other reading of the text given by the page can lead elsewhere.
  const std::string& url = args.json("url").get_ref<const std::string&>();
  TRY(app.host().open_url(Url::parse(url).value().text()));
  return nothing();
}

}  // namespace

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
      {"load_srd_resource", {text("name")}, Runs::AtOnce,
       [](const CommandArgs& args) -> CommandResult {
         return nlohmann::json(TRY(load_srd_resource(args.text("name"))));  // the text itself; the page parses it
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

      // Platform commands: application information, events (handled by the page-side bridge),
      // window queries, deep links, process control, URL opening and the updater.
      {"plugin:app|version", Grant::Window, {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) -> CommandResult { return nlohmann::json(app.context().package.version); }},
      {"plugin:app|name", Grant::Window, {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) -> CommandResult { return nlohmann::json(app.context().product_name); }},
      {"plugin:app|identifier", Grant::Window, {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) -> CommandResult { return nlohmann::json(app.context().identifier); }},
      {"plugin:event|listen", Grant::Window, {}, Runs::AtOnce, [](const CommandArgs&) { return nothing(); }},
      {"plugin:event|unlisten", Grant::Window, {}, Runs::AtOnce, [](const CommandArgs&) { return nothing(); }},
      {"plugin:window|title", Grant::Window, {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) { return window_state_field(app, [](const auto& state) { return nlohmann::json(state.title); }); }},
      {"plugin:window|inner_size", Grant::Window, {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) { return window_state_field(app, [](const auto& state) {
         return nlohmann::json{{"width", state.inner_width}, {"height", state.inner_height}};
       }); }},
      {"plugin:window|is_maximized", Grant::Window, {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) { return window_state_field(app, [](const auto& state) { return nlohmann::json(state.maximized); }); }},
      {"plugin:window|is_focused", Grant::Window, {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) { return window_state_field(app, [](const auto& state) { return nlohmann::json(state.focused); }); }},
      {"plugin:window|toggle_maximize", Grant::Window, {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) { return toggle_maximize(app); }},
      {"plugin:deep-link|get_current", Grant::Window, {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) -> CommandResult {
         auto links = app.deep_links().current();
         return links.empty() ? nlohmann::json() : nlohmann::json(links);
       }},
      {"plugin:process|exit", Grant::Window, {optional("code")}, Runs::AtOnce, exit_program},
      {"plugin:process|restart", Grant::Window, {}, Runs::AtOnce,
       [](const AppHandle& app, const CommandArgs&) {
         app.run_on_main([app] { app.host().restart(); });
         return nothing();
       }},
      {"plugin:opener|open_url", Grant::WindowUrl, {text("url")}, Runs::AtOnce, open_url},
      {"plugin:updater|check", Grant::Window, {optional("channel")}, Runs::Waiting, updater_check},
      {"plugin:updater|download", Grant::Window, {optional("channel")}, Runs::Waiting, updater_download},
      {"plugin:updater|install", Grant::Window, {optional("channel")}, Runs::Waiting, updater_install},
      {"plugin:updater|download_and_install", Grant::Window, {optional("channel")}, Runs::Waiting,
       updater_download_and_install},
  };
  return table;
}

}  // namespace nymra
