#!/usr/bin/env bash
# Renders the main window with a survey open to docs/screenshot.png, as the
# README shows it. Uses the offscreen platform, so no display is needed.
#   scripts/screenshot.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target brisolde-screenshot -j"$(nproc)"
mkdir -p docs
# Wide enough for every column of the list.
QT_QPA_PLATFORM=offscreen "$build/bin/brisolde-screenshot" tests/data/shell/screenshot-survey.txt docs/screenshot.png --size=760x500
echo "docs/screenshot.png written"
