#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for the
# given number of seconds (default 60) from the seed corpus, after replaying
# every kept crash case.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

bash scripts/setup.sh clang libclang-rt-14-dev >/dev/null
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISOLDE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"

for target in build-fuzz/bin/fuzz_*; do
  name=$(basename "$target")
  seeds=fuzz/corpus
  [ -d "fuzz/corpus-${name#fuzz_}" ] && seeds="fuzz/corpus-${name#fuzz_}"
  work=$(mktemp -d)
  if compgen -G "fuzz/regressions/$name/*" >/dev/null; then
    echo "replaying kept cases with $name"
    "$target" fuzz/regressions/"$name"/*
  fi
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
       -artifact_prefix="$work/" "$work" "$seeds" > "$work.log" 2>&1; then
    tail -n 60 "$work.log"
    echo "$name failed; the input that did it is in $work (keep it in fuzz/regressions/$name/)" >&2
    exit 1
  fi
  grep -E '^(Done|stat::new_units_added)' "$work.log"
  rm -rf "$work" "$work.log"
done
