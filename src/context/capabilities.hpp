#pragma once
// Which platform commands the window's page may call. A platform command carries its
// facility's prefix ("process|exit"); the program's own commands have none and need no grant.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace nymra {

struct CommandGrant {
  std::string command;                  // "facility|command"
  std::vector<std::string> url_scopes;  // glob patterns for a "url" argument; empty: unscoped
};

struct CapabilityGrants {
  std::string window_label;
  std::vector<CommandGrant> commands;

  const CommandGrant* find(std::string_view command) const;
};

// The grants of the window "main": read-only queries and the facilities' default sets, no
// command that moves, resizes, retitles, hides or closes a window; URL opening scoped to
// the web application.
CapabilityGrants main_window_grants(const std::string& web_base_url);

// Whether a platform command with this "url" argument is allowed; the error says why not.
Status check_grant(const CapabilityGrants& grants, std::string_view command, const std::string* url);

// Glob match where "**" matches anything and "*" anything but "/".
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace nymra
