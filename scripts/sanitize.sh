#!/usr/bin/env bash
# Builds the program and its tests under AddressSanitizer + UndefinedBehaviorSanitizer (a
# Debug build, so the debug assertions run too) into build-asan/ (BUILD_DIR overrides) and
# runs the CTest entries that the first argument picks (a -R pattern; all when none), e.g.
# `scripts/sanitize.sh desktop_shell`. Not part of `make test`: a sanitized build is slow.
# The flags, options and the count of reports are scripts/sanitizer_reports.sh's. Every
# report goes to a file of build-asan/sanitizer-reports/; the run fails when a test fails or
# there is any report, in those files or in the tests' output.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer_reports.sh
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-4}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$SANITIZER_COMPILE_FLAGS" -DCMAKE_CXX_FLAGS="$SANITIZER_COMPILE_FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$SANITIZER_LINK_FLAGS" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"

REPORTS="$(pwd)/$BUILD_DIR/sanitizer-reports"
rm -rf "$REPORTS" && mkdir -p "$REPORTS"
sanitizer_options "$REPORTS"
status=0
ctest --test-dir "$BUILD_DIR" -j"$JOBS" --output-on-failure ${1:+-R "$1"} || status=$?
# CTest keeps the whole output of every test of the run, passed ones too, in LastTest.log.
read -r asan ubsan <<<"$(sanitizer_report_counts "$REPORTS" "$BUILD_DIR/Testing/Temporary/LastTest.log")"
echo "$asan ASan reports, $ubsan UBSan reports"
if [ "$asan" -gt 0 ] || [ "$ubsan" -gt 0 ]; then
  grep -a -n -A 30 -E 'ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer)|runtime error:' -r "$REPORTS" \
    "$BUILD_DIR/Testing/Temporary/LastTest.log" | head -n 200 >&2
  status=1
fi
exit "$status"
