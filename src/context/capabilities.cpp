#include "context/capabilities.hpp"

#include "base/url.hpp"

namespace nymra {

const CommandGrant* CapabilityGrants::find(std::string_view command) const {
  for (const auto& grant : commands) {
    if (grant.command == command) return &grant;
  }
  return nullptr;
}

CapabilityGrants main_window_grants(const std::string& web_base_url) {
  CapabilityGrants grants;
  grants.window_label = "main";
  for (const char* command : {
           // application information and events
           "plugin:app|version", "plugin:app|name", "plugin:app|identifier",
           "plugin:event|listen", "plugin:event|unlisten",
           // read-only window queries and the maximize toggle; nothing that moves, resizes,
           // retitles, hides or closes a window
           "plugin:window|title", "plugin:window|inner_size", "plugin:window|is_maximized",
           "plugin:window|is_focused", "plugin:window|toggle_maximize",
           // the facilities' default sets
           "plugin:deep-link|get_current", "plugin:process|exit", "plugin:process|restart",
           "plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
           "plugin:updater|download_and_install"}) {
    grants.commands.push_back({command, {}});
  }
  grants.commands.push_back({"plugin:opener|open_url", {web_base_url + "/**"}});
  return grants;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  while (!pattern.empty() && pattern.front() != '*') {
    if (text.empty() || text.front() != pattern.front()) return false;
    pattern.remove_prefix(1);
    text.remove_prefix(1);
  }
  if (pattern.empty()) return text.empty();
  if (pattern.starts_with("**")) {
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (glob_match(pattern.substr(2), text.substr(i))) return true;
    }
    return false;
  }
  for (std::size_t i = 0; i <= text.size(); ++i) {  // "*": anything within one path segment
    if (glob_match(pattern.substr(1), text.substr(i))) return true;
    if (i < text.size() && text[i] == '/') break;
  }
  return false;
}

Status check_grant(const CapabilityGrants& grants, std::string_view command, const std::string* url) {
  const CommandGrant* grant = grants.find(command);
  if (!grant) {
    return fail(std::string(command) + " not allowed on window \"" + grants.window_label +
                "\": the command is not granted");
  }
  if (grant->url_scopes.empty()) return success();
  if (!url) return fail(std::string(command) + " not allowed: missing url");
  auto parsed = Url::parse(*url);
  if (parsed) {
    const std::string text = parsed.value().text();
    for (const auto& scope : grant->url_scopes) {
      if (glob_match(scope, text)) return success();
    }
  }
  return fail("Not allowed to open url " + *url + ": it is outside the scope of " + std::string(command));
}

}  // namespace nymra
