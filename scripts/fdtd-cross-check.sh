#!/usr/bin/env bash
# The full-wave cross-check: six designs the table accepts (the low, middle
# and high gain of blocks 50 and 100, with Rвх 75 and 50) run through openEMS
# and nec2c by `kvarnis-nec fdtd`, one after another. Each run's figures are
# appended to the results file as soon as it ends; a design already in the
# file is skipped, so the series can be stopped and started again and loses
# only the run it was in. A refused run is said on stderr and the series
# goes on.
#
#   scripts/fdtd-cross-check.sh [RESULTS] [-- kvarnis-nec fdtd options]
#
# RESULTS defaults to tools/nec/fdtd-runs.txt. Each run needs hours on two
# cores (see the costs in docs/full-wave.md); KVARNIS_NEC names the tool (default: the
# build's). Needs the Debian package openems.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd) || exit 2

results=$root/tools/nec/fdtd-runs.txt
if [[ $# -gt 0 && $1 != -- ]]; then
    results=$(realpath -m -- "$1")
    shift
fi
[[ ${1:-} == -- ]] && shift
tool=${KVARNIS_NEC:-$root/build/bin/kvarnis-nec}
if [[ ! -x $tool ]]; then
    echo "fdtd-cross-check: $tool not found (build it, or set KVARNIS_NEC)" >&2
    exit 2
fi

# a Rвх gain lambda_min lambda_max d, cheapest first: a band of 1.5 and,
# but for the first, 40 mm tubes, whose wider gap allows a longer time step.
designs=(
    "7.5 75 9.5 1 1.5 25"
    "3.75 75 9.6 1 1.5 40"
    "7.5 75 11.5 1 1.5 40"
    "7.5 50 9.5 1 1.5 40"
    "7.5 75 13.5 1 1.5 40"
    "3.75 50 11.5 1 1.5 40"
)

failed=0
for design in "${designs[@]}"; do
    if [[ -f $results ]] && grep -qF "# design $design |" "$results"; then
        echo "fdtd-cross-check: $design is in $results already"
        continue
    fi
    echo "fdtd-cross-check: $design"
    # shellcheck disable=SC2086  # the design is six words on purpose
    if ! "$tool" fdtd $design --gap-cells 3 --results "$results" "$@"; then
        echo "fdtd-cross-check: $design was refused or failed (above); going on" >&2
        failed=1
    fi
done
exit $failed
