#!/usr/bin/env bash
# Installs every system and npm package that building, running and testing Nymra needs.
# Safe to run again: apt-get only installs what is missing, npm ci follows the lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config
  libssl-dev libsodium-dev libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev
  libsecret-1-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libgtest-dev googletest
  gnome-keyring dbus dbus-x11 libsecret-tools
  minisign
  xvfb xauth xdotool
  chromium fonts-noto-color-emoji fonts-dejavu-core
  nodejs npm
)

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
