#!/usr/bin/env bash
# From the main window to the build sheet, as a person goes after
# ./scripts/run.sh: the programs where the build puts them, the program
# started by the launcher the run command starts, with the shipped design
# table. A design calculated in the real program under Xvfb, handed to
# kvarnis-check through the element table's menu (the Menu key), checked
# there with the real nec2c, and its build sheet saved as PDF through the
# real file dialog; the PDF is read back with poppler. Leaves a screenshot of
# the check window in the build folder.
#
# usage: check_e2e_test.sh <the build's launcher, build/bin/kvarnis> <screenshot path>
set -euo pipefail

launcher=$1
screenshot=$2

source "$(dirname "$0")/../../scripts/x-session.sh"
work=$(mktemp -d)
check_pid=""
trap '[ -n "$check_pid" ] && kill "$check_pid" 2>/dev/null; stop_x_session; rm -rf "$work"' EXIT

fail() {
  echo "e2e_check: FAIL: $*" >&2
  sed 's/^/  program: /' "$work/app.log" >&2 2>/dev/null || true
  exit 1
}

mkdir -p "$work/Листы" "$work/tmp"
export TMPDIR="$work/tmp"  # the solver's scratch folders go with the rest

start_x_session "$work" || fail "Xvfb did not start"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# The launcher starts the program in its own folder, in this process.
"$launcher" >"$work/app.log" 2>&1 &
app_pid=$!

# The main window's by its process; the check program starts detached, so
# its windows are found by their class.
known=""
windows() {
  { xdotool search --onlyvisible --pid "$app_pid"
    xdotool search --onlyvisible --classname '^kvarnis-check$'; } 2>/dev/null || true
}

main=$(wait_new_window "main window")
known="$main"
focus "$main"
# With the shipped table (kvarnis-nec check 5 75 9,5 1 1,5 12): tau 0.89398,
# 9 dipoles, D 15.99 mm; a quick sweep.
type_design 5 75 9,5 1 1,5 12
key space

# From the calculate button, Tab reaches the tube diameter, the save button
# and the element table; the Menu key opens the table's menu.
key Tab Tab Tab
key Menu
menu=$(wait_new_window "element table menu")
known="$known $menu"
key Down Return                # "Проверить и начертить…", its only item
wait_gone "$menu" "element table menu"

checkwin=$(wait_new_window "check window")
known="$known $checkwin"
[ "$(window_title "$checkwin")" = "$check_title" ] || fail "check window's caption is '$(window_title "$checkwin")'"
check_pid=$(xdotool getwindowpid "$checkwin")
[ "$check_pid" != "$app_pid" ] || fail "the check window belongs to the main window's process"
focus "$checkwin"

# The six fields, read back through the clipboard from the radius field,
# which has the focus: the inputs as the main window had them.
fields=()
for _ in 1 2 3 4 5 6; do
  clip_in ""
  key ctrl+a ctrl+c
  poll clip_holds_text || fail "check window field ${#fields[@]} was not copied"
  fields+=("$(clip_out)")
  key Tab
done
[ "${fields[*]}" = "5 75 9,5 1 1,5 12" ] || fail "check window's fields are '${fields[*]}'"

key space                      # Tab left the focus on "Проверить"
poll check_settled "$checkwin" "Проверено" || fail "the check did not end: title '$(window_title "$checkwin")'"
[ "$(window_title "$checkwin")" = "Проверено — $check_title" ] || fail "the check ended as '$(window_title "$checkwin")'"
echo "e2e_check: checked with nec2c"
import -window "$checkwin" "$screenshot" 2>/dev/null || echo "e2e_check: no screenshot (import failed)"

# "Файл → Сохранить лист сборки…": the menu by the pointer (its title has no
# shortcut), the item from the end of the menu.
xdotool mousemove --window "$checkwin" 20 9 click 1
filemenu=$(wait_new_window "Файл menu")
known="$known $filemenu"
key Up Up Return               # over "Выход"
sheet="$work/Листы/лист сборки.pdf"
save_as "$sheet"
poll check_settled "$checkwin" "Лист сборки записан" || fail "the sheet was not written: title '$(window_title "$checkwin")'"
[ "$(window_title "$checkwin")" = "Лист сборки записан — $check_title" ] ||
  fail "the sheet ended as '$(window_title "$checkwin")'"

# An A4 sheet: the plan's pages (the tables run onto a second one for this
# many dipoles), then the drilling template's pages, the first of them right
# after the plan.
info=$(pdfinfo "$sheet") || fail "pdfinfo cannot read the sheet"
grep -q '^Page size:.*(A4)' <<<"$info" || fail "the sheet is not A4: $(grep '^Page size' <<<"$info")"
pages=$(sed -n 's/^Pages: *//p' <<<"$info")
text=$(pdftotext -layout "$sheet" -) || fail "pdftotext cannot read the sheet"
template=$(sed -n 's/.*Шаблон сверловки трубок, 1:1 — лист 1 из \([0-9]*\).*/\1/p' <<<"$text")
[ -n "$template" ] && [ "$pages" -gt "$template" ] ||
  fail "the sheet has $pages pages, its drilling template says ${template:-nothing} of them"
first=$((pages - template + 1))
pdftotext -layout -f "$first" -l "$first" "$sheet" - | grep -q "Шаблон сверловки трубок, 1:1 — лист 1 из" ||
  fail "page $first of $pages is not the template's first"
# The cut list: two arms of every dipole of the main window's table (l_1 =
# lambda_max / 4, then tau 0.89398 each, as the wire model rounds them), none
# more; the line's tubes D apart; the arms' tolerance from the solver.
lengths=("375,0" "335,2" "299,7" "267,9" "239,5" "214,1" "191,4" "171,1" "153,0")
for k in "${!lengths[@]}"; do
  grep -Eq "^Плечо вибратора $((k + 1)) +2 +${lengths[$k]} " <<<"$text" ||
    fail "the cut list has no two arms of ${lengths[$k]} mm for dipole $((k + 1))"
done
! grep -q "^Плечо вибратора $((${#lengths[@]} + 1)) " <<<"$text" || fail "the cut list has a dipole too many"
grep -q "^Между центрами трубок D = 15,99 мм" <<<"$text" || fail "the sheet does not give the spacing D = 15,99 mm"
grep -q "^На 1 мм удлинения всех плеч (nec2c" <<<"$text" || fail "the sheet has no arms' tolerance from nec2c"

echo "e2e_check: build sheet of $pages A4 pages; screenshot in $screenshot"
echo "1 passed, 0 failed"
