#!/usr/bin/env bash
# Audio engine benchmark on the null device with a generated 20 s stereo 48 kHz MP3:
#  - play command to the first frame handed to the device, cued and uncued, in frames, ms and
#    device periods (aim: cued within one period);
#  - the CPU time of one voice playing the MP3 against ffmpeg -re decoding it in the same run
#    (aim at most 1.2), and of eight voices against one (aim at most eight times).
#
#   bench/run-audio.sh BUILD_DIR [WORK_DIR]
#
# Builds nothing. Exits non-zero only when a command fails.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "Usage: $0 BUILD_DIR [WORK_DIR]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
work=${2:-$build/bench/audio-files}
program="$build/bench/audio/audio_bench"
if [[ ! -x "$program" ]]; then
  echo "$program is missing; build the project in $build first." >&2
  exit 1
fi
mkdir -p "$work"
file="$work/twenty-seconds.mp3"
if [[ ! -f "$file" ]]; then
  ffmpeg -v error -f lavfi -i "aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=48000:d=20" \
    -c:a libmp3lame -b:a 192k "$file"
fi
export HAVREL_AUDIO_OUTPUT=null
"$program" latency "$file" 20
"$program" cpu "$file" 1
"$program" cpu "$file" 8
