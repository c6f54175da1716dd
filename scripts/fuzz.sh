#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) and runs every fuzz/<name>_fuzz for the given number of seconds
# (default 60) from a copy of its seed corpus fuzz/corpus/<name>/, with the
# dictionary fuzz/<name>.dict when there is one, as many side by side as there
# are cores. Fails when any target finds a crash, hang or sanitizer report;
# the input that caused it is kept in fuzz-out/<name>/.
#
#   ./scripts/fuzz.sh [seconds]
#
# KV_FUZZ_BUILD_DIR chooses the build directory (default build-fuzz); one
# already configured with the fuzz targets (KV_BUILD_FUZZ=ON, as the test
# command's sanitizer build is) is built as it is. KV_FUZZ_UNITY=ON builds a
# new one as a unity build.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${KV_FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc)

echo "== fuzz build (clang) in $build"
if ! grep -qx "KV_BUILD_FUZZ:BOOL=ON" "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKV_BUILD_FUZZ=ON \
    -DKV_BUILD_APP=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF \
    -DCMAKE_UNITY_BUILD="${KV_FUZZ_UNITY:-OFF}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 >/dev/null
fi
cmake --build "$build" -j "$jobs" --target kv_fuzzers

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One target: runs it from a scratch copy of its seeds (what the run finds is
# added there; the committed seeds stay as they are) and leaves its log and
# any failing input in fuzz-out/<name>/.
fuzz_one() {
  local name=$1
  local corpus="$work/$name" out="fuzz-out/$name"
  mkdir -p "$corpus" "$out"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -R "fuzz/corpus/$name/." "$corpus/"
  fi
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$out/")
  if [ -f "fuzz/$name.dict" ]; then
    args+=(-dict="fuzz/$name.dict")
  fi
  "$build/fuzz/${name}_fuzz" "${args[@]}" "$corpus" >"$out/log.txt" 2>&1
}

# The targets run side by side, one per core; their results are reported in
# order once all have finished.
names=()
for src in fuzz/*_fuzz.cpp; do
  names+=("$(basename "$src" _fuzz.cpp)")
done
echo "== fuzz ${names[*]}: ${seconds}s each, $jobs at a time"
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  ( status=0; fuzz_one "$name" || status=$?; echo "$status" >"$work/$name.status" ) &
  running=$((running + 1))
done
wait

status=0
for name in "${names[@]}"; do
  out="fuzz-out/$name"
  echo "== fuzz $name"
  if [ "$(cat "$work/$name.status" 2>/dev/null)" = 0 ]; then
    grep -E "^stat::number_of_executed_units|^Done" "$out/log.txt" || true
  else
    status=1
    echo "fuzz $name FAILED: see $out/log.txt and the input in $out/" >&2
    tail -n 40 "$out/log.txt" >&2
  fi
done
exit $status
