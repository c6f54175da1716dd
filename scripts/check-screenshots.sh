#!/usr/bin/env bash
# Retakes the screenshots of kvarnis-check in docs/kvarnis-check/: the
# README's example checked with the real nec2c and the shipped design table,
# each tab photographed in a real X window (Xvfb) at Qt's scale 1, and the
# tabs listed in scale_2_tabs at scale 2.
#
# usage: scripts/check-screenshots.sh [build dir] [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/kvarnis-check}
check_program="$(cd "$build" && pwd)/bin/kvarnis-check"
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The tabs in the window's order, and those worth a second look at scale 2:
# the text, the charts with the most text and the drawing.
tabs=(verdict swr_impedance gain_fb patterns smith drawing)
scale_2_tabs=" verdict patterns drawing "

source scripts/x-session.sh
# The README example's sweep takes a minute or more on a busy machine.
kv_wait_seconds=${KV_WAIT_SECONDS:-600}
work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
fail() { echo "check-screenshots: $*" >&2; sed 's/^/  program: /' "$work/app.log" >&2 2>/dev/null; exit 1; }
export TMPDIR="$work" LANG=C.UTF-8 LC_ALL=C.UTF-8

for scale in 1 2; do
  # A screen that holds the window (1100 x 800 at scale 1) whole.
  start_x_session "$work" "$((1200 * scale))x$((900 * scale))x24" || fail "Xvfb did not start"
  QT_SCALE_FACTOR=$scale "$check_program" --radius 1,4 --rin 75 --gain 11,5 --lambda-min 1 --lambda-max 2 \
    --tube 8 >"$work/app.log" 2>&1 &
  app_pid=$!
  known=""
  windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
  win=$(wait_new_window "check window")
  focus "$win"
  key Tab Tab Tab Tab Tab Tab space    # from the first field to "Проверить"
  poll check_settled "$win" "Проверено" || fail "the check did not end: '$(window_title "$win")'"
  [ "$(window_title "$win")" = "Проверено — $check_title" ] || fail "the check ended as '$(window_title "$win")'"
  # The check leaves the focus on the tab bar: Right opens the next tab.
  for i in "${!tabs[@]}"; do
    [ "$i" -eq 0 ] || key Right
    sleep 1                            # the chart of a tab is built when it opens
    if [ "$scale" -eq 1 ] || [[ $scale_2_tabs == *" ${tabs[$i]} "* ]]; then
      shot="$out/${tabs[$i]}_scale_$scale.png"
      import -window "$win" -strip -define png:compression-level=9 "$shot" || fail "import failed"
      echo "check-screenshots: $shot"
    fi
  done
  stop_x_session
  wait 2>/dev/null || true
  app_pid=""
done
