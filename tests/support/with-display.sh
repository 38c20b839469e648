#!/usr/bin/env bash
# Runs a command with a private keyring (with-keyring.sh) under a virtual X display.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$here/with-keyring.sh" "$@"
