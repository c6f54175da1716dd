# What Debian's cross toolchains share, for the files beside this one (each
# sets KV_TARGET_TRIPLET, CMAKE_SYSTEM_PROCESSOR and KV_QEMU): the compiler
# <triplet>-g++, the target's libraries and multiarch packages under
# /usr/<triplet> and /usr/lib/<triplet>, and the target's programs (tests,
# GoogleTest's discovery) run by qemu-user with the target's loader and
# libraries from /usr/<triplet>.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KV_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KV_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KV_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${KV_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(CMAKE_SYSROOT)
  # A sysroot of the target's unpacked Debian packages
  # (scripts/cross-build-program.sh): its pkg-config files, its paths.
  set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_SYSROOT}/usr/lib/${KV_TARGET_TRIPLET}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KV_QEMU} -L ${CMAKE_SYSROOT})
else()
  # Multiarch packages (libfoo-dev:arm64) put their pkg-config files here.
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KV_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KV_QEMU} -L /usr/${KV_TARGET_TRIPLET})
endif()
