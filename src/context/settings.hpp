#pragma once
// The values a build fixes: the service's addresses, the public keys, the authors, the
// trust anchors of the program's own HTTPS requests and the network's time-outs. The program takes them from the build
// settings (compiled_settings) and has no way to change them at run time; only the test
// program (tests/support/test_program_main.cpp, never installed) starts with others.
#include <string>

#include "platform/network_limits.hpp"

namespace nymra {

struct Settings {
  std::string api_base_url;      // scheme and host, no trailing "/"
  std::string web_base_url;      // scheme and host, no trailing "/"
  std::string update_pubkey;     // base64 of a Minisign public-key file; empty: no updates
  std::string dlc_manifest_key;  // base64 Ed25519 public key of the theme-pack manifest
  std::string authors;
  std::string trust_file;        // PEM trust anchors for HTTPS; empty: the system's store
  NetworkLimits network;         // time-outs and how many network calls run at once
};

Settings compiled_settings();

}  // namespace nymra
