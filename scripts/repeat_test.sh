#!/usr/bin/env bash
# Runs one desktop test file many times, some side by side, against a build (plain or
# sanitized by scripts/sanitize.sh), each run with its own display, keyring and sanitizer
# report folder; prints a line per run and the totals. Shows that a rare fault is gone, e.g.
#   scripts/repeat_test.sh build-asan tests/desktop/shell.test.mjs 50 4
# A run's ASan and UBSan reports are counted in its report folder and in its output
# (scripts/sanitizer_reports.sh). Exits 1 when a run failed or there was any report. Each
# run's output and reports stay in <build>/repeat-runs/<file's name>/<n>/, so that the runs of
# different files can go side by side.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer_reports.sh
if [ $# -lt 2 ]; then
  echo "usage: $0 <build dir> <test file> [runs=50] [side by side=4]" >&2
  exit 2
fi
build=$(realpath "$1")
file=$2
runs=${3:-50}
parallel=${4:-4}
if ! sanitizer_static_runtime "$build/tests/nymra_test_program"; then
  echo "$build loads a shared sanitizer runtime, whose UBSan reports miss their files: build it with scripts/sanitize.sh" >&2
  exit 2
fi
out=$build/repeat-runs/$(basename "$file" .test.mjs)
rm -rf "$out" && mkdir -p "$out"

one_run() {
  local n=$1 dir=$out/$1 start status asan ubsan failed
  mkdir -p "$dir/reports"
  start=$(date +%s)
  sanitizer_options "$dir/reports"
  NYMRA_BIN=$build/nymra NYMRA_TEST_PROGRAM=$build/tests/nymra_test_program NYMRA_BINARY_DIR=$build \
    CLOSE_WINDOW_BIN=$build/tests/close_window NO_PROXY=127.0.0.1,localhost no_proxy=127.0.0.1,localhost \
    timeout 1800 tests/support/with-display.sh node --test "$file" >"$dir/log" 2>&1
  status=$?
  read -r asan ubsan <<<"$(sanitizer_report_counts "$dir/reports" "$dir/log")"
  failed=$(grep '^not ok' "$dir/log" | sed 's/ - .*//; s/not ok /#/' | tr '\n' ' ')
  echo "run $n: exit $status, ${failed:+failed ${failed}}$(( $(date +%s) - start )) s, $asan ASan reports, $ubsan UBSan reports"
}
export -f one_run sanitizer_options sanitizer_report_counts
export build file out

seq 1 "$runs" | xargs -P "$parallel" -I{} bash -c 'one_run {}' | tee "$out/summary.txt"
passed=$(grep -c 'exit 0, [0-9]* s, 0 ASan reports, 0 UBSan reports' "$out/summary.txt")
read -r asan ubsan <<<"$(sanitizer_report_counts "$out")"
echo "$passed of $runs runs passed with no sanitizer report; $asan ASan reports, $ubsan UBSan reports in all"
[ "$passed" -eq "$runs" ]
