#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#
# Made for shared, busy machines: every test's time limit is several times its
# time on two quiet cores, and the slowest test (the solver's) starts first.
# At the end, also after a failure, it prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
. scripts/side-by-side.sh

stage_names=()
stage_seconds=()
stage_name=""
stage_start=$SECONDS
# stage NAME: ends the stage before (its time is kept) and starts NAME.
stage() {
  if [ -n "$stage_name" ]; then
    stage_names+=("$stage_name")
    stage_seconds+=($((SECONDS - stage_start)))
  fi
  stage_name=$1
  stage_start=$SECONDS
  if [ -n "$stage_name" ]; then echo "== $stage_name"; fi
}
print_stage_times() {
  local status=$? i
  stage ""
  echo "== stage times"
  for i in "${!stage_names[@]}"; do
    printf '   %-24s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
  done
  printf '   %-24s %5d s\n' "total" "$SECONDS"
  if [ "${#side_by_side_names[@]}" -gt 0 ]; then
    echo "== side by side in \"fuzzing\", each part's own time (the benchmarks' build too)"
    side_by_side_times
  fi
  if [ "$status" -ne 0 ]; then
    echo "== FAILED (exit $status) in: ${stage_names[${#stage_names[@]}-1]:-set-up}"
  fi
}
log=$(mktemp)
trap 'print_stage_times; rm -f "$log"' EXIT

stage "set-up (Debian packages)"
./scripts/install-deps.sh test

stage "main build (gcc)"
# The preset "test" (CMakePresets.json); the run command may have configured
# this folder without the tests (the preset "run"). Line
# tables only (-g1): backtraces keep their files and lines, and the build
# takes a quarter less time than with full debugging information. A unity
# build (each target's files compiled a few at a time as one) reads the large
# headers (gtest, Qt, CLI11, nlohmann-json) once for each group, not once a
# file: about 40 % less processor time for every build of this command.
# The tests' own code is compiled at -O1 (KV_TEST_CODE_FLAGS): the program
# and its libraries keep -O2.
cmake --preset test
cmake --build --preset test -j "$jobs"

stage "tests"
(cd build && ctest --output-on-failure -j "$jobs") | tee "$log"
main_tests=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")

stage "sanitizer build"
# The preset "asan": the core and its tests once more, and the fuzz
# targets, all instrumented with clang (address and undefined behaviour; the
# layers also with the coverage the fuzzers follow), in build-asan: one
# build for both, and the code checked by a second compiler at a second
# optimisation level. Every report is fatal: ASan aborts on the first
# error, UBSan halts instead of printing and going on, so the test that
# triggered it fails. The solver
# test is left to the main build: it checks the shipped design table through
# nec2c, which the sanitizers do not watch, and would only be slower here.
# -O1, as the sanitizers' and libFuzzer's authors advise; line tables (-g1)
# are all the stack traces need. The tests' own code, instrumented too, is
# not optimised: at -O1 it took three times as long to compile.
cmake --preset asan
cmake --build --preset asan -j "$jobs"

stage "sanitizer tests"
(cd build-asan &&
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -LE solver) | tee "$log"
asan_tests=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")

# The core and its tests for other processors and WebAssembly, each in a
# build folder of its own (KV_CORE_ONLY: no Qt, no solver), with the main
# build's flags: arm64 and armhf with Debian's cross compilers, run under
# qemu-user, and WebAssembly with emscripten, run under node
# (cmake/toolchains/ says how); ctest runs the tests through the emulator.
# The three test runs go side by side, so that one suite's slowest test does
# not leave a core idle.

cross_targets=(arm64:aarch64-linux-gnu armhf:arm-linux-gnueabihf wasm:emscripten)
stage "other targets' builds"
for target in "${cross_targets[@]}"; do
  name=${target%%:*}
  cmake -S . -B "build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/${target#*:}.cmake" -DKV_CORE_ONLY=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DKV_TEST_CODE_FLAGS=-O1 \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8
  cmake --build "build-$name" -j "$jobs"
done

stage "other targets' tests"
for target in "${cross_targets[@]}"; do
  name=${target%%:*}
  (
    start=$SECONDS
    status=0
    (cd "build-$name" && ctest --output-on-failure -j "$jobs") >"build-$name/ctest.log" 2>&1 ||
      status=$?
    echo "$status $((SECONDS - start))" >"build-$name/ctest.status"
  ) &
done
wait
cross_failed=0
cross_counts=()
cross_times=()
for target in "${cross_targets[@]}"; do
  name=${target%%:*}
  echo "== $name tests"
  cat "build-$name/ctest.log"
  status=1 seconds=0
  read -r status seconds <"build-$name/ctest.status" || true
  cross_times+=("$(printf '   %-24s %5d s' "$name tests" "$seconds")")
  cross_counts+=("$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "build-$name/ctest.log")")
  if [ "$status" -ne 0 ]; then cross_failed=1; fi
done
printf '%s\n' "${cross_times[@]}"
if [ "$cross_failed" -ne 0 ]; then exit 1; fi

stage "web page build and tests"
# The page (scripts/build-web.sh), and the same page with the tests' design
# table, whose worked example gives the files in tests/golden/; then that
# page opened from disk in Debian's Chromium and Firefox ESR, headless
# (web/tests/), the two browsers side by side.
./scripts/build-web.sh
./scripts/build-web.sh --table tests/data/datebase.txt --out build-web/fixture
(KV_WEB_PAGE=build-web/fixture/kvarnis.html KV_WEB_SHOTS=build-web node --test --test-concurrency=2 web/tests/) | tee "$log"
web_tests=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$log")

stage "fuzzing"
# The seven fuzzers of 60 s each, two at a time, would leave a core idle in
# their last round: the benchmarks are built there, on one core, in the main
# build (configured with KV_BENCH_IN_ALL=OFF for this). Each part's own time
# is printed at the end.
KV_FUZZ_BUILD_DIR=build-asan . scripts/fuzz.sh
fuzz_add_jobs 60
bench_log=$(mktemp)
bench_build() { cmake --build build -j 1 --target kv_benches >"$bench_log" 2>&1; }
side_by_side_add "benchmarks' build" bench_build
beside_status=0
side_by_side_run "$jobs" || beside_status=$?
fuzz_status=0
fuzz_report || fuzz_status=$?
echo "== benchmarks' build"
tail -n 40 "$bench_log"
rm -f "$bench_log"
if [ "$beside_status" -ne 0 ] || [ "$fuzz_status" -ne 0 ]; then exit 1; fi
fuzzers=${#fuzz_targets[@]}

stage ""
arm64_tests=${cross_counts[0]:-0}
armhf_tests=${cross_counts[1]:-0}
wasm_tests=${cross_counts[2]:-0}
echo "== summary: ${main_tests:-0} tests, ${asan_tests:-0} tests under the sanitizers," \
  "$arm64_tests on arm64, $armhf_tests on armhf, $wasm_tests on WebAssembly, ${web_tests:-0} in the page," \
  "$fuzzers fuzzers"
echo "$(( ${main_tests:-0} + ${asan_tests:-0} + arm64_tests + armhf_tests + wasm_tests + ${web_tests:-0} + fuzzers )) passed, 0 failed"
