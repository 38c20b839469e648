#!/usr/bin/env bash
# Installs the system and npm packages Nymra needs. `install-deps.sh run` installs what
# building and running the program need; `install-deps.sh test` (the default) adds what the
# tests need: GoogleTest, a private keyring session, a virtual display, chromium, minisign.
# Safe to run again: apt-get only installs what is missing, npm ci follows the lock file.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-test}
case "$mode" in run|test) ;; *) echo "usage: install-deps.sh [run|test]" >&2; exit 2 ;; esac

# Building and running (node and npm fetch the dice kit that the build embeds; the per-user
# install of the README registers the desktop entry with update-desktop-database and xdg-mime).
APT_PACKAGES=(
  build-essential cmake pkg-config
  libssl-dev libsodium-dev libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev zlib1g-dev
  libsecret-1-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  fonts-noto-color-emoji fonts-dejavu-core
  desktop-file-utils xdg-utils
  nodejs npm
)
if [ "$mode" = test ]; then
  APT_PACKAGES+=(
    libgtest-dev googletest
    gnome-keyring dbus dbus-x11 libsecret-tools libglib2.0-bin
    minisign
    xvfb xauth xdotool
    chromium
  )
fi

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from outside apt on some machines: skip them when present.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -f package-lock.json ]; then npm ci --ignore-scripts --no-audit --no-fund; else npm install --ignore-scripts --no-audit --no-fund; fi
