#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test

jobs=$(nproc)

echo "== main build (gcc)"
# The run command may have configured this folder without the tests.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_TESTS=ON -DKV_BUILD_BENCH=ON
cmake --build build -j "$jobs"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
(cd build && ctest --output-on-failure -j "$jobs") | tee "$log"
main_tests=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")

echo "== sanitizer build (gcc, address and undefined behaviour) in build-asan"
# The core and its tests once more, instrumented. Every report is fatal: ASan
# aborts on the first error, UBSan halts instead of printing and going on, so
# the test that triggered it fails. The solver test is left to the main build:
# it checks the shipped design table through nec2c, which the sanitizers do
# not watch, and would only be slower here. -O1, as the sanitizers' authors
# advise: a minute less to build than -O2, the tests as fast, and the golden
# files checked at a second optimisation level.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" -DKV_BUILD_APP=OFF -DKV_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan &&
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -LE solver) | tee "$log"
asan_tests=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")

echo "== fuzzing (clang, sanitizers), 60 s per target"
./scripts/fuzz.sh 60
fuzzers=$(ls fuzz/*_fuzz.cpp | wc -l)

echo "== summary: ${main_tests:-0} tests, ${asan_tests:-0} tests under the sanitizers, $fuzzers fuzzers"
echo "$(( ${main_tests:-0} + ${asan_tests:-0} + fuzzers )) passed, 0 failed"
