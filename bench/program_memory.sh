#!/usr/bin/env bash
# Peak memory of the real program after a calculation with about 100,000
# dipoles: the program runs in a real X window (Xvfb) under /usr/bin/time -v;
# xdotool types the inputs and presses the calculate button; the program is
# ended once the result fields show N. Target: under 250 MB.
#
# usage: bench/program_memory.sh [build dir] [dipoles]
set -euo pipefail
build=${1:-build}
dipoles=${2:-100000}
program="$(cd "$build" && pwd)/lib/kvarnis/kvarnis"  # as the build lays it out (kv_program)

source "$(dirname "$0")/../scripts/x-session.sh"
work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT

mkdir -p "$work/bin"
cp "$program" "$work/bin/kvarnis"
# The shared fixture table gives tau = gain / 10; the gain below makes that
# many dipoles with the wavelengths 1 and 2 m.
cp "$(dirname "$0")/../tests/data/datebase.txt" "$work/bin/datebase.txt"
gain=$(awk -v n="$dipoles" 'BEGIN { printf "%.15g", 10 * exp(-log(2 / 0.6) / (n - 1)) }')

start_x_session "$work" || { echo "Xvfb did not start" >&2; exit 1; }

(cd "$work/bin" && exec /usr/bin/time -v -o "$work/time.txt" ./kvarnis) >/dev/null 2>&1 &
app_pid=$!
win=$(xdotool search --sync --onlyvisible --name "Кварнис" | head -1)
xdotool windowfocus --sync "$win"
sleep 0.3
k() { xdotool key --delay 20 "$@"; }
t() { xdotool type --delay 20 "$1"; }
# gain, min, max, (calculate), d, (table), a, R, then gain -> calculate
t "$gain"; k Tab; t 1; k Tab; t 2; k Tab Tab; t 12; k Tab Tab; t 5; k Tab; t 75; k Tab Tab Tab Tab
start=$(date +%s.%N)
k space
# Wait until N shows: Tab to the N field and copy it.
k Tab Tab Tab Tab Tab
n=""
for _ in $(seq 600); do
  printf '' | xclip -selection clipboard -i 2>/dev/null
  k ctrl+a ctrl+c
  n=$(xclip -selection clipboard -o 2>/dev/null || true)
  [ -n "$n" ] && break
  sleep 0.1
done
end=$(date +%s.%N)
pkill -TERM -P "$app_pid" || true  # the program, below /usr/bin/time
wait "$app_pid" 2>/dev/null || true
rss_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
awk -v n="$n" -v s="$start" -v e="$end" -v kb="$rss_kb" 'BEGIN {
  printf "N shown: %s (read back %.1f s after the key press)\n", n, e - s
  printf "peak resident memory: %.0f MB (target: under 250 MB; ratio %.2f)\n", kb / 1024, kb / 1024 / 250
}'

