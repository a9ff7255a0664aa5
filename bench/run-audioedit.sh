#!/usr/bin/env bash
# Audio edit benchmarks:
#  - cut, paste and undo on a one-hour stereo 48 kHz document against a one-minute one (aim
#    below 1.5), the memory 20 whole-file amplify, normalise and reverse steps add (aim under
#    5% of the samples) and the longest event-loop stall while an effect runs (aim under 50 ms);
#  - `havrel edit` against ffmpeg and rubberband doing the same job, timed by hyperfine in one
#    run (aim 1.2 each): --normalise on a one-hour WAV against volumedetect then volume,
#    --loudness against ebur128 then volume, --normalise on a one-hour 24-bit WAV (written
#    at 24 bits) against the same at 24 bits, a pitch-kept stretch of 10 minutes against
#    `rubberband -D` (the same engine).
#
#   bench/run-audioedit.sh BUILD_DIR [WORK_DIR]
#
# The files are made once with ffmpeg in WORK_DIR (default BUILD_DIR/bench/audioedit-audio).
# Builds nothing. Exits non-zero only when a command fails, never because of a ratio.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [WORK_DIR]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
work=${2:-$build/bench/audioedit-audio}
bench="$build/bench/audioedit/audioedit_bench"
havrel="$build/src/havrel"
for p in "$bench" "$havrel"; do
  [[ -x "$p" ]] || { echo "$p is missing; build the project in $build first." >&2; exit 1; }
done
mkdir -p "$work"
make_tone() {  # SECONDS FILE [CODEC]
  [[ -f "$2" ]] && return
  ffmpeg -v error -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t)*(0.5+0.5*sin(2*PI*t/7))|0.25*sin(2*PI*660*t):s=48000:d=$1" \
    -c:a "${3:-pcm_s16le}" "$work/partial.wav"
  mv "$work/partial.wav" "$2"
}
hour="$work/hour-48k-stereo.wav"
hour24="$work/hour-48k-stereo-24bit.wav"
ten="$work/ten-minutes-48k-stereo.wav"
make_tone 3600 "$hour"
make_tone 3600 "$hour24" pcm_s24le
make_tone 600 "$ten"
out="$work/out"
mkdir -p "$out"

echo "== Edits in memory"
"$bench" edits
"$bench" stall

ratio() {  # RESULTS.json NAME REFERENCE
  python3 - "$@" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"ratio {sys.argv[2]} / {sys.argv[3]}: {r[sys.argv[2]] / r[sys.argv[3]]:.2f} (aim 1.2)")
PY
}

echo "== Peak normalise of one hour"
hyperfine --warmup 1 --runs 3 -N --export-json "$work/normalise.json" \
  -n havrel "$havrel edit $hour --normalise 90 --output $out/n1.wav" \
  -n ffmpeg "sh -c 'ffmpeg -v info -i $hour -af volumedetect -f null - 2>/dev/null; ffmpeg -v error -y -i $hour -af volume=3dB $out/n2.wav'"
ratio "$work/normalise.json" havrel ffmpeg

echo "== Peak normalise of one hour at 24 bits"
hyperfine --warmup 1 --runs 3 -N --export-json "$work/normalise24.json" \
  -n havrel "$havrel edit $hour24 --normalise 90 --output $out/n3.wav" \
  -n ffmpeg "sh -c 'ffmpeg -v info -i $hour24 -af volumedetect -f null - 2>/dev/null; ffmpeg -v error -y -i $hour24 -af volume=3dB -c:a pcm_s24le $out/n4.wav'"
ratio "$work/normalise24.json" havrel ffmpeg

echo "== Loudness normalise of one hour"
hyperfine --warmup 1 --runs 3 -N --export-json "$work/loudness.json" \
  -n havrel "$havrel edit $hour --loudness -23 --output $out/l1.wav" \
  -n ffmpeg "sh -c 'ffmpeg -v info -i $hour -af ebur128=peak=true -f null - 2>/dev/null; ffmpeg -v error -y -i $hour -af volume=-3dB $out/l2.wav'"
ratio "$work/loudness.json" havrel ffmpeg

echo "== Pitch-kept stretch of ten minutes to eleven"
hyperfine --warmup 0 --runs 2 -N --export-json "$work/stretch.json" \
  -n havrel "$havrel edit $ten --stretch 660 --preserve-pitch --output $out/s1.wav" \
  -n rubberband "rubberband -q -D 660 $ten $out/s2.wav"
ratio "$work/stretch.json" havrel rubberband
