#!/usr/bin/env bash
# The reference of the import benchmark: every MP3 file of SOURCE converted to MP2 at
# 256 kbit/s, 44.1 kHz, into DEST, one after another.
#
#   bench/import/ffmpeg-one-by-one.sh SOURCE DEST
set -euo pipefail
for file in "$1"/*.mp3; do
  ffmpeg -v error -y -i "$file" -c:a mp2 -b:a 256k -ar 44100 "$2/$(basename "$file" .mp3).mp2"
done
