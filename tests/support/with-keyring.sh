#!/usr/bin/env bash
# Runs a command against a real, private Secret Service: a throwaway home and data folder,
# a private D-Bus session, and gnome-keyring-daemon unlocked with a throwaway password.
# NYMRA_KEYRING_SANDBOX names a folder to use (and keep) instead, so that a later run finds
# the keyring files of an earlier one; with NYMRA_KEYRING_LOCKED=1 the daemon starts without
# unlocking them, as at a session start where the keyring stays locked.
# The throwaway folder goes when the command ends, or when the run is told to end (TERM, INT,
# HUP). A run killed outright (ctest's time-out sends SIGKILL) cannot clean up: its folder is
# removed by the next run, which finds the folder's lock free.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/run_child.sh"

# The folders of runs that have ended: nothing holds their lock any more.
remove_abandoned_sandboxes() {
  local lock
  for lock in /tmp/nymra-keyring.*/.lock; do
    [ -f "$lock" ] && flock -n "$lock" true 2>/dev/null && rm -rf "$(dirname "$lock")" || true
  done
}

# The session's own services (the keyring daemon, the accessibility bus) end a moment after
# the command and may still make or drop their sockets in the folder while it goes: removing
# it is tried again for a while. It never changes the run's status; a folder still in use
# after that is the next run's to remove.
remove_sandbox() {
  local attempt
  for attempt in $(seq 150); do
    rm -rf "$sandbox" 2>/dev/null && return 0
    sleep 0.2
  done
  echo "with-keyring: $sandbox is still in use; a later run removes it" >&2
}

if [ -n "${NYMRA_KEYRING_SANDBOX:-}" ]; then
  sandbox=$NYMRA_KEYRING_SANDBOX
else
  remove_abandoned_sandboxes
  sandbox=$(mktemp -d /tmp/nymra-keyring.XXXXXX)
  trap remove_sandbox EXIT
  # Held by this run and every process it starts (they inherit the descriptor). Taken under
  # another name first, so that no other run finds the lock free before it is held.
  exec 9>"$sandbox/.lock-taking"
  flock 9
  mv "$sandbox/.lock-taking" "$sandbox/.lock"
fi
export HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/data" XDG_CONFIG_HOME="$sandbox/config"
export XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The keyring daemon runs in the foreground as a child of the session's shell, in the
# command's process group: it is told to end once the command has ended (and awaited), and a
# run told to end ends it with the group. Started with --start it would leave the session
# (a daemon of its own, parent 1) and live on after it. The command starts once the daemon
# owns the Secret Service's name on the session bus; before that a client would have D-Bus
# start a second daemon.
run_child dbus-run-session -- sh -c '
  if [ "${NYMRA_KEYRING_LOCKED:-}" = 1 ]; then
    gnome-keyring-daemon --foreground --components=secrets </dev/null >/dev/null &
  else
    printf "throwaway-test-password" >"$XDG_RUNTIME_DIR/.keyring-password"
    gnome-keyring-daemon --foreground --unlock --components=secrets <"$XDG_RUNTIME_DIR/.keyring-password" >/dev/null &
  fi
  daemon=$!
  end_daemon() { kill "$daemon" 2>/dev/null; wait "$daemon" 2>/dev/null; }
  if ! gdbus wait --session --timeout 120 org.freedesktop.secrets; then
    echo "with-keyring: the keyring daemon did not come up" >&2
    end_daemon
    exit 1
  fi
  rm -f "$XDG_RUNTIME_DIR/.keyring-password"
  status=0
  "$@" || status=$?
  end_daemon
  exit "$status"' sh "$@"
