#!/usr/bin/env bash
# Runs scripts/check_wheel.sh for several interpreters at once: each wheel's
# check spends most of its time in one single-threaded pytest process, so
# side by side they share the cores. Each check writes its own log, printed
# in the order given when all have ended; the run fails if any check failed.
#
# Usage: scripts/check_wheels.sh SDIST PYTHON...
set -euo pipefail
sdist=$1
shift
cd "$(dirname "$0")/.."
mkdir -p build/wheel
pids=()
logs=()
for python in "$@"; do
  log=build/wheel/$(basename "$python").log
  scripts/check_wheel.sh "$sdist" "$python" >"$log" 2>&1 &
  pids+=($!)
  logs+=("$log")
done
failed=()
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  cat "${logs[$i]}"
  [ "$status" -eq 0 ] || failed+=("$(basename "${logs[$i]}" .log) (exit $status)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "wheel checks failed: ${failed[*]}" >&2
  exit 1
fi
