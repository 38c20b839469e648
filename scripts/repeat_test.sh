#!/usr/bin/env bash
# Runs one desktop test file many times, some side by side, against a build (plain or
# sanitized), each run with its own display, keyring and sanitizer report folder; prints a
# line per run and the totals. Shows that a rare fault is gone, e.g.
#   scripts/repeat_test.sh build-asan tests/desktop/shell.test.mjs 50 4
# Exits 1 when a run failed or any sanitizer report was written. Each run's output and
# reports stay in <build>/repeat-runs/<n>/.
set -uo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: $0 <build dir> <test file> [runs=50] [side by side=4]" >&2
  exit 2
fi
build=$(realpath "$1")
file=$2
runs=${3:-50}
parallel=${4:-4}
out=$build/repeat-runs
rm -rf "$out" && mkdir -p "$out"

one_run() {
  local n=$1 dir=$out/$1 start status
  mkdir -p "$dir/reports"
  start=$(date +%s)
  NYMRA_BIN=$build/nymra NYMRA_TEST_PROGRAM=$build/tests/nymra_test_program NYMRA_BINARY_DIR=$build \
    CLOSE_WINDOW_BIN=$build/tests/close_window NO_PROXY=127.0.0.1,localhost no_proxy=127.0.0.1,localhost \
    ASAN_OPTIONS="detect_leaks=0:halt_on_error=0:log_path=$dir/reports/asan" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=0:log_path=$dir/reports/ubsan" \
    timeout 1800 tests/support/with-display.sh node --test "$file" >"$dir/log" 2>&1
  status=$?
  local reports failed
  reports=$(find "$dir/reports" -type f | wc -l)
  failed=$(grep '^not ok' "$dir/log" | sed 's/ - .*//; s/not ok /#/' | tr '\n' ' ')
  echo "run $n: exit $status, ${failed:+failed ${failed}}$(( $(date +%s) - start )) s, $reports sanitizer reports"
}
export -f one_run
export build file out

seq 1 "$runs" | xargs -P "$parallel" -I{} bash -c 'one_run {}' | tee "$out/summary.txt"
passed=$(grep -c 'exit 0, [0-9]* s, 0 sanitizer' "$out/summary.txt")
echo "$passed of $runs runs passed with no sanitizer report"
[ "$passed" -eq "$runs" ]
