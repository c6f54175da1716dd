#!/usr/bin/env bash
# kvarnis-check's command line as a user meets it, without any display: the
# help and the version on standard output with status 0, and each usage error
# on standard error, naming the argument, with status 2 before any window.
#
# usage: command_line_test.sh <kvarnis-check binary> <version>
set -euo pipefail
program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "check_command_line: FAIL: $*" >&2; failures=$((failures + 1)); }

# run ARGS...: the program without a display; sets status, out and err. A
# program that waits for a display is stopped by the time limit (status 124).
run() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 "$program" "$@" \
    >"$work/out" 2>"$work/err" || status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

for help in --help -h; do
  run "$help"
  [ "$status" -eq 0 ] || fail "$help: status $status ($err)"
  [ -z "$err" ] || fail "$help wrote to standard error: $err"
  for option in --radius --rin --gain --lambda-min --lambda-max --tube --version FILE.maa; do
    grep -q -- "$option" <<<"$out" || fail "$help does not name $option"
  done
done

run --version
[ "$status" -eq 0 ] && [ "$out" = "kvarnis-check $version" ] && [ -z "$err" ] ||
  fail "--version: status $status, '$out', '$err'"

# arguments | what standard error must name
while IFS='|' read -r arguments names; do
  # shellcheck disable=SC2086  # the arguments are words on purpose
  run $arguments
  [ "$status" -eq 2 ] || fail "'$arguments': status $status, not 2"
  [ -z "$out" ] || fail "'$arguments' wrote to standard output: $out"
  grep -qF -- "$names" <<<"$err" || fail "'$arguments': standard error does not name $names: $err"
  grep -qF -- "--help" <<<"$err" || fail "'$arguments': standard error does not point to --help"
done <<'CASES'
--colour red|--colour
-platform offscreen|-platform
--radius|--radius
--radius 1 --rin 50|--gain, --lambda-min, --lambda-max, --tube
a.maa b.maa|a.maa, b.maa
CASES

[ "$failures" -eq 0 ] || exit 1
echo "check_command_line: passed"
