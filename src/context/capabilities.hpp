#pragma once
// What the window's page may reach beyond its rows of the command table: the rows with a
// grant are the window's platform commands (app/command_table.cpp), any other platform
// command ("plugin:facility|command") is not granted; a URL-scoped row opens only addresses
// inside the window's URL scopes.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace nymra {

struct WindowGrants {
  std::string window_label;             // named in refusals
  std::vector<std::string> url_scopes;  // glob patterns for a "url" argument
};

// The grants of the window "main": URL opening scoped to the web application.
WindowGrants main_window_grants(const std::string& web_base_url);

// The refusal of a platform command that the window is not granted.
Error not_granted(const WindowGrants& grants, std::string_view command);

// Whether a URL-scoped command may open this "url" argument; the error says why not.
Status check_url_scope(const WindowGrants& grants, std::string_view command, const std::string* url);

// Glob match where "**" matches anything and "*" anything but "/".
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace nymra
