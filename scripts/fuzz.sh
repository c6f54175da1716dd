#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) and runs every fuzz/<name>_fuzz for the given number of seconds
# (default 60) from a copy of its seed corpus fuzz/corpus/<name>/, with the
# dictionary fuzz/<name>.dict when there is one. Fails on the first crash,
# hang or sanitizer report; the input that caused it is kept in
# fuzz-out/<name>/.
#
#   ./scripts/fuzz.sh [seconds]
#
# KV_FUZZ_BUILD_DIR chooses the build directory (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${KV_FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc)

echo "== fuzz build (clang) in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKV_BUILD_FUZZ=ON \
  -DKV_BUILD_APP=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target kv_fuzzers

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" _fuzz.cpp)
  exe="$build/fuzz/${name}_fuzz"
  # The run adds what it finds to a scratch copy; the committed seeds stay as they are.
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -R "fuzz/corpus/$name/." "$corpus/"
  fi
  out="fuzz-out/$name"
  mkdir -p "$out"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$out/")
  if [ -f "fuzz/$name.dict" ]; then
    args+=(-dict="fuzz/$name.dict")
  fi
  echo "== fuzz $name for ${seconds}s"
  if "$exe" "${args[@]}" "$corpus" >"$out/log.txt" 2>&1; then
    grep -E "^stat::number_of_executed_units|^Done" "$out/log.txt" || true
  else
    status=1
    echo "fuzz $name FAILED: see $out/log.txt and the input in $out/" >&2
    tail -n 40 "$out/log.txt" >&2
  fi
done
exit $status
