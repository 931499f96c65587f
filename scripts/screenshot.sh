#!/usr/bin/env bash
# Renders the main window with two surveys open (the scanner's export and a
# WiGLE CSV file) to docs/screenshot.png, and the same with Google Earth KML
# chosen to docs/screenshot-kml.png, as the README shows them. Uses the
# offscreen platform, so no display is needed.
#   scripts/screenshot.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target brisolde-screenshot -j"$(nproc)"
mkdir -p docs
surveys=(tests/data/shell/screenshot-survey.txt tests/data/shell/screenshot-survey.csv)
# The first start's size: every column of the list, the summary field and
# the map beside them (its grid; no base map).
size=--size=1000x660
QT_QPA_PLATFORM=offscreen "$build/bin/brisolde-screenshot" "${surveys[@]}" docs/screenshot.png "$size"
QT_QPA_PLATFORM=offscreen "$build/bin/brisolde-screenshot" "${surveys[@]}" docs/screenshot-kml.png "$size" --format=kml
echo "docs/screenshot.png and docs/screenshot-kml.png written"
