/*
 * Fills the program's single context from two sources: constants written here and the Settings a
 * caller passes in. build_context copies the base URLs first, because the updater's manifest
 * address and the page's URL scope are then derived from those copies. The version text is parsed
 * on the way, so a context exists only when that parse succeeded.
 */
#include "context/app_context.hpp"

#include <stdexcept>

#include "context/bridge_script.hpp"
#include "context/content_policy.hpp"
#include "context/window_icon.hpp"
#include "base/app_identifier.hpp"

#ifndef NYMRA_VERSION
#error "NYMRA_VERSION is the project's version, set by the build (cmake/settings.cmake)"
#endif

namespace nymra {
namespace {

// Throws instead of returning a Result, so a malformed version ends build_context before any
// context is handed out.
SemanticVersion parse_version(const std::string& text) {
  auto version = parse_semver(text);
  if (!version) throw std::runtime_error("the program's version \"" + text + "\" is not a semantic version");
  return *version;
}

}  // namespace

AppContext build_context(const FileTable& files, const Settings& settings) {
  AppContext c;
  c.product_name = "Nymra";
  c.identifier = kAppIdentifier;
  c.package = {"Nymra", NYMRA_VERSION, parse_version(NYMRA_VERSION), settings.authors};
  c.api_base_url = settings.api_base_url;
  c.web_base_url = settings.web_base_url;
  c.dlc_manifest_key = settings.dlc_manifest_key;
  c.trust_file = settings.trust_file;
  c.network = settings.network;

  WindowDefinition& w = c.window;
  w.label = "main";
  w.page = "/play.html";
  w.title = "Nymra";
  w.width = 1280;
  w.height = 800;
  w.min_width = 1024;
  w.min_height = 700;
  w.devtools = true;

  c.updater = {c.api_base_url + "/api/update/manifest.json", settings.update_pubkey};
  c.deep_link_schemes = {"nymra"};
  c.window_icon = make_window_icon();
  c.content_security_policy = std::string(window_content_policy());
  c.grants = main_window_grants(c.web_base_url);
  c.bridge_script = std::string(page_bridge_script());
  // Only the address is kept: the table must outlive the context and its copies.
  c.files = &files;
  return c;
}

}  // namespace nymra
