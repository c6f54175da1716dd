#!/usr/bin/env bash
# Drives the real program in a real X window (Xvfb), as a person would: types
# into the fields, presses the buttons with the keyboard, saves the report and
# the model through the real file dialogs, and compares the files byte for
# byte with the golden ones. Leaves a screenshot of the window in the build
# folder.
#
# usage: e2e_test.sh <kvarnis binary> <golden dir> <screenshot path>
set -euo pipefail

program=$1
golden=$2
screenshot=$3

source "$(dirname "$0")/../../scripts/x-session.sh"
work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT

fail() { echo "e2e: FAIL: $*" >&2; exit 1; }

# The program and the shared fixture table (the worked example gives tau 0.8).
mkdir -p "$work/bin" "$work/Проекты антенн"
cp "$program" "$work/bin/kvarnis"
cp "$(dirname "$0")/../data/datebase.txt" "$work/bin/datebase.txt"

# A display of our own.
start_x_session "$work" || fail "Xvfb did not start"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

(cd "$work/bin" && exec ./kvarnis) >"$work/app.log" 2>&1 &
app_pid=$!

known=""
windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }

main=$(wait_new_window "main window")
known="$main"
[ "$(xdotool getwindowname "$main")" = "Кварнис" ] || fail "caption is '$(xdotool getwindowname "$main")'"
focus "$main"

type_worked_example
key space

# Read the result fields back through the clipboard: from the calculate button,
# Tab goes to the tube diameter, the save button, the table, then tau ... D.
key Tab Tab Tab Tab
results=()
for _ in 1 2 3 4 5; do
  clip_in ""
  key ctrl+a ctrl+c
  poll clip_holds_text || fail "result field ${#results[@]} was not copied"
  results+=("$(clip_out)")
  key Tab
done
expected=("0.8" "6" "0.85" "104" "16.83")
for i in 0 1 2 3 4; do
  [ "${results[$i]}" = "${expected[$i]}" ] || fail "result field $i is '${results[$i]}', expected '${expected[$i]}'"
done
echo "e2e: results ${results[*]}"

import -window "$main" "$screenshot" 2>/dev/null || echo "e2e: no screenshot (import failed)"

# Save: from the radius field (where the Tab loop left us), back to the save
# button with Shift+Tab.
xdotool windowfocus --sync "$main"
key Escape
# Focus is on the radius field now: Shift+Tab x7 reaches the save button
# (D, W, L, N, tau, table, save).
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
key space

confirm_box() {  # the message box after a save
  local box
  box=$(wait_new_window "message box")
  focus "$box"
  key Return
  wait_gone "$box" "message box"
}

folder="$work/Проекты антенн"
save_as "$folder/antenna.txt"
confirm_box
prompt=$(wait_new_window "prompt window")
[ "$(xdotool getwindowname "$prompt")" = "???" ] || fail "prompt caption is '$(xdotool getwindowname "$prompt")'"
known="$known $prompt"
focus "$prompt"
key space                      # "Да" has the focus
save_as "$folder/antenna.maa"
confirm_box
wait_gone "$prompt" "prompt window"

cmp "$folder/antenna.txt" "$golden/example_point_report.txt" || fail "report differs from the golden file"
cmp "$folder/antenna.maa" "$golden/example_point.maa" || fail "model differs from the golden file"

echo "e2e: report and model match the golden files; screenshot in $screenshot"
echo "1 passed, 0 failed"
