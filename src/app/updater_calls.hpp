#pragma once
// The updater's page commands ("plugin:updater|check", "|download", "|install",
// "|download_and_install"): each runs on a thread of its own (a waiting task), so neither
// the main loop nor the task pool waits on the network, and answers through the main loop. A download's progress goes to the page as events on the
// channel the page-side bridge names ("updater://progress/<n>"), to the page alone.
#include "app/command_dispatcher.hpp"

namespace nymra {

inline constexpr std::string_view kUpdaterPrefix = "plugin:updater|";
inline constexpr std::string_view kUpdaterProgressPrefix = "updater://progress/";

// `call` has passed the window's grants.
void run_updater_call(const AppHandle& app, CommandCall call);

}  // namespace nymra
