#!/usr/bin/env bash
# Installs what Quorvo needs, builds it with warnings as errors and runs
# every test headless, with a throwaway PostgreSQL server for the tests of
# the server back end (stopped at the end, whatever happens).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
source scripts/pg-test-server.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@"
