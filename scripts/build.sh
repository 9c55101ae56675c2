#!/usr/bin/env bash
# Configures and builds Quorvo into build/ (the program directory is build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
build_type="${QUORVO_BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DQUORVO_WERROR=ON "$@" >/dev/null
cmake --build build
