#pragma once
// The body of the updater's page commands ("plugin:updater|check", "|download", "|install",
// "|download_and_install"; their rows are in command_table.cpp). They run on threads of their
// own (Runs::Waiting), so neither the main loop nor the task pool waits on the network. A
// download's progress goes to the page as events on the channel the page-side bridge names
// ("updater://progress/<n>", the optional argument "channel"), to the page alone.
#include "app/command_dispatcher.hpp"

namespace nymra {

inline constexpr std::string_view kUpdaterPrefix = "plugin:updater|";
inline constexpr std::string_view kUpdaterProgressPrefix = "updater://progress/";

// Runs the updater command that args.command() names.
CommandResult updater_command(const AppHandle& app, const CommandArgs& args);

}  // namespace nymra
