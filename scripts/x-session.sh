# Sourced by the scripts that drive the real program in a real X window.
#
# start_x_session DIR [WxHxDEPTH]: starts Xvfb on a free display with a
# screen of that size (1280x800x24 unless given; its log in DIR/xvfb.log),
# points DISPLAY at it and gives the program fresh settings and runtime
# folders under DIR; sets xvfb_pid. Returns non-zero when Xvfb does not start.
# stop_x_session: ends the program (app_pid, if set) and Xvfb.
# poll CMD...: runs CMD every 0.05 s until it succeeds; fails when it has not
# within KV_WAIT_SECONDS (default 60). The waits end at a deadline rather than
# after a count of tries, so a busy machine gets the time it needs and a quiet
# one loses none.
#
# The helpers for driving a window expect the script to define fail MESSAGE
# (ends the script) and windows (prints the ids of the visible windows of the
# programs it drives); those listed in $known are not new.
# focus ID: gives window ID the keyboard focus and waits until the X server
# says it has it. The keys pressed after it reach the program after that
# focus, in order, whatever the program is still busy with: no pause needed.
# key KEYS..., typ TEXT: presses keys, types text, in the focused window.
# clip_in TEXT, clip_out: writes, reads the clipboard.
# new_window: prints the id of a window not in $known; wait_new_window WHAT
# and wait_gone ID WHAT wait for one to appear or to close.
# save_as PATH: answers the file dialog that has just opened with PATH.
# window_title ID: the title of window ID. check_settled ID STATE: succeeds
# once the title of kvarnis-check's window ID tells its work ended as STATE
# (its title's first words) or ended otherwise (failed, stopped); the title
# says "STATE — $check_title".
# type_design A RIN GAIN LAMBDA_MIN LAMBDA_MAX D: types these six inputs into
# the main window of kvarnis, whose gain field has the focus, and leaves it on
# the calculate button; type_worked_example types the worked example.

kv_wait_seconds=${KV_WAIT_SECONDS:-60}

poll() {
  local deadline=$((SECONDS + kv_wait_seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

start_x_session() {
  local dir=$1 screen=${2:-1280x800x24} fd display=""
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "$screen" -nolisten tcp >"$dir/xvfb.log" 2>&1 &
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

focus() { xdotool windowfocus --sync "$1"; }
key() { xdotool key --clearmodifiers --delay 30 "$@"; }
typ() { xdotool type --delay 30 "$1"; }
clip_in() { printf '%s' "$1" | xclip -selection clipboard -i 2>/dev/null; }
clip_out() { xclip -selection clipboard -o 2>/dev/null || true; }
clip_holds_text() { [ -n "$(clip_out)" ]; }

new_window() {
  local id
  for id in $(windows); do
    case " ${known:-} " in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
  done
  return 1
}
window_gone() { ! windows | grep -qx "$1"; }
wait_new_window() { poll new_window || fail "no new window appeared ($1)"; }
wait_gone() { poll window_gone "$1" || fail "window $1 stayed open ($2)"; }

# Qt's file dialog: the name field has the focus; the pasted path replaces
# the suggested name.
save_as() {
  local dlg
  dlg=$(wait_new_window "save dialog")
  focus "$dlg"
  clip_in "$1"
  key ctrl+a ctrl+v Return
  wait_gone "$dlg" "save dialog"
}

window_title() { xdotool getwindowname "$1" 2>/dev/null || true; }
check_title="Кварнис — проверка и чертёж"
check_settled() {
  case "$(window_title "$1")" in
    "$2 — "*|"Проверка не удалась"*|"Проверка отменена"*|"Проверено без"*|"Лист сборки не"*|"Лист сборки записан без"*)
      return 0 ;;
  esac
  return 1
}

# Focus starts in the gain field; Tab visits the wavelengths, the calculate
# button, the tube diameter, the element table, the radius and the resistance.
# type_design A RIN GAIN LAMBDA_MIN LAMBDA_MAX D: types the six inputs.
type_design() {
  typ "$3"; key Tab
  typ "$4"; key Tab
  typ "$5"; key Tab Tab          # over the calculate button
  typ "$6"; key Tab Tab          # save button and result fields disabled: table, radius
  typ "$1"; key Tab
  typ "$2"; key Tab              # back to the gain field
  key Tab Tab Tab                # minimum, maximum wavelength, calculate
}
type_worked_example() { type_design 5 75 8 1 2 12; }
