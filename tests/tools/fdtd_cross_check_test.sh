#!/usr/bin/env bash
# scripts/fdtd-cross-check.sh with a stand-in kvarnis-nec: every design run
# once, those already in the results file skipped, a refused run neither
# kept nor ending the series, the results file named relative to the
# caller's folder.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in appends a block as `fdtd --results` does, and refuses one
# design.
cat > "$work/kvarnis-nec" <<'TOOL'
#!/usr/bin/env bash
[[ $1 == fdtd ]] || exit 64
design="$2 $3 $4 $5 $6 $7"
echo "$design" >> "$(dirname "$0")/calls"
[[ $design == "7.5 50 9.5 1 1.5 40" ]] && exit 1
while [[ $# -gt 0 ]]; do
    if [[ $1 == --results ]]; then printf '# design %s | dipoles 9\n1 2 3\n\n' "$design" >> "$2"; fi
    shift
done
TOOL
chmod +x "$work/kvarnis-nec"
mkdir "$work/here"
printf '# design 7.5 75 9.5 1 1.5 25 | dipoles 9\n' > "$work/here/runs.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }
status=0
(cd "$work/here" && KVARNIS_NEC="$work/kvarnis-nec" "$script" runs.txt -- --threads 1) > "$work/out" 2>&1 || status=$?
[[ $status == 1 ]] || fail "a refused run should end the series with 1, got $status"
[[ $(wc -l < "$work/calls") == 5 ]] || fail "five designs should have run: $(cat "$work/calls")"
grep -q "^7.5 75 9.5 1 1.5 25$" "$work/calls" && fail "a design in the file ran again"
[[ $(grep -c '^# design' "$work/here/runs.txt") == 5 ]] || fail "five blocks expected: $(cat "$work/here/runs.txt")"
grep -q "7.5 50 9.5 1 1.5 40 was refused" "$work/out" || fail "the refusal was not said: $(cat "$work/out")"

# Again: only the refused design runs.
: > "$work/calls"
(cd "$work/here" && KVARNIS_NEC="$work/kvarnis-nec" "$script" runs.txt) > "$work/out" 2>&1 || true
[[ $(cat "$work/calls") == "7.5 50 9.5 1 1.5 40" ]] || fail "only the refused design should run again: $(cat "$work/calls")"
echo "fdtd-cross-check: resumes and goes on"
