#!/usr/bin/env bash
# Runs a command with a private keyring (with-keyring.sh) under a virtual X display of its own.
# Xvfb picks a free display number itself (-displayfd), so tests that run side by side never
# race for the same display the way `xvfb-run -a` can. The display and its scratch folder go
# when the command ends or the run is told to end (run_child.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/run_child.sh"
scratch=$(mktemp -d /tmp/nymra-display.XXXXXX)
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
if ! read -r -t 120 display_number <"$scratch/display"; then
  echo "with-display: Xvfb did not start" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display_number"
run_child "$here/with-keyring.sh" "$@"
