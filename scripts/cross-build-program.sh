#!/bin/bash
# The whole program (Qt included) for 64-bit Arm, built on an x86-64 Debian 12
# without multiarch: Debian's arm64 packages of Qt and the other libraries are
# downloaded with an apt of their own (its lists and cache under the sysroot's
# folder, this machine's installed packages untouched) and unpacked into a
# sysroot; the cross compiler (g++-aarch64-linux-gnu) builds against it, and
# Qt's code generators (moc, uic, rcc) are this machine's (QT_HOST_PATH).
#   scripts/cross-build-program.sh            # sysroot in build-arm64-sysroot,
#                                             # build in build-arm64-program
# Then, for instance (qemu-user; Qt finds its plugins only when told where):
#   qemu-aarch64 -L build-arm64-sysroot build-arm64-program/bin/kvarnis-nec range 5 1 2
#   cd build-arm64-program/lib/kvarnis && QT_QPA_PLATFORM=offscreen \
#     QT_PLUGIN_PATH=$PWD/../../../build-arm64-sysroot/usr/lib/aarch64-linux-gnu/qt6/plugins \
#     qemu-aarch64 -L ../../../build-arm64-sysroot ./kvarnis
# Not part of the test command: 231 packages (560 MB unpacked) to download,
# and the program's 103 build steps took about 25 minutes on the two busy
# cores of the build machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sysroot=${KV_SYSROOT:-$root/build-arm64-sysroot}
build=${KV_BUILD_DIR:-$root/build-arm64-program}
jobs=${KV_JOBS:-2}
arch=arm64
triplet=aarch64-linux-gnu

# What the program's CMake looks for, as arm64 packages (the development
# packages bring their libraries along).
packages=(qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev libhdf5-dev
  libcli11-dev nlohmann-json3-dev libc6-dev)

apt_dir=$sysroot.apt
if [ ! -f "$sysroot/.complete" ]; then
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources" "$apt_dir/preferences" "$sysroot"
  : >"$apt_dir/status"
  cp /etc/apt/sources.list.d/*.sources "$apt_dir/sources/" 2>/dev/null || true
  grep -l '^Types: *deb-src' "$apt_dir"/sources/*.sources 2>/dev/null | xargs -r rm -f
  [ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$apt_dir/sources/debian.list"
  apt_opts=(-o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
    -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=$apt_dir/status"
    -o "Dir::Cache=$apt_dir" -o "Dir::Cache::Archives=$apt_dir/archives"
    -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
    -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt_dir/preferences"
    -o "APT::Install-Recommends=false" -o "Debug::NoLocking=true")
  apt-get "${apt_opts[@]}" update -qq
  apt-get "${apt_opts[@]}" install -y -qq --download-only "${packages[@]}"
  for deb in "$apt_dir"/archives/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # Debian 12 keeps /lib, /lib64 and /bin under /usr (merged /usr); and
  # absolute links inside the packages point into the sysroot, not here.
  for d in lib lib64 bin sbin; do
    [ -e "$sysroot/$d" ] || [ ! -d "$sysroot/usr/$d" ] || ln -s "usr/$d" "$sysroot/$d"
  done
  find "$sysroot" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    ln -sfn "$sysroot$(readlink "$link")" "$link"
  done
  # What the packages' scripts would do (update-alternatives): HDF5's
  # serial flavour as plain hdf5.
  pc=$sysroot/usr/lib/$triplet/pkgconfig
  [ -e "$pc/hdf5.pc" ] || ln -s hdf5-serial.pc "$pc/hdf5.pc"
  touch "$sysroot/.complete"
fi

# ccache with a base folder rewrites --sysroot into a relative path, and CMake
# then takes the sysroot's include folder for one of its own, to be named
# with -isystem, ahead of the C++ library's: the build would break on it.
unset CCACHE_BASEDIR
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$triplet.cmake \
  -DCMAKE_SYSROOT="$sysroot" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER}
cmake --build "$build" -j "$jobs" --target kvarnis kvarnis-check kvarnis-nec
