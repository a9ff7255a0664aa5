#!/usr/bin/env bash
# Import benchmark: `havrel import` of a folder of MP3 files into carts, converted to MP2 at
# 256 kbit/s (parallel conversions, audio and details stored together per cart), against the
# ffmpeg command converting the same files to the same format one after another, timed by
# hyperfine in one run. Prints the ratio havrel / ffmpeg of the mean times; the aim on two
# cores is below 1.
#
#   bench/import/run-import.sh BUILD_DIR [FILES] [MINUTES]
#
# FILES (default 200) files of MINUTES (default 3) minutes each, a tone with noise encoded
# at 192 kbit/s, are made with the ffmpeg command in BUILD_DIR/bench/import-data on first use
# and reused. A throw-away workstation (configuration root, Station Database, Reredurid) is
# set up there with `havrel setup`; each timed import replaces the same carts. RUNS (default
# 3) timed runs of each; the full size takes about a quarter of an hour on two cores. Exits
# non-zero only when a command fails; a ratio above the aim is reported, not failed.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [FILES] [MINUTES]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
files=${2:-200}
minutes=${3:-3}
havrel="$build/src/havrel"
here=$(cd "$(dirname "$0")" && pwd)
for tool in hyperfine ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
[[ -x "$havrel" ]] || { echo "$havrel is missing; build the project in $build first." >&2; exit 1; }

data="$build/bench/import-data"
source="$data/mp3-$files-$minutes"
mkdir -p "$source" "$data/ffmpeg-out"
cd "$data"

seconds=$((minutes * 60))
if [[ ! -f "$source/complete" ]]; then
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "sine=f=440:d=$seconds:sample_rate=44100" -f lavfi -i "anoisesrc=d=$seconds:a=0.1:r=44100" \
    -filter_complex "[0][1]amix=inputs=2,volume=0.5[m];[m]asplit[l][r];[l][r]join=inputs=2:channel_layout=stereo" \
    -c:a libmp3lame -b:a 192k "$data/one.mp3"
  for i in $(seq -w 1 "$files"); do cp "$data/one.mp3" "$source/Artist $i - Title $i.mp3"; done
  touch "$source/complete"
fi

source "$here/bench-station.sh"
bench_station "$havrel" "$data"

# One import first, so that every timed run replaces carts that exist (the same work each time).
import_command="$havrel import $source --from 1 --overwrite --type mp2 --rate 44100 --bitrate 256 --titles 123 --separator \" - \""
bash -c "$import_command" >/dev/null
ffmpeg_command="$here/ffmpeg-one-by-one.sh $source $data/ffmpeg-out"

hyperfine --warmup 0 --runs "${RUNS:-3}" --export-json import.json \
  -n havrel "$import_command" -n ffmpeg "$ffmpeg_command" >/dev/null
python3 - import.json "$files" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
ratio = r["havrel"] / r["ffmpeg"]
print(f"import of {sys.argv[2]} files  havrel {r['havrel']:.2f} s  ffmpeg {r['ffmpeg']:.2f} s  ratio {ratio:.2f}"
      + ("" if ratio < 1 else "  (not below the aim of 1)"))
PY
