#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
for b in "$BUILD_DIR"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  tests/support/with-keyring.sh "$b"
done
for b in bench/*.bench.mjs; do
  [ -f "$b" ] || continue
  echo "== $b"
  tests/support/with-display.sh node "$b"
done
