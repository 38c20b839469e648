# Compiled-in configuration. There is no configuration file: each value is a build setting.
set(NYMRA_API_BASE_URL "https://api.nymra.app" CACHE STRING "Base URL of the web service's API")
set(NYMRA_WEB_BASE_URL "https://nymra.app" CACHE STRING "Base URL of the web application")
set(NYMRA_UPDATE_PUBKEY "" CACHE STRING "Minisign public key (base64 of the key file) that signs installers")
set(NYMRA_DLC_MANIFEST_KEY "" CACHE STRING "Ed25519 public key (base64) that signs the theme-pack manifest")
set(NYMRA_AUTHORS "Nymra team" CACHE STRING "Package authors")

set(NYMRA_SETTING_DEFINITIONS
  NYMRA_API_BASE_URL="${NYMRA_API_BASE_URL}"
  NYMRA_WEB_BASE_URL="${NYMRA_WEB_BASE_URL}"
  NYMRA_UPDATE_PUBKEY="${NYMRA_UPDATE_PUBKEY}"
  NYMRA_DLC_MANIFEST_KEY="${NYMRA_DLC_MANIFEST_KEY}"
  NYMRA_AUTHORS="${NYMRA_AUTHORS}"
  NYMRA_VERSION="${PROJECT_VERSION}")
