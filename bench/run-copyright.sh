#!/usr/bin/env bash
# Copyright report benchmark: a collated year of the copyright report (100,000 carts,
# 5,000,000 plays) against the bare SQL query giving the same counts, in one run. Prints the
# ratio of the medians (aim: below 1.5) and the longest stall of the main thread's event
# loop (aim: below 50 ms).
#
#   bench/run-copyright.sh BUILD_DIR [REPETITIONS]
#
# Uses the storage benchmark's station in BUILD_DIR/bench/bench-station, made by
# make_station on first use (a minute or two) and reused after. Builds nothing. Exits
# non-zero only when a command fails or the answers differ, never because of a figure.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [REPETITIONS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
for program in storage/make_station reports/copyright_bench; do
  if [[ ! -x "$build/bench/$program" ]]; then
    echo "$build/bench/$program is missing; build the project in $build first." >&2
    exit 1
  fi
done
station_dir="$build/bench/bench-station"
mkdir -p "$station_dir"
station="$station_dir/Havrel3.mdb"
"$build/bench/storage/make_station" "$station"
"$build/bench/reports/copyright_bench" "$station" "${2:-3}"
