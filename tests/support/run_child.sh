# Sourced by the test wrappers (with-keyring.sh, with-display.sh). `run_child command...`
# runs the command as a child rather than exec'ing it, so that the wrapper's EXIT trap (its
# clean-up) runs once the command has ended, and answers the command's status.
# The child leads a process group of its own: a TERM, INT or HUP sent to the wrapper ends the
# whole group (the command, its D-Bus session, the program under test) first. A background
# child of a non-interactive shell would read /dev/null and ignore INT, so standard input is
# handed on explicitly (tests write to the program's) and the group is sent TERM.
run_child() {
  setsid "$@" <&0 &
  local child=$! status
  trap "kill -TERM -- -$child 2>/dev/null || true" TERM INT HUP
  while :; do
    status=0
    wait "$child" || status=$?
    # A signal cuts the wait short: the child, told to end, is awaited again.
    [ "$status" -gt 128 ] && kill -0 "$child" 2>/dev/null || break
  done
  trap - TERM INT HUP
  return "$status"
}
