#!/usr/bin/env bash
# Installs what building and running need, builds the program and the design
# tool kvarnis-nec, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)" --target kvarnis kvarnis-nec
cd build/app && exec ./kvarnis
