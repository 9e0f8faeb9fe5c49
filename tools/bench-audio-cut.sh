#!/usr/bin/env bash
# Times tesmoro-split --audio on a 2-hour recording cut into four pieces (with its
# lyrics) against ffmpeg's segment muxer making the same pieces, with hyperfine, and
# reports the ratio of the means and both programs' peak resident memory (goal: under
# 64 MB). An MP3 is copied packet for packet by both (goal: a ratio of at most 1.2, the
# track count and the packets before each cut included); a FLAC is decoded and encoded
# anew by both, each piece on its sample (goal: at most 1.0). A benchmark to read, not
# a test.
#
#   tools/bench-audio-cut.sh                  builds the ci preset's tesmoro-split and
#                                             its audio module, and times them
#   tools/bench-audio-cut.sh PROGRAM MODULE   times that tesmoro-split with that module
#   BENCH_DIR=/some/folder ...                where the recording and pieces go (about
#                                             250 MB)
#   BENCH_MINUTES=120                         the recording's length
#   BENCH_FORMAT=mp3                          mp3 or flac
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=tools/audio-program.sh
. tools/audio-program.sh
for tool in hyperfine ffmpeg /usr/bin/time python3; do
    command -v "$tool" >/dev/null ||
        { echo "bench-audio-cut: $tool is missing; tools/install-deps.sh installs it" >&2; exit 1; }
done
minutes=${BENCH_MINUTES:-120}
format=${BENCH_FORMAT:-mp3}
case "$format" in
    mp3) encode=(-c:a libmp3lame -b:a 128k) segment_codec=(-c copy) goal=1.2
         what="copy" ;;
    flac) encode=(-c:a flac) segment_codec=(-c:a flac) goal=1.0 what="FLAC" ;;
    *) echo "bench-audio-cut: BENCH_FORMAT is mp3 or flac" >&2; exit 1 ;;
esac

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/tesmoro-audio-cut.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The program keeps its scratch files beside itself, and finds its module there.
cp "$program" "$module" "$work/"
mkdir "$work/out" "$work/segments"

# A tone over noise, encoded as 128 kb/s MP3 with its LAME header or as FLAC, as an
# encoder leaves a long recording; and lyrics with a line every 10 seconds.
echo "bench-audio-cut: encoding $minutes minutes of $format ..." >&2
ffmpeg -v error -nostdin -y -f lavfi -i "sine=f=220:r=44100:d=$((minutes * 60))" \
    -f lavfi -i "anoisesrc=r=44100:a=0.05:d=$((minutes * 60))" \
    -filter_complex "amix=inputs=2,volume=2" -ac 2 "${encode[@]}" \
    "$work/talk.$format"
python3 - "$work/talk.lrc" "$minutes" <<'PY'
import sys
path, minutes = sys.argv[1], int(sys.argv[2])
with open(path, "w", newline="") as f:
    for t in range(0, minutes * 6000, 1000):
        f.write("[%02d:%02d.%02d]line at %d s\r\n" % (t // 6000, t // 100 % 60, t % 100, t // 100))
PY

# Four pieces: 30 minutes each of two hours.
piece=$((minutes * 15))
split=("$work/tesmoro-split" -o "$work/out/" -M $((piece / 60)) -S $((piece % 60))
       --audio "$work/talk.$format" "$work/talk.lrc")
segment=(ffmpeg -v error -nostdin -y -i "$work/talk.$format" -f segment -segment_time "$piece"
         "${segment_codec[@]}" "$work/segments/talk%d.$format")

hyperfine --warmup 1 --min-runs 5 --export-csv "$work/times.csv" \
    --command-name "tesmoro-split --audio" "${split[*]}" \
    --command-name "ffmpeg segment $what" "${segment[*]}"

peak() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -n 1; }
split_peak=$(peak "${split[@]}")
segment_peak=$(peak "${segment[@]}")

python3 - "$work/times.csv" "$split_peak" "$segment_peak" "$what" "$goal" "$minutes" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
split, segment = float(rows[0]["mean"]), float(rows[1]["mean"])
print("%s minutes" % sys.argv[6])
print("tesmoro-split --audio: %.3f s, peak %d KB" % (split, int(sys.argv[2])))
print("ffmpeg segment %s: %.3f s, peak %d KB" % (sys.argv[4], segment, int(sys.argv[3])))
print("ratio %.2f (goal: at most %s; peak memory under 65536 KB)" % (split / segment, sys.argv[5]))
PY
ls -l "$work/out" "$work/segments" >&2
