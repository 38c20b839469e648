#pragma once
// Where a page call goes: every name is looked up in the command table (the program's own
// commands and the granted platform commands "plugin:facility|command"); a name that no row
// has is rejected: a platform command as not granted to the window, any other name with
// "Command {} not found".
#include "app/command_dispatcher.hpp"

namespace nymra {

inline constexpr std::string_view kPlatformPrefix = "plugin:";

void route_page_call(const CommandTable& table, const AppHandle& app, CommandCall call);

}  // namespace nymra
