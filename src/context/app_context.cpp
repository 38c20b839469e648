#include "context/app_context.hpp"

#include <cstdio>

#include "context/bridge_script.hpp"
#include "context/window_icon.hpp"

#ifndef NYMRA_VERSION
#define NYMRA_VERSION "0.3.0"
#endif

namespace nymra {
namespace {

SemanticVersion parse_version(const std::string& text) {
  SemanticVersion v;
  std::sscanf(text.c_str(), "%d.%d.%d", &v.major, &v.minor, &v.patch);
  return v;
}

}  // namespace

AppContext build_context(const FileTable& files) {
  AppContext c;
  c.product_name = "Nymra";
  c.identifier = "nymra-desktop";
  c.build_name = "nymra";
  c.package = {"Nymra", NYMRA_VERSION, parse_version(NYMRA_VERSION),
               "Nymra — D&D 5e character sheet (Linux desktop shell)", NYMRA_AUTHORS};
  c.api_base_url = NYMRA_API_BASE_URL;
  c.web_base_url = NYMRA_WEB_BASE_URL;
  c.dlc_manifest_key = NYMRA_DLC_MANIFEST_KEY;

  WindowDefinition& w = c.window;
  w.label = "main";
  w.page = "/play.html";
  w.title = "Nymra";
  w.width = 1280;
  w.height = 800;
  w.min_width = 1024;
  w.min_height = 700;
  w.file_drop_enabled = false;
  w.devtools = true;
  w.zoom_hotkeys = false;

  c.deep_link_schemes = {"nymra"};
  c.plugins = {
      {"deep-link", {{"desktop", {{"schemes", c.deep_link_schemes}}}}},
      {"updater",
       {{"endpoints", {c.api_base_url + "/api/update/manifest.json"}}, {"pubkey", NYMRA_UPDATE_PUBKEY}}},
  };
  c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};
  c.window_icon = make_window_icon();
  c.content_security_policy.clear();
  c.grants = main_window_grants(c.web_base_url);
  c.bridge_script = std::string(page_bridge_script());
  c.files = &files;
  return c;
}

}  // namespace nymra
