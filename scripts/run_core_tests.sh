#!/usr/bin/env bash
# Runs the core test program in SHARDS processes side by side (GoogleTest's
# own sharding: each process runs every SHARDS-th test) and fails when any
# shard fails, printing that shard's output. A shard that passes prints its
# one-line summary only.
#
# Usage: scripts/run_core_tests.sh PROGRAM [SHARDS]
set -uo pipefail
program=$1
shards=${2:-$(nproc)}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i "$program" --gtest_brief=1 >"$logs/$i" 2>&1 &
  pids+=($!)
done

failed=0
for ((i = 0; i < shards; i++)); do
  if wait "${pids[$i]}"; then
    echo "shard $((i + 1))/$shards: $(grep -E '^\[  PASSED  \]' "$logs/$i")"
  else
    echo "shard $((i + 1))/$shards FAILED:"
    cat "$logs/$i"
    failed=1
  fi
done
exit $failed
