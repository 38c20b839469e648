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

# Key (64 hexadecimal digits) that seals the built-in reference data (cmake/generated_srd.cmake).
set(NYMRA_SRD_KEY "c4eef82612342a01c2974f90cd6a816e87bd1e7961fff29a0e1a9a9d4365a304" CACHE STRING "AES-256 key, as 64 hex digits, that seals the built-in reference data")
