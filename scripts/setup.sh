#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs (only those missing) and
# configures and builds the tree in build/.
#   scripts/setup.sh [extra packages...]
set -euo pipefail
cd "$(dirname "$0")/.."

# zlib1g-dev: gzip-packed surveys. libsqlite3-dev: Kismet logs and the WiGLE
# app's database (the tests also make such files with it). libzip-dev: KMZ
# archives. libxml2-utils (xmllint), python3-jsonschema, gdal-bin and
# gpsbabel: the tests check the KML, GPX and GeoJSON files against their
# schemas and read them back with real readers.
packages=(cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools zlib1g-dev libsqlite3-dev libzip-dev libgl-dev
          libxkbcommon-dev fonts-dejavu-core fonts-liberation2 libxml2-utils python3-jsonschema gdal-bin gpsbabel "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
