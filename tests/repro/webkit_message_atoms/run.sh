#!/usr/bin/env bash
# Builds the WebKit message-atom reproduction into a temporary folder and runs it under a
# display of its own. Prints whether WebKit made the message and the reply strings atoms;
# exits 0 when it made the reply string one (what the page bridge avoids by answering a posted
# message with a number, a ticket), 1 when it did not.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
gcc -O1 -g "$here/message_atoms.c" -o "$out/message_atoms" $(pkg-config --cflags --libs webkit2gtk-4.1) -ldl
timeout 120 "$here/../../support/with-display.sh" "$out/message_atoms" 2>/dev/null
