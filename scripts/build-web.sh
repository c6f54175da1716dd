#!/usr/bin/env bash
# Builds the page: build-web/kvarnis.html, one self-contained file (the
# calculator's WebAssembly, the script, the styles and the design table
# inside), and the same site as separate files in build-web/site/.
#
#   scripts/build-web.sh                    # the page with data/datebase.txt
#   scripts/build-web.sh --table FILE --out DIR
#                                           # another table, another folder
#                                           # (the tests' fixture table)
# Needs emscripten and node (scripts/install-deps.sh); the npm packages of
# web/package-lock.json are installed into web/node_modules.
set -euo pipefail
cd "$(dirname "$0")/.."

table=data/datebase.txt
out=build-web
while [ $# -gt 0 ]; do
  case "$1" in
    --table) table=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--table FILE] [--out DIR]" >&2; exit 2 ;;
  esac
done

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# The core for the browser, in a folder of its own beside the page.
cmake -S . -B build-web-core -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/emscripten.cmake \
  -DKV_CORE_ONLY=ON -DKV_BUILD_WEB=ON -DKV_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "${launcher[@]}" >/dev/null
cmake --build build-web-core -j "$(nproc)" --target kvarnis_core kvarnis_check_core
# nec2c from Debian's source package, rebuilt only when its version or its
# build changed.
NODE_PATH=/usr/share/nodejs web/check/build-nec2c.sh build-web-nec2c

if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  # puppeteer-core drives Debian's Firefox: no browser is downloaded.
  (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
node web/build.mjs --core build-web-core/web/kvarnis_core.js --check-core build-web-core/web/check/kvarnis_check_core.js \
  --nec2c build-web-nec2c/nec2c.js --table "$table" --out "$out"
