#!/usr/bin/env bash
# Runs one test program. When LeakSanitizer's own stop-the-world tracer
# crashes at the program's exit ("Tracer caught signal 11", an intermittent
# fault of the sanitizer runtime itself: neither a leak report nor a failed
# test), the program runs once more, whole, so that its tests and its leak
# check still decide. Any other failure, and a second crash, fail as they are.
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" > >(tee "$log") 2>&1
rc=$?
wait
if [ "$rc" -ne 0 ] && grep -q '^Tracer caught signal' "$log" &&
   grep -q 'LeakSanitizer has encountered a fatal error' "$log"; then
  echo "LeakSanitizer's tracer crashed at exit; running $1 once more" >&2
  "$@"
  rc=$?
fi
exit "$rc"
