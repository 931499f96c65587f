#!/usr/bin/env bash
# Times the converter end to end (read, parse, sort, list, export, write and
# sync) on a generated survey, for each format, and prints the output rate
# (output size / wall time) and the peak memory.
#   bench/convert.sh [LINES] [SURVEY]
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
survey=${2:-/tmp/brisolde-survey-$lines.txt}
[ -s "$survey" ] || build/bin/brisolde-gen-survey "$lines" > "$survey"
size=$(stat -c %s "$survey")
out=$(mktemp)
converter=${CONVERTER:-build/bin/brisolde-convert}
for format in old new pcx5 kml gpx; do
  for points in all first; do
    best=
    for run in 1 2 3; do
      stats=$( { /usr/bin/time -f "%e %M" "$converter" --format "$format" --points "$points" \
                 "$survey" "$out"; } 2>&1 )
      secs=${stats% *}
      kib=${stats#* }
      if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; peak=$kib; fi
    done
    bytes=$(stat -c %s "$out")
    printf '%-5s %-6s best of 3: %5.2f s, %6.1f MB/s, peak %6.1f MB (%.2f x the survey), output %d bytes\n' \
      "$format" "$points" "$best" "$(awk "BEGIN{print $bytes/1e6/$best}")" "$(awk "BEGIN{print $peak/1024}")" \
      "$(awk "BEGIN{print $peak*1024/$size}")" "$bytes"
  done
done
rm -f "$out"
