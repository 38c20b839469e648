#pragma once
// Where a page call goes: a platform command (facility prefix "plugin:") is checked against
// the window's capability grants and answered by its facility; every other name goes to
// handle_command; a name that nothing handles is rejected with "Command {} not found".
#include "app/command_dispatcher.hpp"

namespace nymra {

inline constexpr std::string_view kPlatformPrefix = "plugin:";

void route_page_call(const CommandTable& table, const AppHandle& app, CommandCall call);

}  // namespace nymra
