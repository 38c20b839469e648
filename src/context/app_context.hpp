#pragma once
// The compiled-in application context: identity, the one window, facility settings, the
// permissions of the window's page for platform commands, the window icon, the page bridge
// script and the embedded file table. Built once by build_context; read-only afterwards.
// It holds only what the program reads.
#include <cstdint>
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
  std::string authors;
};

struct WindowDefinition {
  std::string label;
  std::string page;  // application path served from the embedded files
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool resizable = true;
  bool decorations = true;
  bool focused = true;  // presented when it opens
  bool devtools = true;
};

// Where the updater looks for updates and the key that signs them.
struct UpdaterSettings {
  std::string endpoint;  // the update manifest's URL
  std::string pubkey;    // base64 of a Minisign public-key file; empty: updates are off
};

struct WindowIcon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, four bytes a pixel
};

struct AppContext {
  std::string product_name;
  std::string identifier;  // kAppIdentifier: data folder, keyring service, single-instance name
  PackageInfo package;
  std::string api_base_url;
  std::string web_base_url;
  std::string dlc_manifest_key;
  std::string trust_file;  // PEM trust anchors of the program's HTTPS requests; empty: the system's
  NetworkLimits network;   // time-outs and how many network calls run at once
  WindowDefinition window;
  UpdaterSettings updater;
  std::vector<std::string> deep_link_schemes;
  WindowIcon window_icon;
  std::string content_security_policy;  // sent with every file the window loads
  WindowGrants grants;  // what the window's page may reach beyond the command table's rows
  std::string bridge_script;  // injected into every page before its own scripts
  const FileTable* files = nullptr;
};

AppContext build_context(const FileTable& files, const Settings& settings);
inline AppContext build_context(const FileTable& files) { return build_context(files, compiled_settings()); }

}  // namespace nymra
