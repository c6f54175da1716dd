#!/usr/bin/env bash
# Installs the Debian packages Кварнис needs. Run as root (or through sudo).
# Packages that are already installed are skipped.
#
#   ./scripts/install-deps.sh run    # building and running the programs (the
#                                    # check window runs the solver nec2c)
#   ./scripts/install-deps.sh test   # that, and everything the tests, fuzzers,
#                                    # benchmarks and the package need (default)
set -euo pipefail

what=${1:-test}

run_packages=(
  build-essential
  cmake
  ninja-build
  pkg-config
  qt6-base-dev
  qt6-translations-l10n
  libgl-dev
  fonts-dejavu-core
  fonts-dejavu-extra
  libcli11-dev
  nlohmann-json3-dev
  qt6-charts-dev
  qt6-svg-dev
  libqt6opengl6-dev
  libhdf5-dev
  nec2c
)

test_packages=(
  clang
  clang-format
  libmpfr-dev
  libclang-rt-14-dev
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  xvfb
  xauth
  xfonts-base
  xdotool
  xclip
  x11-utils
  imagemagick
  time
  procps
  dpkg-dev
  lintian
  desktop-file-utils
  appstream
  passwd
  util-linux
  mount
  fuse3
  fusefat
  exfat-fuse
  dosfstools
  exfatprogs
  locales
  librsvg2-bin
  poppler-utils
  g++-aarch64-linux-gnu
  g++-arm-linux-gnueabihf
  qemu-user
  emscripten
  nodejs
  chromium
  firefox-esr
)

case "$what" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps ($what): all packages present"
else
  echo "install-deps ($what): installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page builds nec2c from Debian's own source package (apt-get source
# nec2c, web/check/build-nec2c.sh): source entries made from the machine's
# own package entries, where it has none.
if [ "$what" = test ] && [ -z "$(apt-cache showsrc nec2c 2>/dev/null)" ]; then
  echo "install-deps ($what): adding source entries for the packages' sources"
  src_list=/etc/apt/sources.list.d/kvarnis-deb-src.sources
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$src_list" ] && sed 's/^Types: deb$/Types: deb-src/' "$f"
    echo
  done | $SUDO tee "$src_list" >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/kvarnis-deb-src.list >/dev/null
  fi
  $SUDO apt-get update -qq
fi

# The tests read numbers as a Russian user's locale writes them.
if [ "$what" = test ] && ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  echo "install-deps ($what): generating the locale ru_RU.UTF-8"
  $SUDO sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen ru_RU.UTF-8 >/dev/null
fi
