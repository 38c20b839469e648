#!/usr/bin/env bash
# Runs a command against a real, private Secret Service: a throwaway home and data folder,
# a private D-Bus session, and gnome-keyring-daemon unlocked with a throwaway password.
# NYMRA_KEYRING_SANDBOX names a folder to use (and keep) instead, so that a later run finds
# the keyring files of an earlier one; with NYMRA_KEYRING_LOCKED=1 the daemon starts without
# unlocking them, as at a session start where the keyring stays locked.
set -euo pipefail
if [ -n "${NYMRA_KEYRING_SANDBOX:-}" ]; then
  sandbox=$NYMRA_KEYRING_SANDBOX
else
  sandbox=$(mktemp -d /tmp/nymra-keyring.XXXXXX)
  trap 'rm -rf "$sandbox"' EXIT
fi
export HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/data" XDG_CONFIG_HOME="$sandbox/config"
export XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
  if [ "${NYMRA_KEYRING_LOCKED:-}" = 1 ]; then
    gnome-keyring-daemon --start --components=secrets >/dev/null
  else
    printf "throwaway-test-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  fi
  exec "$@"' sh "$@"
