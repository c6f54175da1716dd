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
# Sourced (as test.sh does), it only defines the functions: fuzz_build,
# fuzz_names, fuzz_one, fuzz_add_jobs and fuzz_report.

fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzz_build_dir=${KV_FUZZ_BUILD_DIR:-build-fuzz}

fuzz_build() {
  local build=$fuzz_build_dir
  echo "== fuzz build (clang) in $build"
  if ! grep -qx "KV_BUILD_FUZZ:BOOL=ON" "$build/CMakeCache.txt" 2>/dev/null; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DKV_BUILD_FUZZ=ON \
      -DKV_BUILD_APP=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF \
      -DCMAKE_UNITY_BUILD="${KV_FUZZ_UNITY:-OFF}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 >/dev/null
  fi
  cmake --build "$build" -j "$(nproc)" --target kv_fuzzers
}

# Every target, by name: fuzz/<name>_fuzz.cpp.
fuzz_names() {
  local src
  for src in fuzz/*_fuzz.cpp; do
    basename "$src" _fuzz.cpp
  done
}

# One target for SECONDS: runs it from a scratch copy of its seeds (what the
# run finds is added there; the committed seeds stay as they are) and leaves
# its log, its exit status and any failing input in fuzz-out/<name>/.
fuzz_one() {
  local name=$1 seconds=$2 status=0
  local corpus out="fuzz-out/$name"
  corpus=$(mktemp -d)
  mkdir -p "$out"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -R "fuzz/corpus/$name/." "$corpus/"
  fi
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$out/")
  if [ -f "fuzz/$name.dict" ]; then
    args+=(-dict="fuzz/$name.dict")
  fi
  "$fuzz_build_dir/fuzz/${name}_fuzz" "${args[@]}" "$corpus" >"$out/log.txt" 2>&1 || status=$?
  rm -rf "$corpus"
  echo "$status" >"$out/status"
  return $status
}

# Every target as a job of side-by-side.sh, SECONDS each; their names are
# left in fuzz_targets for fuzz_report.
fuzz_add_jobs() {
  local seconds=$1 name
  mapfile -t fuzz_targets < <(fuzz_names)
  for name in "${fuzz_targets[@]}"; do
    side_by_side_add "fuzz $name (${seconds} s)" fuzz_one "$name" "$seconds"
  done
}

# What each target's run found, in order; 1 if any failed.
fuzz_report() {
  local name status=0
  for name in "${fuzz_targets[@]}"; do
    local out="fuzz-out/$name"
    echo "== fuzz $name"
    if [ "$(cat "$out/status" 2>/dev/null)" = 0 ]; then
      grep -E "^stat::number_of_executed_units|^Done" "$out/log.txt" || true
    else
      status=1
      echo "fuzz $name FAILED: see $out/log.txt and the input in $out/" >&2
      tail -n 40 "$out/log.txt" >&2
    fi
  done
  return $status
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  cd "$fuzz_root"
  . scripts/side-by-side.sh
  seconds=${1:-60}
  fuzz_build
  fuzz_add_jobs "$seconds"
  echo "== fuzz ${fuzz_targets[*]}: ${seconds}s each, $(nproc) at a time"
  side_by_side_run "$(nproc)" || true
  fuzz_report
fi
