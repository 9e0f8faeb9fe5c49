#!/usr/bin/env bash
# Measures how well `tesmoro-split --piece` keeps lyrics in step with real audio
# pieces: a 65-minute MP3 of tone bursts over quiet noise (one every 7.3 s) is cut
# four ways - mp3splt at fixed times, mp3splt adjusted to silences, ffmpeg's segment
# muxer, and parts encoded one by one - and an LRC with a line at every burst is cut
# with --piece. In each LRC piece every line is compared with the burst it names as
# ffmpeg decodes that audio piece alone; the goal is within 30 ms. A measurement to
# read, not a test.
#
#   tools/measure-audio-sync.sh                   builds the ci preset and runs its program
#   tools/measure-audio-sync.sh PROGRAM MODULE    runs that tesmoro-split with that module
#   BENCH_DIR=/some/folder ...                    where the recordings go (about 200 MB)
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=tools/audio-program.sh
. tools/audio-program.sh
for tool in ffmpeg mp3splt c++ python3; do
    command -v "$tool" >/dev/null || { echo "measure-audio-sync: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/tesmoro-audio-sync.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$program" tesmoro-split
cp "$module" tesmoro-audio.so

# Where bursts start in mono 16-bit samples at 44.1 kHz on standard input: the first
# sample above a quarter of their height after 20 ms below it, in seconds.
cat >onsets.cpp <<'CPP'
#include <cstdint>
#include <cstdio>
#include <cstdlib>
int main() {
    const int threshold = 32767 / 8;
    const long quietNeeded = 44100 / 50;
    long quiet = quietNeeded, at = 0;
    static int16_t block[65536];
    std::size_t count;
    while ((count = std::fread(block, 2, 65536, stdin)) > 0) {
        for (std::size_t k = 0; k < count; ++k, ++at) {
            if (std::abs(block[k]) <= threshold) {
                ++quiet;
                continue;
            }
            if (quiet >= quietNeeded)
                std::printf("%.6f\n", at / 44100.0);
            quiet = 0;
        }
    }
    std::fprintf(stderr, "%ld\n", at);
}
CPP
c++ -O2 -o onsets onsets.cpp

source="aevalsrc='0.01*(random(0)-0.5)+if(lt(mod(t\,7.3)\,0.3)\,0.5*sin(2*PI*880*t)\,0)':s=44100:d=3900"
echo "-- a 65-minute MP3 and its pieces"
ffmpeg -v error -nostdin -f lavfi -i "$source" -c:a libmp3lame -b:a 128k whole.mp3
mkdir fixed adjusted segments encoded
mp3splt -q -t 30.00 -d fixed -o 'p@n2' whole.mp3 >/dev/null
mp3splt -q -t 30.00 -a -d adjusted -o 'p@n2' whole.mp3 >/dev/null
ffmpeg -v error -nostdin -i whole.mp3 -f segment -segment_time 1800 -c copy segments/p%02d.mp3
# Parts encoded one by one from the same sound, cut at 29:41.7 and 1:00:13.1.
bounds=(0 78572970 159337710 171990000)
for k in 0 1 2; do
    ffmpeg -v error -nostdin -f lavfi -i "$source" \
        -af "atrim=start_sample=${bounds[k]}:end_sample=${bounds[k + 1]},asetpts=PTS-STARTPTS" \
        -c:a libmp3lame -b:a 128k "encoded/p$k.mp3"
done

python3 - <<'PY'
import glob, os, re, subprocess

with open("talk.lrc", "w") as f:
    for i in range(535):
        h = 730 * i
        f.write("[%02d:%02d.%02d]burst %d\r\n" % (h // 6000, h // 100 % 60, h % 100, i))

def onsets(path):
    run = subprocess.run("ffmpeg -v error -nostdin -i '%s' -ac 1 -f s16le - | ./onsets" % path,
                         shell=True, capture_output=True, text=True, check=True)
    return [float(x) for x in run.stdout.split()], int(run.stderr.split()[-1]) / 44100

for cut in ["fixed", "adjusted", "segments", "encoded"]:
    pieces = sorted(glob.glob(cut + "/*.mp3"))
    # A piece ffmpeg itself cannot open (a header without frames) plays nothing.
    pieces = [p for p in pieces
              if subprocess.run(["ffmpeg", "-v", "quiet", "-i", p, "-t", "0.1", "-f", "null", "-"]).returncode == 0]
    os.makedirs(cut + "-lrc")
    args = ["./tesmoro-split", "-v", "-o", cut + "-lrc/", "-p", "talk"]
    for p in pieces:
        args += ["--piece", p]
    run = subprocess.run(args + ["talk.lrc"], capture_output=True, text=True, check=True)
    print("\n== " + cut)
    print("\n".join(l for l in run.stderr.splitlines() if "starts at" in l))
    worst = 0
    for k, piece in enumerate(pieces):
        heard, length = onsets(piece)
        text = open("%s-lrc/talk%d.lrc" % (cut, k + 1), encoding="latin-1").read()
        errors = []
        for m in re.finditer(r"\[(\d+):(\d+\.\d+)\]", text):
            t = int(m.group(1)) * 60 + float(m.group(2))
            if t < length - 0.05:
                errors.append((t - min(heard, key=lambda o: abs(o - t))) * 1000)
        worst = max([worst] + [abs(e) for e in errors])
        print("  piece %d: %d lines, line minus sound %.1f to %.1f ms"
              % (k + 1, len(errors), min(errors), max(errors)))
    print("  worst: %.1f ms (goal: within 30 ms)" % worst)
PY
