#!/usr/bin/env bash
# Installs what building and running need (not the test tools), builds, and starts the
# desktop program. It needs a Secret Service (such as gnome-keyring) in the user's session.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
bash scripts/build.sh
exec "${BUILD_DIR:-build}/nymra" "$@"
