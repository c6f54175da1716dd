#!/usr/bin/env bash
# Installs what is missing, builds the program and the design tool kvarnis-nec,
# and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kvarnis kvarnis-nec
cd build/app && exec ./kvarnis
