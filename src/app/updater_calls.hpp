#pragma once
// The bodies of the updater's page commands ("plugin:updater|check", "|download", "|install",
// "|download_and_install"; their rows are in command_table.cpp). They run on threads of their
// own (Runs::Waiting), so neither the main loop nor the task pool waits on the network. A
// download's progress goes to the page as events on the channel the page-side bridge names
// ("updater://progress/<n>", the optional argument "channel"), to the page alone; every
// command refuses a channel of another form.
#include "app/command_dispatcher.hpp"

namespace nymra {

inline constexpr std::string_view kUpdaterProgressPrefix = "updater://progress/";

// The offer of a newer version, or null.
CommandResult updater_check(const AppHandle& app, const CommandArgs& args);
// Downloads the offer of the last check.
CommandResult updater_download(const AppHandle& app, const CommandArgs& args);
// Installs the download of the last check's offer.
CommandResult updater_install(const AppHandle& app, const CommandArgs& args);
CommandResult updater_download_and_install(const AppHandle& app, const CommandArgs& args);

}  // namespace nymra
