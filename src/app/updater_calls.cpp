#include "app/updater_calls.hpp"

#include <algorithm>
#include <memory>

namespace nymra {
namespace {

// The progress channel the page named: only our own prefix and a number, so that a page
// cannot raise other events (a deep link, a sign-in) through it. None: no progress events.
Result<std::string> progress_channel(const CommandCall& call) {
  if (!call.args || !call.args->is_object()) return std::string();
  auto it = call.args->find("channel");
  if (it == call.args->end() || it->is_null()) return std::string();
  if (!it->is_string()) return fail("invalid args `channel` for command `" + call.name + "`: expected a string");
  const std::string& channel = it->get_ref<const std::string&>();
  const std::string_view number = std::string_view(channel).substr(std::min(channel.size(), kUpdaterProgressPrefix.size()));
  if (!channel.starts_with(kUpdaterProgressPrefix) || number.empty() || number.size() > 12 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return fail("invalid args `channel` for command `" + call.name + "`: not a progress channel");
  }
  return channel;
}

CommandResult updater_command(const AppHandle& app, const std::string& name, const std::string& channel) {
  Updater& updater = app.updater();
  UpdateProgress progress;
  if (!channel.empty()) {
    progress = [app, channel](const nlohmann::json& event) {
      app.run_on_main([app, channel, event] { app.host().emit_to_page(channel, event); });
    };
  }
  const std::string command = name.substr(kUpdaterPrefix.size());
  auto done = [](const Status& status) -> CommandResult {
    if (!status) return fail(status.error());
    return nlohmann::json();
  };
  if (command == "check") {
    auto offer = updater.check();
    if (!offer) return fail(offer.error());
    return offer.value() ? offer.value()->to_json() : nlohmann::json();
  }
  if (command == "download") return done(updater.download(progress));
  if (command == "install") return done(updater.install());
  if (command == "download_and_install") return done(updater.download_and_install(progress));
  return fail("Command " + name + " not found");
}

}  // namespace

void run_updater_call(const AppHandle& app, CommandCall call) {
  auto channel = progress_channel(call);
  if (!channel) {
    call.respond(fail(channel.error()));
    return;
  }
  auto owned = std::make_shared<CommandCall>(std::move(call));
  app.waiting_tasks().spawn([app, owned, channel = channel.value()] {
    auto result = std::make_shared<CommandResult>(updater_command(app, owned->name, channel));
    app.run_on_main([owned, result] { owned->respond(std::move(*result)); });
  });
}

}  // namespace nymra
