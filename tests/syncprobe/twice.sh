#!/usr/bin/env bash
# Runs a command, and once more when it fails: a real-time measurement on a busy machine can meet
# one stall (another program holding both cores) that says nothing of the clock it measures. Both
# runs' output is kept; a skip (77) is passed on at once.
"$@"
status=$?
if [[ $status -ne 0 && $status -ne 77 ]]; then
  echo "twice: failed with status $status; once more" >&2
  "$@"
  status=$?
fi
exit "$status"
