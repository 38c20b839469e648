// The desktop program for tests: the same libraries as `nymra`, but its addresses, keys and
// trust anchors come from the environment, and with NYMRA_TEST_HOOKS=1 it has the window's
// test hooks and two echo commands. It is never installed; the program users run takes its
// settings from the build only and has no test hooks.
//
//   NYMRA_TEST_API_BASE_URL, NYMRA_TEST_WEB_BASE_URL   the stand-in's addresses
//   NYMRA_TEST_UPDATE_PUBKEY, NYMRA_TEST_DLC_MANIFEST_KEY   the test keys
//   NYMRA_TEST_TRUST_FILE   the test CA (PEM) that the program's HTTPS requests trust
//   NYMRA_TEST_CONNECT_TIMEOUT_MS, NYMRA_TEST_STALL_SECONDS, NYMRA_TEST_TURN_WAIT_MS   shorter
//     network time-outs (a whole number each), so that a test of a silent server ends soon
//   NYMRA_TEST_HOOKS=1   scripts from standard input, page loads and console on standard output
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "app/run.hpp"
#include "test_commands.hpp"
#include "test_hooks_gtk.hpp"

namespace {

void take(const char* name, std::string& value) {
  if (const char* text = std::getenv(name)) value = text;
}

template <class Duration>
void take(const char* name, Duration& value) {
  if (const char* text = std::getenv(name)) value = Duration(std::strtoll(text, nullptr, 10));
}

}  // namespace

int main(int argc, char** argv) {
  nymra::Settings settings = nymra::compiled_settings();
  take("NYMRA_TEST_API_BASE_URL", settings.api_base_url);
  take("NYMRA_TEST_WEB_BASE_URL", settings.web_base_url);
  take("NYMRA_TEST_UPDATE_PUBKEY", settings.update_pubkey);
  take("NYMRA_TEST_DLC_MANIFEST_KEY", settings.dlc_manifest_key);
  take("NYMRA_TEST_TRUST_FILE", settings.trust_file);
  take("NYMRA_TEST_CONNECT_TIMEOUT_MS", settings.network.transfer.connect);
  take("NYMRA_TEST_STALL_SECONDS", settings.network.transfer.stall_time);
  take("NYMRA_TEST_TURN_WAIT_MS", settings.network.turn_wait);

  const char* hooks = std::getenv("NYMRA_TEST_HOOKS");
  if (!hooks || std::string_view(hooks) != "1") return nymra::run(argc, argv, settings);
  static nymra::TestHooks window_hooks;
  const nymra::TestAdditions additions{nymra::test_commands(), &window_hooks};
  return nymra::run(argc, argv, settings, &additions);
}
