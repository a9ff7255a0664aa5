#!/usr/bin/env bash
# Cart editor benchmark on a one-hour stereo 48 kHz WAV file:
#  - opening and decoding the whole file into the audio document against ffmpeg decoding the
#    same file to nothing, timed by hyperfine in one run (ratio editor / ffmpeg);
#  - the peak memory the document added, as a multiple of its float samples (aim below 1.2);
#  - the waveform control's redraw into an offscreen image at several zooms (aim under 16 ms);
#  - the same open and memory for a 24-bit copy of the file (decoded as floats, never cut to
#    16 bits), against ffmpeg decoding it.
#
#   bench/run-editor.sh BUILD_DIR [WORK_DIR]
#
# The files (about 690 MB and 1 GB) are made once with ffmpeg in WORK_DIR (default
# BUILD_DIR/bench/editor-audio) and reused after. Builds nothing. Exits non-zero only when a command fails.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [WORK_DIR]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
work=${2:-$build/bench/editor-audio}
program="$build/bench/editor/editor_bench"
if [[ ! -x "$program" ]]; then
  echo "$program is missing; build the project in $build first." >&2
  exit 1
fi
mkdir -p "$work"
make_hour() {  # CODEC FILE
  [[ -f "$2" ]] && return
  # Two different tones with a slow swell, so the waveform is not flat at any zoom.
  ffmpeg -v error -f lavfi -i "aevalsrc=0.6*sin(2*PI*440*t)*(0.5+0.5*sin(2*PI*t/7))|0.5*sin(2*PI*660*t):s=48000:d=3600" \
    -c:a "$1" "$work/partial.wav"
  mv "$work/partial.wav" "$2"
}
file="$work/hour-48k-stereo.wav"
file24="$work/hour-48k-stereo-24bit.wav"
make_hour pcm_s16le "$file"
make_hour pcm_s24le "$file24"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
echo "== Memory"
"$program" open "$file"

echo "== Open and decode the whole file"
hyperfine --warmup 1 --runs 5 -N --export-json "$work/open-results.json" \
  -n editor "$program open $file" \
  -n ffmpeg "ffmpeg -v error -i $file -f null -"
python3 - "$work/open-results.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"ratio editor / ffmpeg: {r['editor'] / r['ffmpeg']:.2f}")
PY

echo "== Waveform redraw, 1000 x 240 pixels"
"$program" draw "$file"

echo "== Memory, 24-bit file"
"$program" open "$file24"

echo "== Open and decode the whole 24-bit file"
hyperfine --warmup 1 --runs 5 -N --export-json "$work/open24-results.json" \
  -n editor "$program open $file24" \
  -n ffmpeg "ffmpeg -v error -i $file24 -f null -"
python3 - "$work/open24-results.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"ratio editor / ffmpeg (24-bit): {r['editor'] / r['ffmpeg']:.2f}")
PY
