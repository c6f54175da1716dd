#!/usr/bin/env bash
# Builds nec2c for the page from Debian's own source package: a WebAssembly
# module that a Worker instantiates afresh for every run (nec2c keeps its
# state in globals), reading its deck from and writing its printout to a
# file system in memory.
#
#   web/check/build-nec2c.sh OUT_DIR     # leaves OUT_DIR/nec2c.js and .wasm
#
# The source comes from `apt-get source nec2c` (scripts/install-deps.sh adds
# the source entries). nec2c needs no patch for the browser: its signal
# handlers are never called there, times() answers zeros (the printout's
# run times read 0), and its exit() at the end of a run comes back to
# callMain as the exit status. Its config.h is the one configure would
# write, reduced to the one name the sources read (PACKAGE_STRING).
# Nothing is rebuilt while the source package's version and this script
# are unchanged.
set -euo pipefail
out=$1
mkdir -p "$out"
out=$(cd "$out" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

version=$(apt-cache showsrc nec2c 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n1)
if [ -z "$version" ]; then
  echo "build-nec2c: no source package nec2c (scripts/install-deps.sh adds the source entries)" >&2
  exit 1
fi
stamp="$version $(sha256sum "$here/build-nec2c.sh" | cut -c1-16)"
if [ -f "$out/nec2c.wasm" ] && [ -f "$out/nec2c.js" ] && [ "$(cat "$out/stamp" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

src="$out/src"
rm -rf "$src"
mkdir -p "$src"
(cd "$src" && apt-get source --only-source -qq nec2c="$version" >/dev/null 2>&1) || {
  echo "build-nec2c: apt-get source nec2c=$version failed" >&2
  exit 1
}
tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'nec2c-*' | head -n1)
upstream=${version%-*}
printf '#define PACKAGE_STRING "nec2c %s"\n' "$upstream" >"$tree/config.h"

# -O3 as Debian's own build; memory grows up to the 2 GB this emscripten can
# address (a deck at the segment limit needs about 1 GB).
emcc -O3 -DHAVE_CONFIG_H -I"$tree" "$tree"/*.c -lm -o "$out/nec2c.js" \
  -sMODULARIZE=1 -sEXPORT_NAME=createNec2c -sENVIRONMENT=web,worker,node \
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2147483648 -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 \
  -sFORCE_FILESYSTEM=1 -sDYNAMIC_EXECUTION=0 \
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS']"
cp "$tree/COPYING" "$out/COPYING"
echo "$stamp" >"$out/stamp"
