#!/usr/bin/env bash
# Import stall benchmark: the longest gap of the import wizard's event loop (a 5 ms timer on
# its thread) while LIST_FILES (default 1000) files are added to its file list, and while a
# run converts RUN_FILES (default 40) MP3 files of 30 seconds into carts. Prints each longest
# stall and its ratio to 50 ms; the aim is below 1.
#
#   bench/import/run-stall.sh BUILD_DIR [LIST_FILES] [RUN_FILES]
#
# The files are made with the ffmpeg command in BUILD_DIR/bench/import-data on first use and
# reused; the workstation is the import benchmark's (`havrel setup`, profile "Bench"), and the
# run replaces carts 50000 onwards. The wizard is shown on Qt's offscreen platform unless
# QT_QPA_PLATFORM is set. Exits non-zero only when a command fails, never because of a ratio.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [LIST_FILES] [RUN_FILES]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
list_files=${2:-1000}
run_files=${3:-40}
havrel="$build/src/havrel"
bench="$build/bench/import/import_stall_bench"
here=$(cd "$(dirname "$0")" && pwd)
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed" >&2; exit 1; }
for program in "$havrel" "$bench"; do
  [[ -x "$program" ]] || { echo "$program is missing; build the project in $build first." >&2; exit 1; }
done

data="$build/bench/import-data"
list="$data/list-$list_files"
run="$data/run-$run_files"
mkdir -p "$list" "$run"

if [[ ! -f "$list/complete" ]]; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=f=440:d=2:sample_rate=44100" "$data/short.wav"
  for i in $(seq -w 1 "$list_files"); do cp "$data/short.wav" "$list/Artist $i - Title $i.wav"; done
  touch "$list/complete"
fi
if [[ ! -f "$run/complete" ]]; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=f=440:d=30:sample_rate=44100" \
    -ac 2 -c:a libmp3lame -b:a 192k "$data/thirty.mp3"
  for i in $(seq -w 1 "$run_files"); do cp "$data/thirty.mp3" "$run/Song $i.mp3"; done
  touch "$run/complete"
fi

source "$here/bench-station.sh"
bench_station "$havrel" "$data"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bench" Bench "$list" "$run" 50000
