#!/usr/bin/env bash
# Storage benchmark: three reads of the Station Database through the playout views (the
# plays of one day, the first empty cart from a number, a cart read) against the same bare
# SQL on the same file, timed by Google Benchmark in one run. Prints the ratio api / bare
# of each; the aim is below 1.5.
#
#   bench/run-storage.sh BUILD_DIR [BENCHMARK_FLAGS...]
#
# The station (100,000 carts, 5,000,000 plays) is made on first use in
# BUILD_DIR/bench/bench-station/Havrel3.mdb, which takes a minute or two, and reused after.
# Builds nothing: give it a build folder in which the bench targets are built. Extra
# arguments go to storage_bench (e.g. --benchmark_filter=CartRead). Exits non-zero only
# when a command fails; a ratio above the aim is reported, not treated as a failure.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [BENCHMARK_FLAGS...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift
bin="$build/bench/storage"

for program in make_station storage_bench; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "$bin/$program is missing; build the project in $build first (it needs libbenchmark-dev)." >&2
    exit 1
  fi
done

station_dir="$build/bench/bench-station"
mkdir -p "$station_dir"
station="$station_dir/Havrel3.mdb"
"$bin/make_station" "$station"

# Repetitions in an interleaved order, so that a change in the machine's load during the
# run falls on both sides alike; the ratios use the medians.
"$bin/storage_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true --benchmark_min_time=0.5 "$@" "$station"
