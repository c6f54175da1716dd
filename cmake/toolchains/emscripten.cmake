# WebAssembly with Debian's emscripten, the programs (the tests) run by node:
#   cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/emscripten.cmake -DKV_CORE_ONLY=ON
# Debian's emscripten 3.1.6 under node 20 needs two things from outside:
# NODE_PATH=/usr/share/nodejs, where its optimiser (run when linking at -O2
# and above) finds Debian's acorn module; and node's fetch turned off, since
# its loader would take the .wasm file's path for a URL to fetch.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
# Every error of the core is an exception; emscripten's default compiles
# throws that no catch can stop.
set(CMAKE_C_FLAGS_INIT "-fexceptions")
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
# NODERAWFS: the program sees node's own file system (the tests' data and
# golden files, their temporary folders) instead of one in memory; the
# tables of a large design need memory to grow.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1")
