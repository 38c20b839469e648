#include "app/updater_calls.hpp"

#include <algorithm>

namespace nymra {
namespace {

// The progress channel the page named: only our own prefix and a number, so that a page
// cannot raise other events (a deep link, a sign-in) through it. None: no progress events.
Result<std::string> progress_channel(const CommandArgs& args) {
  if (!args.has("channel") || args.json("channel").is_null()) return std::string();
  const nlohmann::json& value = args.json("channel");
  if (!value.is_string()) return fail("invalid args `channel` for command `" + args.command() + "`: expected a string");
  const std::string& channel = value.get_ref<const std::string&>();
  const std::string_view number = std::string_view(channel).substr(std::min(channel.size(), kUpdaterProgressPrefix.size()));
  if (!channel.starts_with(kUpdaterProgressPrefix) || number.empty() || number.size() > 12 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return fail("invalid args `channel` for command `" + args.command() + "`: not a progress channel");
  }
  return channel;
}

CommandResult done(const Status& status) {
  if (!status) return fail(status.error());
  return nlohmann::json();
}

}  // namespace

CommandResult updater_command(const AppHandle& app, const CommandArgs& args) {
  const std::string channel = TRY(progress_channel(args));
  Updater& updater = app.updater();
  UpdateProgress progress;
  if (!channel.empty()) {
    progress = [app, channel](const nlohmann::json& event) {
      app.run_on_main([app, channel, event] { app.host().emit_to_page(channel, event); });
    };
  }
  const std::string& name = args.command();
  const std::string command = name.substr(std::min(name.size(), kUpdaterPrefix.size()));
  if (command == "check") {
    auto offer = TRY(updater.check());
    return offer ? offer->to_json() : nlohmann::json();
  }
  if (command == "download") return done(updater.download(progress));
  if (command == "install") return done(updater.install());
  if (command == "download_and_install") return done(updater.download_and_install(progress));
  return fail(command_not_found(name));
}

}  // namespace nymra
