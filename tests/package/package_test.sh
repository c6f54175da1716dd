#!/usr/bin/env bash
# The Debian package as a user gets it: builds it with cpack, checks it with
# lintian, checks its metadata, files, stripped binaries, desktop entry and
# AppStream metadata, unpacks it into a scratch root and starts the unpacked
# program once through its desktop entry's command, in a real X window (Xvfb),
# as a user who is not root. The user calculates a short-wave design and saves
# the report and the model through the real file dialogs, accepting the names
# they propose: both files must land in the user's documents folder. Leaves a
# screenshot of the installed program's window.
#
# usage: package_test.sh <build dir> <screenshot path>
set -euo pipefail

build=$1
screenshot=$2

source "$(dirname "$0")/../../scripts/x-session.sh"
work=$(mktemp -d)
chmod 755 "$work"  # the user reaches the unpacked program through it
created_user=""
program_gone() { [ -z "${app_pid:-}" ] || [ ! -e "/proc/$app_pid" ]; }
cleanup() {
  stop_x_session
  poll program_gone || true  # the user's program must be gone before the user
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
  [ -n "$created_user" ] && userdel "$created_user" 2>/dev/null || true
}
trap cleanup EXIT

fail() { echo "package: FAIL: $*" >&2; exit 1; }

# The package.
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}
# Debian's own checks of a binary package; "pedantic" and "info" tags are advice.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

depends=$(dpkg-deb --field "$deb" Depends)
echo "package: Depends: $depends"
case "$depends" in *libqt6widgets6*) ;; *) fail "no dependency on the Qt widgets library" ;; esac
if grep -qE -- '-dev\b|cmake|ninja|gtest|benchmark' <<<"$depends"; then
  fail "a build-time package among the dependencies"
fi
[ "$(dpkg-deb --field "$deb" Package)" = kvarnis ] || fail "package name"

root="$work/root"
dpkg-deb -x "$deb" "$root"
app_id=io.github.kvarnis.Kvarnis
for f in usr/bin/kvarnis usr/lib/kvarnis/kvarnis usr/lib/kvarnis/datebase.txt \
         "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
         "usr/share/icons/hicolor/scalable/apps/$app_id.svg" usr/share/man/man1/kvarnis.1.gz \
         usr/bin/kvarnis-nec usr/share/man/man1/kvarnis-nec.1.gz \
         usr/bin/kvarnis-check usr/share/man/man1/kvarnis-check.1.gz usr/share/doc/kvarnis/copyright; do
  [ -f "$root/$f" ] || fail "$f is not in the package"
done
cmp "$root/usr/lib/kvarnis/datebase.txt" "$(dirname "$0")/../../data/datebase.txt" || fail "datebase.txt differs"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/kvarnis/copyright" || fail "copyright is not in the Debian format"
zcat "$root/usr/share/man/man1/kvarnis.1.gz" | grep -q '^\.TH KVARNIS 1' || fail "man page"
zcat "$root/usr/share/man/man1/kvarnis-nec.1.gz" | grep -qi '^\.TH "\?KVARNIS-NEC"\? 1' || fail "man page of kvarnis-nec"

# Every binary stripped of its debug information and symbols.
elves=0
while IFS= read -r -d '' f; do
  readelf -h "$f" >/dev/null 2>&1 || continue
  elves=$((elves + 1))
  if readelf -S "$f" | grep -qE '\.debug_|\.symtab'; then fail "${f#"$root"} is not stripped"; fi
done < <(find "$root/usr" -type f -print0)
[ "$elves" -ge 1 ] || fail "no program in the package"

desktop="$root/usr/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "desktop entry"
grep -q '^Categories=.*HamRadio;' "$desktop" || fail "desktop entry not in HamRadio"
grep -q "^Icon=$app_id\$" "$desktop" || fail "desktop entry icon"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "AppStream metadata"; }
# The check program, whenever the build made it, with its entry that opens a
# saved model: the .maa type and its glob.
if [ -e "$build/bin/kvarnis-check" ] || [ -e "$root/usr/bin/kvarnis-check" ]; then
  check_desktop="$root/usr/share/applications/kvarnis-check.desktop"
  for f in usr/bin/kvarnis-check usr/share/applications/kvarnis-check.desktop \
           usr/share/metainfo/io.github.kvarnis.KvarnisCheck.metainfo.xml \
           usr/share/icons/hicolor/scalable/apps/kvarnis-check.svg usr/share/man/man1/kvarnis-check.1.gz \
           usr/share/mime/packages/kvarnis-maa.xml; do
    [ -f "$root/$f" ] || fail "$f is not in the package"
  done
  "$(dirname "$0")/check_entry_test.sh" "$check_desktop" \
    "$root/usr/share/metainfo/io.github.kvarnis.KvarnisCheck.metainfo.xml" \
    "$root/usr/share/mime/packages/kvarnis-maa.xml" || fail "kvarnis-check's desktop entry, metadata or file type"
  zcat "$root/usr/share/man/man1/kvarnis-check.1.gz" | grep -q '^\.TH KVARNIS-CHECK 1' || fail "man page of kvarnis-check"
fi

# Exec= is the launcher found on PATH, whatever the prefix; no field codes.
command=$(sed -n 's/^Exec=//p' "$desktop")
[ "$command" = kvarnis ] || fail "Exec=$command"

# Installed, the program's folder is not the user's to write in; unpacked by
# a user who is not root it would be, so it is made read-only.
chmod -R a-w "$root/usr"

# A user who is not root, with a home of its own in the scratch folder.
home="$work/home"
mkdir -p "$home"
if [ "$(id -u)" -eq 0 ]; then
  user=kvarnis-pkg-test
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
    created_user=$user
  fi
  chown "$user:" "$home"
  as_user() { runuser -u "$user" -- "$@"; }
else
  as_user() { "$@"; }
fi

start_x_session "$work" || fail "Xvfb did not start"
as_user env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" DISPLAY="$DISPLAY" \
  XDG_RUNTIME_DIR="$home/runtime" LANG=ru_RU.UTF-8 \
  sh -c "mkdir -m 700 -p \"\$XDG_RUNTIME_DIR\" && exec $command" >"$work/app.log" 2>&1 &

# The window helpers are x-session.sh's; a window that does not come shows
# the program's output first.
windows() { xdotool search --onlyvisible --classname '^kvarnis$' 2>/dev/null || true; }
known=""
wait_new_window() { poll new_window || { cat "$work/app.log" >&2; fail "no new window appeared ($1)"; }; }
accept() {  # waits for a dialog or box, presses Return in it, waits until it closes
  local id
  id=$(wait_new_window "$1")
  focus "$id"
  key Return
  wait_gone "$id" "$1"
}

main=$(wait_new_window "main window")
known=$main
app_pid=$(xdotool getwindowpid "$main")
[ "$(stat -c %U "/proc/$app_pid")" != root ] || fail "the program runs as root"
focus "$main"

# Focus starts in the gain field: gain, both wavelengths, (calculate), tube
# diameter, (table), radius, resistance; then back to calculate.
typ "11,2"; key Tab
typ "10";   key Tab
typ "21,5"; key Tab Tab
typ "30";   key Tab Tab
typ "12";   key Tab
typ "50";   key Tab Tab Tab Tab
key space
# tau, read back through the clipboard, tells the results are there before
# the screenshot is taken.
key Tab Tab Tab Tab            # tube diameter, save, table, tau
clip_in ""
key ctrl+a ctrl+c
poll clip_holds_text || fail "tau was not shown"
import -window "$main" "$screenshot" 2>/dev/null || echo "package: no screenshot (import failed)"

key shift+Tab shift+Tab        # the table, save
key space
accept "report save dialog"    # the name it proposes, in the folder it opens in
accept "report saved message"
prompt=$(wait_new_window "prompt window")
known="$known $prompt"
focus "$prompt"
key space                      # "Да"
accept "model save dialog"
accept "model saved message"
wait_gone "$prompt" "prompt window"

documents="$home/Documents"
for f in antenna.txt antenna.maa; do
  [ -s "$documents/$f" ] || { ls -laR "$home" >&2; fail "$f is not in the documents folder"; }
  [ "$(stat -c %u "$documents/$f")" = "$(stat -c %u "$home")" ] || fail "$f is not the user's"
done
report=$(iconv -f cp1251 -t utf-8 "$documents/antenna.txt" | tr -d '\r')
# The shipped table decides tau, so only the report's shape is checked here:
# the inputs as typed, L with a decimal comma, and every dipole's row in order.
grep -q '^lambda min= 10 м, lambda max= 21,5 м$' <<<"$report" || { echo "$report" >&2; fail "report's wavelengths"; }
grep -q '^L= [0-9]*,[0-9]* м$' <<<"$report" || { echo "$report" >&2; fail "report's length"; }
dipoles=$(awk '/^Плечи антенны/ { rows = 1; next }
               rows && $1 ~ /^[0-9]+$/ { if ($1 != ++n || $2 !~ /^[0-9]+,[0-9]+$/) exit 1 }
               END { print n + 0 }' <<<"$report") || fail "dipole rows out of order"
[ "$dipoles" -ge 10 ] || { echo "$report" >&2; fail "only $dipoles dipoles in the report"; }

echo "package: installed program saved antenna.txt and antenna.maa in the user's documents folder; screenshot in $screenshot"
echo "1 passed, 0 failed"
