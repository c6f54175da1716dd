#!/bin/sh
# A stand-in for nec2c in the window tests: it answers a deck with the
# printout a real nec2c run gave for the test design, after a delay, so that
# the tests see a sweep arrive, fail or be stopped without the solver's time.
#   KVS_DATA   folder of the recorded printouts (nec2c_sweep.out, nec2c_patterns.out)
#   KVS_DELAY  seconds per frequency (default 0); "hold": the run answers
#              nothing and waits until it is killed (see below)
#   KVS_FAIL   when set, printed on stderr before failing with exit status 3
#   KVS_PIDS   when set, a folder where each run leaves a file named by its process id
in= out=
for arg in "$@"; do
    case "$arg" in
        -i*) in=${arg#-i} ;;
        -o*) out=${arg#-o} ;;
    esac
done
if [ "$KVS_DELAY" = hold ]; then
    # A run that only a stop ends: a child of its own (so that a stop must
    # end the whole process group), and the process id noted once both live,
    # so that the test waits on the file, not on a clock. The child's limit
    # only keeps a test that died from leaving it behind for long.
    sleep 600 &
    [ -n "$KVS_PIDS" ] && : > "$KVS_PIDS/$$"
    wait
    exit 0
fi
[ -n "$KVS_PIDS" ] && : > "$KVS_PIDS/$$"
if [ -n "$KVS_FAIL" ]; then
    echo "$KVS_FAIL" >&2
    exit 3
fi
cards=$(grep -c '^FR ' "$in")
if [ "$cards" -gt 1 ]; then
    # The pattern cuts: one deck of the test design, replayed whole.
    sleep "${KVS_DELAY:-0}"
    cp "$KVS_DATA/nec2c_patterns.out" "$out"
    exit 0
fi
set -- $(grep '^FR ' "$in")
count=$3 start=$6
sleep "$(awk -v n="$count" -v d="${KVS_DELAY:-0}" 'BEGIN { print n * d }')"
if [ "$count" -eq 1 ]; then
    # One frequency, maybe one a refined sweep added between the recorded
    # ones: the recorded block nearest to it (they rise in frequency, so the
    # reading stops once past it).
    awk -v start="$start" '
        /FREQUENCY :/ {
            f = $3 + 0
            if (taking) exit
            if (f > start) {
                if (seen && start - last <= f - start) exit
                taking = 1
            }
            block = ""; last = f; seen = 1
        }
        seen { block = block $0 "\n" }
        END { printf "%s", block }
    ' "$KVS_DATA/nec2c_sweep.out" > "$out"
    exit 0
fi
# The recorded blocks from the one whose frequency is nearest the start.
awk -v start="$start" -v count="$count" '
    /FREQUENCY :/ { f = $3 + 0; block++; if (!found && (f - start) * (f - start) < 0.01) { found = 1; first = block } }
    found && block >= first && block < first + count { print }
' "$KVS_DATA/nec2c_sweep.out" > "$out"
