#!/usr/bin/env bash
# Runs fuzz targets one after another and fails if any of them fails.
#
#   fuzz/run.sh BUILD_DIR SECONDS [NAME...]
#
# NAME is a target's name without "_fuzz" (default: every fuzz/*_fuzz.cpp).
# Each target starts from its seed corpus fuzz/corpus/NAME and keeps what it
# finds in BUILD_DIR/corpus/NAME, so later runs resume from there; it uses
# fuzz/NAME.dict when there is one. A crash, a failed property, a timeout
# (FUZZ_TIMEOUT seconds per input, default 25) or more than FUZZ_RSS_MB MiB
# of memory (default 2048) fails the target; the input is kept as
# BUILD_DIR/artifacts/NAME-*. FUZZ_ARGS adds libFuzzer flags (e.g. -runs=N).
set -uo pipefail

build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS [NAME...]}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS [NAME...]}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for source in "$root"/fuzz/*_fuzz.cpp; do
    names+=("$(basename "$source" _fuzz.cpp)")
  done
fi

failed=()
mkdir -p "$build/artifacts"
for name in "${names[@]}"; do
  program="$build/${name}_fuzz"
  work="$build/corpus/$name"
  log="$build/$name.log"
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-25}"
        -rss_limit_mb="${FUZZ_RSS_MB:-2048}" -print_final_stats=1
        -artifact_prefix="$build/artifacts/$name-")
  [ -f "$root/fuzz/$name.dict" ] && args+=(-dict="$root/fuzz/$name.dict")
  # shellcheck disable=SC2206  # FUZZ_ARGS is a list of flags
  args+=(${FUZZ_ARGS:-})
  corpora=("$work")
  [ -d "$root/fuzz/corpus/$name" ] && corpora+=("$root/fuzz/corpus/$name")

  echo "== $name (${seconds}s, log $log)"
  if [ ! -x "$program" ]; then
    echo "   no program $program" >&2
    failed+=("$name")
    continue
  fi
  if "$program" "${args[@]}" "${corpora[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "   ok: $runs executions, $rate exec/s"
  else
    echo "   FAILED; the end of its log:" >&2
    tail -n 40 "$log" >&2
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets failed: ${failed[*]}" >&2
  exit 1
fi
