#!/usr/bin/env bash
# Installs the Debian packages Quorvo needs to build, run and test.
# Does nothing when they are all present, so it is safe to run every time.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev
  libpq-dev postgresql-15
  libbenchmark-dev
  fp-utils
  fonts-dejavu-core fonts-cantarell
  poppler-utils
  librsvg2-bin dpkg-dev desktop-file-utils appstream
  xdg-utils
  python3
)
# Extra packages a caller needs (the fuzzing build wants clang).
read -r -a extra <<<"${QUORVO_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
