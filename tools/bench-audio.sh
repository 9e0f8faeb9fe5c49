#!/usr/bin/env bash
# Times `tesmoro-split --piece` over the pieces of a long MP3 against decoding the same
# pieces with `ffmpeg -i PIECE -f null -` one after another, the work a player or any
# tool that adds up decoded lengths does; the goal is a ratio of at most 1.0. Two sets
# of pieces: the segment muxer's stream copies (placed from their packets) and parts
# encoded one by one (placed by decoding them whole). Also reports each run's peak
# resident memory. A benchmark to read, not a test: nothing here fails on a figure.
#
#   tools/bench-audio.sh                   builds the ci preset and runs its program
#   tools/bench-audio.sh PROGRAM MODULE    runs that tesmoro-split with that module
#   BENCH_DIR=/some/folder ...             where the recordings go (about 250 MB)
#   BENCH_MINUTES=120 BENCH_PIECE_MINUTES=30 BENCH_RUNS=3   the sizes and repeats
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=tools/audio-program.sh
. tools/audio-program.sh
for tool in ffmpeg hyperfine /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "bench-audio: $tool is missing" >&2; exit 1; }
done
minutes=${BENCH_MINUTES:-120}
piece_minutes=${BENCH_PIECE_MINUTES:-30}
runs=${BENCH_RUNS:-3}

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/tesmoro-audio-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/copied" "$work/encoded" "$work/out"
cp "$program" "$work/bin/tesmoro-split"
cp "$module" "$work/bin/tesmoro-audio.so"

seconds=$((minutes * 60))
piece_seconds=$((piece_minutes * 60))
echo "-- a ${minutes}-minute MP3: tone bursts over quiet noise"
ffmpeg -v error -nostdin -f lavfi \
    -i "aevalsrc='0.01*(random(0)-0.5)+if(lt(mod(t\,7.3)\,0.3)\,0.5*sin(2*PI*880*t)\,0)':s=44100:d=$seconds" \
    -c:a libmp3lame -b:a 128k "$work/whole.mp3"
ffmpeg -v error -nostdin -i "$work/whole.mp3" -f segment -segment_time "$piece_seconds" -c copy \
    "$work/copied/p%02d.mp3"
count=0
for ((start = 0; start < seconds; start += piece_seconds)); do
    ffmpeg -v error -nostdin -ss "$start" -t "$piece_seconds" -i "$work/whole.mp3" \
        -c:a libmp3lame -b:a 128k "$work/encoded/p$(printf %02d "$count").mp3"
    count=$((count + 1))
done
# A line every ten seconds.
python3 - "$work/song.lrc" "$seconds" <<'PY'
import sys
path, seconds = sys.argv[1], int(sys.argv[2])
with open(path, "w") as f:
    for t in range(5, seconds, 10):
        f.write("[%02d:%02d.00]line at %d s\r\n" % (t // 60, t % 60, t))
PY

# Peak resident memory of a command in MB, from GNU time.
peak() {
    /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1
    awk '{printf "%.1f", $1 / 1024}' "$work/peak"
}

printf '\n%-8s %7s %12s %12s %7s %10s %10s\n' set pieces "ours (s)" "ffmpeg (s)" ratio \
    "ours MB" "ffmpeg MB"
for set in copied encoded; do
    # The segment muxer can leave a last piece of a header and no frames, which ffmpeg
    # itself cannot open (and --piece fails on, with ffmpeg's reason): it is left out
    # of both runs.
    pieces=()
    for piece in "$work/$set"/p*.mp3; do
        if ffmpeg -v quiet -nostdin -i "$piece" -t 0.1 -f null - 2>/dev/null; then
            pieces+=("$piece")
        else
            echo "($set: $(basename "$piece") left out: ffmpeg cannot open it)" >&2
        fi
    done
    ours=("$work/bin/tesmoro-split" -o "$work/out/" -p "$set")
    reference="for piece in"
    for piece in "${pieces[@]}"; do
        ours+=(--piece "$piece")
        reference+=" '$piece'"
    done
    ours+=("$work/song.lrc")
    reference+="; do ffmpeg -v error -nostdin -i \"\$piece\" -f null - || exit 1; done"
    hyperfine --runs "$runs" --warmup 1 --style none --export-json "$work/$set.json" \
        --command-name ours "$(printf '%q ' "${ours[@]}")" \
        --command-name ffmpeg "$reference" >/dev/null
    our_peak=$(peak "${ours[@]}")
    # The largest of the ffmpeg runs, one per piece.
    ffmpeg_peak=0
    for piece in "${pieces[@]}"; do
        one=$(peak ffmpeg -v error -nostdin -i "$piece" -f null -)
        ffmpeg_peak=$(python3 -c "print(max($ffmpeg_peak, $one))")
    done
    python3 - "$work/$set.json" "$set" "${#pieces[@]}" "$our_peak" "$ffmpeg_peak" <<'PY'
import json, sys
path, name, count, ours_mb, ffmpeg_mb = sys.argv[1:]
means = {r["command"]: r["mean"] for r in json.load(open(path))["results"]}
print("%-8s %7s %12.3f %12.3f %7.3f %10s %10s" % (name, count, means["ours"], means["ffmpeg"],
      means["ours"] / means["ffmpeg"], ours_mb, ffmpeg_mb))
PY
done
echo
echo "ratio = ours / ffmpeg (mean of $runs runs); goal: at most 1.0"
