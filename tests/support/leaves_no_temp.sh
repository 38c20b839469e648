#!/usr/bin/env bash
# Runs a command with a temporary folder of its own (TMPDIR, which node's os.tmpdir() and
# mktemp follow) and fails when the command leaves anything in it: a test removes what it
# makes, passed or not. The folder itself goes in any case.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/run_child.sh"
tmp=$(mktemp -d /tmp/nymra-test-tmp.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
status=0
TMPDIR=$tmp run_child "$@" || status=$?
left=$(cd "$tmp" && ls -A)
if [ -n "$left" ]; then
  echo "leaves_no_temp: the run left in the temporary folder: $(echo $left)" >&2
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
