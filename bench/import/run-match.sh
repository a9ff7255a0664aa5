#!/usr/bin/env bash
# Match search benchmark: the import wizard's search for 50 items over the 150,000 carts of
# the cart search benchmark's station, against the bare SQL query, in one run.
#
#   bench/import/run-match.sh BUILD_DIR [REPETITIONS]
#
# The station is made by bench/run-carts.sh in BUILD_DIR/bench/carts-station on first use;
# this script runs it once (one quick repetition) when the station is missing.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [REPETITIONS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
station="$build/bench/carts-station/Havrel3.mdb"
if [[ ! -f "$station" ]]; then
  "$here/../run-carts.sh" "$build" --benchmark_filter=Words/first/bare --benchmark_repetitions=1 >/dev/null
fi
"$build/bench/import/match_bench" "$station" "${2:-5}"
