#!/usr/bin/env bash
# Times the whole tesmoro-split process on a generated 5,000-entry LRC file against cp
# of the same file, with hyperfine. The goal is the split within 3 times cp.
#
#   tools/bench-split.sh            builds the ci preset's tesmoro-split and times it
#   tools/bench-split.sh PROGRAM    times that tesmoro-split as it is
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
    program=$1
else
    cmake --preset ci >/dev/null
    cmake --build --preset ci --target tesmoro-split >/dev/null
    program=build/ci/cli/tesmoro-split
fi
if ! command -v hyperfine >/dev/null; then
    echo "bench-split: hyperfine is missing; tools/install-deps.sh installs it" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program keeps its scratch files beside itself; a copy keeps them out of the build.
cp "$program" "$work/tesmoro-split"
mkdir "$work/out"

# 5,000 tags over about 92 minutes, in a scrambled order (7919 is prime to 5000, so
# every time comes once), with GBK text as the program's users have it.
awk 'BEGIN {
    for (i = 0; i < 5000; i++) {
        k = (i * 7919) % 5000
        t = k * 110
        printf "[%02d:%02d.%02d]line %d \304\343\272\303 of a rather long song\r\n",
               int(t / 6000), int(t / 100) % 60, t % 100, k
    }
}' >"$work/input.lrc"

hyperfine --shell=none --warmup 5 --min-runs 50 --export-csv "$work/times.csv" \
    --command-name "tesmoro-split" "$work/tesmoro-split -o $work/out/ -p part $work/input.lrc" \
    --command-name "cp" "cp $work/input.lrc $work/out/copy.lrc"

# hyperfine's CSV: command,mean,stddev,median,user,system,min,max (seconds). The CPU
# time (user + system) moves less than the wall time when the machine is busy.
awk -F, '
    $1 == "tesmoro-split" { split_mean = $2; split_median = $4; split_cpu = $5 + $6 }
    $1 == "cp" { cp_mean = $2; cp_median = $4; cp_cpu = $5 + $6 }
    END {
        printf "whole split / cp: %.2f times by mean, %.2f by median, %.2f in CPU time" \
               " (goal: at most 3)\n", split_mean / cp_mean, split_median / cp_median,
               split_cpu / cp_cpu
    }' "$work/times.csv"
