#!/usr/bin/env bash
# Times the converter end to end (read, parse, sort, list, export, write and
# sync) on a generated survey (or any survey given, a Kismet log too), for each format and point selection, and prints
# the output rate (output size / wall time) and the peak memory.
#   bench/convert.sh [LINES] [SURVEY] [CASES...]
# CASES are "FORMAT POINTS" pairs such as "pcx5 all" (default: every format
# with all and first, and pcx5 with strongest). RUNS=N takes the best of N
# runs (default 5); CONVERTER=path times another build of the converter.
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
survey=${2:-/tmp/brisolde-survey-$lines.txt}
shift $(( $# < 2 ? $# : 2 ))
cases=("$@")
if ((${#cases[@]} == 0)); then
  cases=("old all" "old first" "new all" "new first" "pcx5 all" "pcx5 first" "pcx5 strongest"
         "kml all" "kml first" "gpx all" "gpx first" "geojson all" "geojson first" "kmz all")
fi
runs=${RUNS:-5}
[ -s "$survey" ] || build/bin/brisolde-gen-survey "$lines" > "$survey"
size=$(stat -c %s "$survey")
out=$(mktemp)
timing=$(mktemp)
converter=${CONVERTER:-build/bin/brisolde-convert}
for c in "${cases[@]}"; do
  read -r format points <<< "$c"
  best=
  for ((run = 1; run <= runs; run++)); do
    /usr/bin/time -f "%e %M" -o "$timing" "$converter" --format "$format" --points "$points" \
      "$survey" "$out" 2>/dev/null
    stats=$(tail -n 1 "$timing")
    secs=${stats% *}
    kib=${stats#* }
    if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; peak=$kib; fi
  done
  bytes=$(stat -c %s "$out")
  printf '%-5s %-9s best of %d: %5.2f s, %6.1f MB/s, peak %6.1f MB (%.2f x the survey), output %d bytes\n' \
    "$format" "$points" "$runs" "$best" "$(awk "BEGIN{print $bytes/1e6/$best}")" "$(awk "BEGIN{print $peak/1024}")" \
    "$(awk "BEGIN{print $peak*1024/$size}")" "$bytes"
done
rm -f "$out" "$timing"
