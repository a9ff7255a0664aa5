#!/usr/bin/env bash
# Start-up benchmark: the manager's start to a shown main window against the bare start
# of a Qt program that shows an empty window, both measured by hyperfine in one run.
# Prints the ratio of the mean times (manager / empty window); the aim is below 2.5.
# Builds nothing: give it a build folder in which the bench targets are built.
#
#   bench/run-startup.sh BUILD_DIR [RESULTS.json]
#
# Without QT_QPA_PLATFORM set it uses the offscreen platform, so it needs no display
# and is not skewed by a window manager. Exits non-zero only when a command fails;
# a ratio above the aim is reported, not treated as a failure.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "Usage: $0 BUILD_DIR [RESULTS.json]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
bin="$build/bench"
results=${2:-"$bin/startup-results.json"}

for program in empty_window manager_start prepare_station; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "$bin/$program is missing; build the project in $build first." >&2
    exit 1
  fi
done
if ! command -v hyperfine >/dev/null; then
  echo "hyperfine is not installed (scripts/install-deps installs it)." >&2
  exit 1
fi

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
fi

# A station that starts straight to the main window, kept away from the user's own settings.
"$bin/prepare_station" "$work/station" >/dev/null
export HAVREL_CONFIG_ROOT="$work/station"

# One start outside the measurement, to show why it fails or whether it asked anything
# (hyperfine discards the programs' output).
if ! "$bin/manager_start" 2>"$work/check.err"; then
  cat "$work/check.err" >&2
  echo "manager_start failed; nothing measured." >&2
  exit 1
fi
if grep -q 'refused a' "$work/check.err"; then
  echo "Note: the manager's start asked questions, which were refused:" >&2
  grep 'refused a' "$work/check.err" >&2
fi

echo "Platform: $QT_QPA_PLATFORM; station: $HAVREL_CONFIG_ROOT"
hyperfine --warmup 3 --runs 20 -N \
  --export-json "$results" --export-csv "$work/results.csv" \
  -n empty_window "$(printf '%q' "$bin/empty_window")" \
  -n manager_start "$(printf '%q' "$bin/manager_start")"

# The CSV holds command,mean,... in the order given above.
awk -F, '
  $1 == "empty_window"  { empty = $2 }
  $1 == "manager_start" { manager = $2 }
  END {
    if (empty <= 0 || manager <= 0) { print "No mean times in the results." > "/dev/stderr"; exit 1 }
    ratio = manager / empty
    printf "\nMean start-up: empty_window %.1f ms, manager_start %.1f ms\n", empty * 1000, manager * 1000
    printf "Ratio manager_start / empty_window: %.2f (aim: below 2.5) - %s\n", ratio, (ratio < 2.5 ? "within the aim" : "ABOVE the aim")
  }' "$work/results.csv"
echo "Results: $results"
