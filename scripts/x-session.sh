# Sourced by the scripts that drive the real program in a real X window.
#
# start_x_session DIR: starts Xvfb on a free display (its log in DIR/xvfb.log),
# points DISPLAY at it and gives the program fresh settings and runtime
# folders under DIR; sets xvfb_pid. Returns non-zero when Xvfb does not start.
# stop_x_session: ends the program (app_pid, if set) and Xvfb.
# poll CMD...: runs CMD every 0.05 s until it succeeds; fails when it has not
# within KV_WAIT_SECONDS (default 60). The waits end at a deadline rather than
# after a count of tries, so a busy machine gets the time it needs and a quiet
# one loses none.

kv_wait_seconds=${KV_WAIT_SECONDS:-60}

poll() {
  local deadline=$((SECONDS + kv_wait_seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

start_x_session() {
  local dir=$1 fd display=""
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local deadline=$((SECONDS + kv_wait_seconds))
  while [ -z "$display" ] && [ "$SECONDS" -lt "$deadline" ]; do
    read -r -t 0.1 display <&"$fd" || true
  done
  exec {fd}<&-
  [ -n "$display" ] || return 1
  export DISPLAY=":$display"
  export XDG_CONFIG_HOME="$dir/config"
  export XDG_RUNTIME_DIR="$dir/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM
}

stop_x_session() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}
