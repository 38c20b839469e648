#!/usr/bin/env bash
# Builds the program and its tests under AddressSanitizer + UndefinedBehaviorSanitizer (a
# Debug build, so the debug assertions run too) into build-asan/ (BUILD_DIR overrides) and
# runs the CTest entries that the first argument picks (a -R pattern; all when none), e.g.
# `scripts/sanitize.sh desktop_shell`. Not part of `make test`: a sanitized build is slow.
# Leak checking is off: GTK and WebKit keep what they allocate until the process ends. Every
# report goes to a file of build-asan/sanitizer-reports/; the run fails when a test fails or
# any report was written.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-4}
FLAGS="-fsanitize=address,undefined -fsanitize-recover=address -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"

REPORTS="$(pwd)/$BUILD_DIR/sanitizer-reports"
rm -rf "$REPORTS" && mkdir -p "$REPORTS"
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=0:log_path=$REPORTS/asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=0:log_path=$REPORTS/ubsan${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
status=0
ctest --test-dir "$BUILD_DIR" -j"$JOBS" --output-on-failure ${1:+-R "$1"} || status=$?
if compgen -G "$REPORTS/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  head -n 40 "$REPORTS"/* >&2
  status=1
fi
exit "$status"
