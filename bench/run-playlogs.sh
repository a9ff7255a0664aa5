#!/usr/bin/env bash
# Play logs benchmark: the play logs report's list for a month and a year of the storage bench
# station's plays (per play and collated) against the bare SQL query, with the longest stall
# of the event loop and the memory per listed play; and a year of reconciliation files against
# a plain C loop writing the same bytes. Prints medians and ratios.
#
#   bench/run-playlogs.sh BUILD_DIR [REPETITIONS] [files|lists]
#
# The station is the storage benchmark's (BUILD_DIR/bench/bench-station/Havrel3.mdb), made
# by make_station when missing. Builds nothing. Exits non-zero only when a command or a check
# fails, never because of a ratio.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [REPETITIONS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
repetitions=${2:-3}
program="$build/bench/playlogs/playlogs_bench"
maker="$build/bench/storage/make_station"

for binary in "$program" "$maker"; do
  if [[ ! -x "$binary" ]]; then
    echo "$binary is missing; build the project in $build first." >&2
    exit 1
  fi
done

station_dir="$build/bench/bench-station"
mkdir -p "$station_dir"
"$maker" "$station_dir/Havrel3.mdb"
work=$(mktemp -d "$build/bench/playlogs-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$program" "$station_dir/Havrel3.mdb" "$work" "$repetitions" "${3:-}"
