#!/usr/bin/env bash
# Runs tesmoro-split on heavy and hostile inputs and reports, for each, the exit
# status, the wall time, the peak resident memory, the size of "lrccon.tmp" left
# behind (a completed split deletes it; its largest size is then not known) and the
# total size of the outputs. A benchmark to read, not a test: nothing here fails.
#
#   tools/bench-heavy.sh            builds the ci preset's tesmoro-split and runs it
#   tools/bench-heavy.sh PROGRAM    runs that tesmoro-split as it is
#   BENCH_DIR=/some/folder ...      where the inputs and outputs go (several GB)
#   BENCH_CASES="entries5000 ..."   only these inputs (names as in the table below)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
    program=$(realpath "$1")
else
    cmake --preset ci >/dev/null
    cmake --build --preset ci --target tesmoro-split >/dev/null
    program=$(realpath build/ci/cli/tesmoro-split)
fi
for tool in /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "bench-heavy: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/tesmoro-heavy.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The program keeps its scratch files beside itself; a copy keeps them in $work.
cp "$program" "$work/tesmoro-split"

# Writes the input called $2 to the file $1.
generate() {
    python3 - "$1" "$2" <<'PY'
import sys
path, kind = sys.argv[1], sys.argv[2]

def tag(k):
    t = k % 600000
    return b"[%02d:%02d.%02d]" % (t // 6000, t // 100 % 60, t % 100)

def tags(count):
    return b"".join(tag(k) for k in range(count))

with open(path, "wb") as f:
    if kind == "tags50k-text500k":
        f.write(tags(50000) + b"x" * 500000 + b"\r\n")
    elif kind == "tags20k-text200k":
        f.write(tags(20000) + b"x" * 200000 + b"\r\n")
    elif kind == "line100m-bracket":
        f.write(b"[" + b"a" * (100 * 1024 * 1024 - 1))
    elif kind == "line100m-tag":
        f.write(b"[00:01.00]" + b"x" * (100 * 1024 * 1024 - 10))
    elif kind == "tags5000-text100k":
        f.write(tags(5000) + b"y" * 100000 + b"\r\n")
    elif kind == "short-lines190m-tags4000":
        plain = b"a plain line of lyrics between the tagged ones, as long as many\r\n"
        block = plain * 700
        total, written, k = 190 * 1024 * 1024, 0, 0
        while k < 4000 or written < total:
            if k < 4000:
                line = tag(k * 100) + b"line %d\r\n" % k
                f.write(line)
                written += len(line)
                k += 1
            f.write(block)
            written += len(block)
    elif kind == "tags6000-text20k":
        f.write(tags(6000) + b"z" * 20000 + b"\r\n")
    elif kind == "tags5000-text10k":
        f.write(tags(5000) + b"w" * 10000 + b"\r\n")
    elif kind == "entries5000":
        for i in range(5000):
            k = (i * 7919) % 5000
            t = k * 110
            f.write(b"[%02d:%02d.%02d]line %d \xc4\xe3\xba\xc3 of a rather long song\r\n"
                    % (t // 6000, t // 100 % 60, t % 100, k))
PY
}

# name | the peak goal in MB from the bounded-memory issue ("-" when there is none)
cases=(
    "tags50k-text500k|-"
    "tags20k-text200k|-"
    "line100m-bracket|140"
    "line100m-tag|140"
    "tags5000-text100k|-"
    "short-lines190m-tags4000|48"
    "tags6000-text20k|64"
    "tags5000-text10k|64"
    "entries5000|32"
)

printf '%-26s %9s %5s %8s %9s %14s %14s %6s\n' \
    input "size" exit seconds "peak MB" "lrccon.tmp" outputs "goal"
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    goal=${entry#*|}
    if [ -n "${BENCH_CASES:-}" ] && [[ " $BENCH_CASES " != *" $name "* ]]; then
        continue
    fi
    input="$work/$name.lrc"
    generate "$input" "$name"
    rm -rf "$work/out" "$work/lrccon.tmp" "$work/lrccon2.tmp"
    mkdir "$work/out"
    set +e
    /usr/bin/time -f "%e %M" -o "$work/time.txt" \
        "$work/tesmoro-split" -o "$work/out/" -p part -M 2 "$input" >/dev/null 2>"$work/err.txt"
    status=$?
    set -e
    # time(1) puts "Command exited with non-zero status" before its own line.
    read -r seconds peak_kb < <(tail -n 1 "$work/time.txt")
    scratch=$(stat -c %s "$work/lrccon.tmp" 2>/dev/null || echo "deleted")
    outputs=$(find "$work/out" -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }')
    printf '%-26s %8sK %5s %8s %9.1f %14s %14s %6s\n' "$name" "$(($(stat -c %s "$input") / 1024))" \
        "$status" "$seconds" "$(awk -v kb="$peak_kb" 'BEGIN { print kb / 1024 }')" "$scratch" "$outputs" "$goal"
    if [ "$status" -ne 0 ]; then
        sed -n '2p' "$work/err.txt" | cut -c1-100 | sed 's/^/    /'
    fi
    rm -f "$input"
done
