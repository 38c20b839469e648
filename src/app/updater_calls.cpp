#include "app/updater_calls.hpp"

#include <algorithm>

#include "commands/update_progress.hpp"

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

// The page's progress sink for the channel it named (pieces added up); none without a channel.
Result<UpdateProgress> page_progress(const AppHandle& app, const CommandArgs& args) {
  const std::string channel = TRY(progress_channel(args));
  if (channel.empty()) return UpdateProgress();
  return coalesced_progress([app, channel](const nlohmann::json& event) {
    app.run_on_main([app, channel, event] { app.host().emit_to_page(channel, event); });
  });
}

}  // namespace

CommandResult updater_check(const AppHandle& app, const CommandArgs& args) {
  TRY(progress_channel(args));  // a check has no progress, but its channel is checked like the others'
  auto offer = TRY(app.updater().check());
  return offer ? offer->to_json() : nlohmann::json();
}

CommandResult updater_download(const AppHandle& app, const CommandArgs& args) {
  const UpdateProgress progress = TRY(page_progress(app, args));
  TRY(app.updater().download(progress));
  return nlohmann::json();
}

CommandResult updater_install(const AppHandle& app, const CommandArgs& args) {
  TRY(progress_channel(args));
  TRY(app.updater().install());
  return nlohmann::json();
}

CommandResult updater_download_and_install(const AppHandle& app, const CommandArgs& args) {
  const UpdateProgress progress = TRY(page_progress(app, args));
  TRY(app.updater().download_and_install(progress));
  return nlohmann::json();
}

}  // namespace nymra
