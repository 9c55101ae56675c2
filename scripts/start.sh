#!/usr/bin/env bash
# Installs what Quorvo needs, builds it and starts the program on the
# database file in the user's data folder, outside the repository, so that
# no rebuild, `rm -rf build` or `git clean` can touch the books.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

data="${XDG_DATA_HOME:-$HOME/.local/share}/Quorvo"
mkdir -p "$data"
# Books an earlier version kept in the build folder move out of harm's way.
if [ -f build/bin/quorvo-e.mdb ]; then
  if [ -e "$data/quorvo-e.mdb" ]; then
    echo "Note: build/bin/quorvo-e.mdb is not used; the program works on $data/quorvo-e.mdb." >&2
  else
    mv build/bin/quorvo-e.mdb "$data/quorvo-e.mdb"
    echo "Moved build/bin/quorvo-e.mdb to $data/quorvo-e.mdb." >&2
  fi
fi
exec build/bin/quorvo --database "$data/quorvo-e.mdb" "$@"
