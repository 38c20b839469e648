#pragma once
// The program's own origin in its window: the front end is served under
// nymra-app://app.localhost, and only pages of that origin may call the page bridge.
#include <string>
#include <string_view>

namespace nymra {

inline constexpr const char* kAppScheme = "nymra-app";
inline constexpr const char* kAppHost = "app.localhost";

inline std::string app_origin() { return std::string(kAppScheme) + "://" + kAppHost; }

// True for an address of a page of the program's own origin.
inline bool is_app_page(const char* uri) {
  return uri && std::string_view(uri).starts_with(app_origin() + "/");
}

}  // namespace nymra
