/*
 * Gathers the build's values into a Settings; each macro the build leaves undefined gets the
 * default given here.
 */
#include "context/settings.hpp"

#ifndef NYMRA_API_BASE_URL
#define NYMRA_API_BASE_URL "https://api.nymra.app"
#endif
#ifndef NYMRA_WEB_BASE_URL
#define NYMRA_WEB_BASE_URL "https://nymra.app"
#endif
#ifndef NYMRA_UPDATE_PUBKEY
#define NYMRA_UPDATE_PUBKEY ""
#endif
#ifndef NYMRA_DLC_MANIFEST_KEY
#define NYMRA_DLC_MANIFEST_KEY ""
#endif
#ifndef NYMRA_AUTHORS
#define NYMRA_AUTHORS "Nymra team"
#endif

namespace nymra {

Settings compiled_settings() {
  // Filled by position, in the order of the struct's members: most are strings, so two swapped
  // values would still compile.
  return Settings{NYMRA_API_BASE_URL, NYMRA_WEB_BASE_URL, NYMRA_UPDATE_PUBKEY, NYMRA_DLC_MANIFEST_KEY, NYMRA_AUTHORS,
                  "", NetworkLimits{}};
}

}  // namespace nymra
