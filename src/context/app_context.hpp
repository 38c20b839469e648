#pragma once
// The compiled-in application context: identity, the one window, facility settings, the
// permissions of the window's page for platform commands, the window icon, the page bridge
// script and the embedded file table. Built once by build_context; read-only afterwards.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/semver.hpp"
#include "context/capabilities.hpp"
#include "context/settings.hpp"
#include "context/embedded_files.hpp"

namespace nymra {

struct PackageInfo {
  std::string name;
  std::string version;
  SemanticVersion semver;
  std::string description;
  std::string authors;
};

struct WindowDefinition {
  std::string label;
  std::string page;  // application path served from the embedded files
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focused = true;
  bool fullscreen = false, maximized = false, always_on_top = false;
  bool file_drop_enabled = false;  // page drag events reach the page
  bool devtools = true;
  bool zoom_hotkeys = false;
};

struct WindowIcon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, four bytes a pixel
};

struct AppContext {
  std::string product_name;
  std::string identifier;  // also the data folder, keyring service and single-instance name
  std::string build_name;
  PackageInfo package;
  std::string api_base_url;
  std::string web_base_url;
  std::string dlc_manifest_key;
  std::string trust_file;  // PEM trust anchors of the program's HTTPS requests; empty: the system's
  WindowDefinition window;
  nlohmann::json plugins;  // facility settings by facility name
  std::vector<std::string> deep_link_schemes;
  std::vector<std::string> bundle_icons;
  WindowIcon window_icon;
  std::string content_security_policy;  // sent with every file the window loads
  CapabilityGrants grants;
  std::string bridge_script;  // injected into every page before its own scripts
  const FileTable* files = nullptr;
};

AppContext build_context(const FileTable& files, const Settings& settings);
inline AppContext build_context(const FileTable& files) { return build_context(files, compiled_settings()); }

}  // namespace nymra
