#!/usr/bin/env bash
# The sanitized build's flags and run options, and the count of its reports, shared by
# scripts/sanitize.sh, scripts/repeat_test.sh and their test (tests/tools/sanitizer_reports).
#
# Sourced, it defines SANITIZER_COMPILE_FLAGS, SANITIZER_LINK_FLAGS, `sanitizer_options
# <folder>` (exports ASAN_OPTIONS and UBSAN_OPTIONS writing every report under the folder),
# `sanitizer_static_runtime <program>` and `sanitizer_report_counts <file or folder>...`.
# Run, `scripts/sanitizer_reports.sh <file or folder>...` prints the counts and exits 1 when
# there is any report.
#
# The runtimes are linked statically: gcc's shared UBSan runtime, loaded beside the shared
# ASan one, writes its reports to standard error whatever log_path says, and the windows'
# standard error is read by the tests and shown to no one. Linked into the program, both
# runtimes share one set of options and every report lands in the log_path files. Reports
# are still counted in the logs too (a report on a standard error that a log caught).

SANITIZER_COMPILE_FLAGS="-fsanitize=address,undefined -fsanitize-recover=address -fno-omit-frame-pointer"
SANITIZER_LINK_FLAGS="-fsanitize=address,undefined -static-libasan -static-libubsan"

# Leak checking is off: GTK and WebKit keep what they allocate until the process ends. Options
# already set are kept after these (and win).
sanitizer_options() {
  export ASAN_OPTIONS="detect_leaks=0:halt_on_error=0:log_path=$1/asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=0:log_path=$1/ubsan${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
}

# Succeeds when the program carries its sanitizer runtimes (a build of scripts/sanitize.sh)
# or none (a plain build); fails for one that loads a shared sanitizer runtime.
sanitizer_static_runtime() {
  ! ldd "$1" | grep -Eq 'lib(a|ub)san\.so'
}

# Prints "<ASan reports> <UBSan reports>" found in the files (and the files of the folders,
# however deep). An ASan report is one "ERROR: AddressSanitizer" line, or one "ERROR:
# LeakSanitizer" line (ASan's leak checker, on in a run that asks for it); a UBSan report one
# "runtime error:" line, or an "ERROR: UndefinedBehaviorSanitizer" line (a deadly signal).
sanitizer_report_counts() {
  local asan ubsan
  asan=$(find "$@" -type f -exec cat {} + 2>/dev/null | grep -a -E -c 'ERROR: (AddressSanitizer|LeakSanitizer)' || true)
  ubsan=$(find "$@" -type f -exec cat {} + 2>/dev/null |
    grep -a -E -c 'runtime error:|ERROR: UndefinedBehaviorSanitizer' || true)
  echo "${asan:-0} ${ubsan:-0}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  if [ $# -eq 0 ]; then
    echo "usage: $0 <file or folder>..." >&2
    exit 2
  fi
  read -r asan ubsan <<<"$(sanitizer_report_counts "$@")"
  echo "$asan ASan reports, $ubsan UBSan reports"
  [ "$asan" -eq 0 ] && [ "$ubsan" -eq 0 ]
fi
