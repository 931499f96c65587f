#!/usr/bin/env bash
# Builds everything (installing what is missing) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ ! -x build/bin/brisolde ]; then
  echo "The desktop program is not built yet; build/bin/brisolde-convert is." >&2
  exit 1
fi
exec build/bin/brisolde "$@"
