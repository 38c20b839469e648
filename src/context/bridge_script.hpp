#pragma once
#include <string_view>

namespace nymra {

// The script injected into every page of the window before the page's own scripts: the
// global bridge object window.__NYMRA__ and the page-side bridges of the platform facilities.
// Its source is src/context/bridge.js, embedded at build time (cmake/generated_bridge.cmake).
std::string_view page_bridge_script();

// Name of the script message handler through which the bridge reaches the program.
inline constexpr const char* kBridgeHandlerName = "nymra";

}  // namespace nymra
