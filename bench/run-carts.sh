#!/usr/bin/env bash
# Cart search benchmark: the Reredurid browser's search (worker thread, rows in batches to
# the main thread's event loop) against the bare SQL query on the same file, for the time
# to the first batch and to the complete result, timed by Google Benchmark in one run.
# Prints the ratio api / bare of each (the aim is below 2) and the longest stall of the
# main thread's event loop while rows arrive (the aim is below 50 ms).
#
#   bench/run-carts.sh BUILD_DIR [BENCHMARK_FLAGS...]
#
# The station (150,000 carts, rows only) is made on first use in
# BUILD_DIR/bench/carts-station/Havrel3.mdb, which takes under a minute, and reused after.
# Builds nothing: give it a build folder in which the bench targets are built. Extra
# arguments go to carts_bench (e.g. --benchmark_filter=Words). Exits non-zero only when a
# command fails; a ratio above the aim is reported, not treated as a failure.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [BENCHMARK_FLAGS...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift
program="$build/bench/carts/carts_bench"

if [[ ! -x "$program" ]]; then
  echo "$program is missing; build the project in $build first (it needs libbenchmark-dev)." >&2
  exit 1
fi

station_dir="$build/bench/carts-station"
mkdir -p "$station_dir"

# Repetitions in an interleaved order, so that a change in the machine's load during the
# run falls on both sides alike; the ratios use the medians.
"$program" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true --benchmark_min_time=0.5 "$@" "$station_dir/Havrel3.mdb"
