#!/usr/bin/env bash
# Conversion benchmark: `havrel convert` against the ffmpeg command doing the same work on
# the same file in the same run (hyperfine, interleaved by its own repetitions):
#   1. MP3 to 48 kHz 16-bit WAV
#   2. WAV to MP2 at 256 kbit/s
#   3. a normalised conversion (our peak scan and write) against ffmpeg's two passes
#      (volumedetect, then volume; see ffmpeg-normalise.sh)
# Prints the ratio havrel / ffmpeg of the mean times; the aim is at or below 1.2. Then the
# peak memory (maximum resident set) of converting a one-hour file, aimed under 100 MB.
#
#   bench/convert/run-convert.sh BUILD_DIR [MINUTES]
#
# MINUTES (default 10) is the length of the timed source. The test audio (a tone with noise)
# is made with the ffmpeg command in BUILD_DIR/bench/convert-data on first use and reused.
# Exits non-zero only when a command fails; a ratio above the aim is reported, not failed.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [MINUTES]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
minutes=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
havrel="$build/src/havrel"
for tool in hyperfine ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
[[ -x "$havrel" ]] || { echo "$havrel is missing; build the project in $build first." >&2; exit 1; }

data="$build/bench/convert-data"
mkdir -p "$data"
cd "$data"
export HAVREL_CONFIG_ROOT="$data/config"
seconds=$((minutes * 60))
if [[ ! -f "src-$minutes.wav" ]]; then
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "sine=f=440:d=$seconds:sample_rate=44100" -f lavfi -i "anoisesrc=d=$seconds:a=0.1:r=44100" \
    -filter_complex "[0][1]amix=inputs=2,volume=0.5[m];[m]asplit[l][r];[l][r]join=inputs=2:channel_layout=stereo" \
    -c:a pcm_s16le "src-$minutes.wav"
  ffmpeg -hide_banner -loglevel error -y -i "src-$minutes.wav" -c:a libmp3lame -b:a 192k "src-$minutes.mp3"
fi

run_pair() {  # NAME HAVREL_COMMAND FFMPEG_COMMAND
  local name=$1
  hyperfine -N --warmup 1 --runs 5 --export-json "$name.json" -n havrel "$2" -n ffmpeg "$3" >/dev/null
  python3 - "$name" "$name.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[2]))["results"]}
ratio = r["havrel"] / r["ffmpeg"]
print(f"{sys.argv[1]:<22} havrel {r['havrel']:.3f} s  ffmpeg {r['ffmpeg']:.3f} s  ratio {ratio:.2f}"
      + ("" if ratio <= 1.2 else "  (above the aim of 1.2)"))
PY
}

run_pair mp3-to-wav48k \
  "$havrel convert src-$minutes.mp3 out-h.wav --rate 48000 --bits 16" \
  "ffmpeg -v error -y -i src-$minutes.mp3 -ar 48000 -c:a pcm_s16le out-f.wav"
run_pair wav-to-mp2-256k \
  "$havrel convert src-$minutes.wav out-h.mp2 --bitrate 256" \
  "ffmpeg -v error -y -i src-$minutes.wav -c:a mp2 -b:a 256k out-f.mp2"
run_pair normalise-wav \
  "$havrel convert src-$minutes.wav out-h.wav --normalise 90" \
  "$here/ffmpeg-normalise.sh src-$minutes.wav out-f.wav 90"
rm -f out-h.* out-f.*

# Peak memory: an hour of MP3 (the timed file repeated, without re-encoding) to WAV.
if [[ ! -f hour.mp3 ]]; then
  rm -f hour.txt
  for _ in $(seq 1 $(((59 + minutes) / minutes))); do echo "file 'src-$minutes.mp3'" >>hour.txt; done
  ffmpeg -hide_banner -loglevel error -y -f concat -safe 0 -i hour.txt -t 3600 -c copy hour.mp3
fi
kb=$(/usr/bin/time -f %M "$havrel" convert hour.mp3 hour-out.wav --rate 48000 --normalise 90 2>&1 >/dev/null | tail -1)
rm -f hour-out.wav
echo "one-hour conversion     peak memory $((kb / 1024)) MB" "$([[ $kb -lt 102400 ]] && echo "(aim: under 100 MB)" || echo "(above the aim of 100 MB)")"
