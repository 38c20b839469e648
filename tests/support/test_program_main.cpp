// The desktop program for tests that talk to the loopback stand-in of the web service: the
// same libraries as `nymra`, but its addresses, keys and trust anchors come from the
// environment. It is never installed; the program users run takes them from the build only.
//
//   NYMRA_TEST_API_BASE_URL, NYMRA_TEST_WEB_BASE_URL   the stand-in's addresses
//   NYMRA_TEST_UPDATE_PUBKEY, NYMRA_TEST_DLC_MANIFEST_KEY   the test keys
//   NYMRA_TEST_TRUST_FILE   the test CA (PEM) that the program's HTTPS requests trust
#include <cstdlib>

#include "app/run.hpp"

namespace {

void take(const char* name, std::string& value) {
  if (const char* text = std::getenv(name)) value = text;
}

}  // namespace

int main(int argc, char** argv) {
  nymra::Settings settings = nymra::compiled_settings();
  take("NYMRA_TEST_API_BASE_URL", settings.api_base_url);
  take("NYMRA_TEST_WEB_BASE_URL", settings.web_base_url);
  take("NYMRA_TEST_UPDATE_PUBKEY", settings.update_pubkey);
  take("NYMRA_TEST_DLC_MANIFEST_KEY", settings.dlc_manifest_key);
  take("NYMRA_TEST_TRUST_FILE", settings.trust_file);
  return nymra::run(argc, argv, settings);
}
