#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR=$BUILD_DIR bash scripts/build.sh
# The node benchmarks start the programs of the same build.
build=$(cd "$BUILD_DIR" && pwd)
export NYMRA_BINARY_DIR="$build" NYMRA_BIN="$build/nymra" NYMRA_TEST_PROGRAM="$build/tests/nymra_test_program" \
  CLOSE_WINDOW_BIN="$build/tests/close_window"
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
