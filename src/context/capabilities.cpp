/*
 * Decides which addresses a URL-scoped command may open, and words the refusals.
 * main_window_grants turns the web address into a glob, and check_url_scope parses the requested
 * URL and tries its text against each such glob with glob_match.
 */
#include "context/capabilities.hpp"

#include "base/url.hpp"

namespace nymra {

WindowGrants main_window_grants(const std::string& web_base_url) { return {"main", {web_base_url + "/**"}}; }

Error not_granted(const WindowGrants& grants, std::string_view command) {
  return fail(std::string(command) + " not allowed on window \"" + grants.window_label + "\": the command is not granted");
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

Status check_url_scope(const WindowGrants& grants, std::string_view command, const std::string* url) {
  if (!url) return fail(std::string(command) + " not allowed: missing url");
  auto parsed = Url::parse(*url);
  if (parsed) {
    // Scopes are compared with the parser's text, not the caller's spelling; a URL that does not
    // parse falls through to the refusal.
    const std::string text = parsed.value().text();
    for (const auto& scope : grants.url_scopes) {
      if (glob_match(scope, text)) return success();
    }
  }
  return fail("Not allowed to open url " + *url + ": it is outside the scope of " + std::string(command));
}

}  // namespace nymra
