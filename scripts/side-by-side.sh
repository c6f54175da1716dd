# Sourced by the scripts that run work side by side (fuzz.sh, test.sh): runs
# named jobs a few at a time, in the order they were added, and keeps each
# one's exit status and time.
#
#   side_by_side_add NAME COMMAND [ARGUMENTS...]   # a command or a function
#   side_by_side_run JOBS                          # JOBS at a time; 1 if any failed
#   side_by_side_times                             # "   NAME   12 s" for each, in order
#
# A job's output is its own business: it goes where the job sends it, so a
# caller that wants it in a log redirects inside the job.

side_by_side_names=()
side_by_side_commands=()
side_by_side_status=()
side_by_side_seconds=()

side_by_side_add() {
  side_by_side_names+=("$1")
  shift
  side_by_side_commands+=("$(printf '%q ' "$@")")
}

side_by_side_run() {
  local jobs=$1 results i running=0 failed=0
  results=$(mktemp -d)
  for i in "${!side_by_side_names[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    (
      start=$SECONDS
      status=0
      eval "${side_by_side_commands[$i]}" || status=$?
      echo "$status $((SECONDS - start))" >"$results/$i"
    ) &
    running=$((running + 1))
  done
  wait
  for i in "${!side_by_side_names[@]}"; do
    local status=1 seconds=0
    if [ -f "$results/$i" ]; then
      read -r status seconds <"$results/$i"
    fi
    side_by_side_status[$i]=$status
    side_by_side_seconds[$i]=$seconds
    if [ "$status" -ne 0 ]; then failed=1; fi
  done
  rm -rf "$results"
  return $failed
}

side_by_side_times() {
  local i
  for i in "${!side_by_side_names[@]}"; do
    printf '   %-24s %5d s%s\n' "${side_by_side_names[$i]}" "${side_by_side_seconds[$i]:-0}" \
      "$([ "${side_by_side_status[$i]:-1}" = 0 ] || echo "  FAILED (exit ${side_by_side_status[$i]:-?})")"
  done
}
