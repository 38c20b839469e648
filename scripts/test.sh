#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: native (GoogleTest through CTest,
# including the keyring and desktop tests), front-end (node) and browser (chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}

status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j"$(nproc)" || status=1
if compgen -G "tests/frontend/*.test.*js" >/dev/null; then
  node --test tests/frontend/ || status=1
fi
if compgen -G "tests/browser/*.test.*js" >/dev/null; then
  # Each file drives chromium of its own: half the cores, at least two files at a time.
  browser_jobs=$(( $(nproc) / 2 > 2 ? $(nproc) / 2 : 2 ))
  # Every wait inside a test has its own bound (tests/support/browser.mjs, PAGE_WAIT_MS); this
  # one only ends a file that hangs elsewhere, so a stuck run fails instead of stalling. A file
  # takes a few minutes on a loaded machine: the bound is far from that.
  node --test --test-concurrency="$browser_jobs" --test-timeout=1800000 tests/browser/ || status=1
fi
exit $status
