# Sourced by the scripts that drive the real program in a real X window.
#
# start_x_session DIR: starts Xvfb on a free display (its log in DIR/xvfb.log),
# points DISPLAY at it and gives the program fresh settings and runtime
# folders under DIR; sets xvfb_pid. Returns non-zero when Xvfb does not start.
# stop_x_session: ends the program (app_pid, if set) and Xvfb.

start_x_session() {
  local dir=$1 fd display=""
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    read -r -t 0.1 display <&"$fd" || true
    [ -n "$display" ] && break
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
