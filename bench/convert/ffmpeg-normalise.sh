#!/usr/bin/env bash
# The ffmpeg side of the normalising benchmark: two passes, as a script would do it with the
# ffmpeg command alone. The first (volumedetect) finds the peak, the second (volume) applies
# the gain that brings it to PERCENT of full scale.
#
#   ffmpeg-normalise.sh SOURCE DEST PERCENT
set -euo pipefail
source=$1
dest=$2
percent=$3
peak=$(ffmpeg -hide_banner -nostats -i "$source" -af volumedetect -f null - 2>&1 |
  sed -n 's/.*max_volume: \(-\?[0-9.]*\) dB.*/\1/p')
gain=$(awk -v p="$percent" -v m="$peak" 'BEGIN { printf "%.4f", 20 * log(p / 100) / log(10) - m }')
ffmpeg -v error -y -i "$source" -af "volume=${gain}dB" -c:a pcm_s16le "$dest"
