#!/usr/bin/env bash
# Installs what building and running need, builds the program, its check
# window kvarnis-check and the design tool kvarnis-nec (the preset "run",
# CMakePresets.json), and starts the program.
#
# The build folder is laid out as an installation: build/bin holds
# kvarnis-check, kvarnis-nec and the launcher kvarnis, build/lib/kvarnis the
# program with its design table. The programs find each other there as they
# do installed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run
cmake --preset run
cmake --build --preset run -j "$(nproc)"
exec build/bin/kvarnis "$@"
