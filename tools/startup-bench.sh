#!/usr/bin/env bash
# Start-up benchmark of the window program: the time from starting the process to
# its main window being mapped, against a bare Qt window of the same size, measured
# side by side on one X server of its own (Xvfb, no window manager, no platform
# theme), and the peak memory of each once its window is up. A benchmark, not a test:
# it prints figures and passes no judgement.
#
# Usage: tools/startup-bench.sh [RUNS] [TESMORO_BINARY...]
#   RUNS            runs of each program, alternating (default 20)
#   TESMORO_BINARY  one or more builds to compare (say, before and after a change);
#                   default build/release/app/tesmoro, else build/ci or build/dev
# Needs Xvfb (xvfb-run), xev (x11-utils) and a C++ compiler with Qt's headers, which
# tools/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20}
shift || true
binaries=("$@")
if [ ${#binaries[@]} -eq 0 ]; then
    for candidate in build/release/app/tesmoro build/ci/app/tesmoro build/dev/app/tesmoro; do
        if [ -x "$candidate" ]; then
            binaries=("$candidate")
            break
        fi
    done
fi
for binary in "${binaries[@]}"; do
    [ -x "$binary" ] || {
        echo "no tesmoro binary at '$binary'; build one or name it" >&2
        exit 2
    }
done

if [ -z "${TESMORO_STARTUP_SERVER:-}" ]; then
    export TESMORO_STARTUP_SERVER=1
    exec xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' bash "$0" "$runs" "${binaries[@]}"
fi

work=$(mktemp -d /tmp/tesmoro-startup.XXXXXX)
xev_pid=
cleanup() {
    [ -z "$xev_pid" ] || kill "$xev_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The yardstick, built with the same compiler flags as a release build.
c++ -std=c++20 -O2 -fPIC tools/startup/bare_window.cpp -o "$work/bare" \
    $(pkg-config --cflags --libs Qt6Widgets)

export QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# xev reports every window made and mapped on the root: the window is up when a
# 399 x 403 window made by the program is mapped.
mkfifo "$work/events"
xev -root -event substructure >"$work/events" &
xev_pid=$!
exec 3<"$work/events"
sleep 0.5

now_ns() { date +%s%N; }

# Processor time a process has used so far, all its threads: unlike the time on the
# clock, it hardly changes when other work shares the machine.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%d", sum }'
}

# Starts PROGRAM, waits for its window to be mapped, prints "microseconds peak-kB
# processor-microseconds".
measure() {
    local start end= cpu pid line window= hwm
    start=$(now_ns)
    "$1" 2>/dev/null &
    pid=$!
    while IFS= read -r -t 30 line <&3; do
        case $line in
            CreateNotify*)
                # "    parent 0x50d, window 0x400006, (440,310), width 399, height 403"
                IFS= read -r -t 5 line <&3
                if [[ $line == *"width 399, height 403"* ]]; then
                    window=$(sed -n 's/.*, window \(0x[0-9a-f]*\),.*/\1/p' <<<"$line")
                fi
                ;;
            MapNotify*)
                IFS= read -r -t 5 line <&3
                if [ -n "$window" ] && [[ $line == *"window $window,"* ]]; then
                    end=$(now_ns)
                    cpu=$(cpu_ns "$pid")
                    break
                fi
                ;;
        esac
    done
    [ -n "$end" ] || {
        echo "$1: no window was mapped" >&2
        exit 1
    }
    # Peak resident memory once the window is up and painted.
    sleep 0.3
    hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$(((end - start) / 1000)) $hwm $((cpu / 1000))"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run of each first, to warm the caches, then alternating runs.
programs=("$work/bare" "${binaries[@]}")
for i in "${!programs[@]}"; do
    measure "${programs[$i]}" >/dev/null
    : >"$work/times.$i"
done
for _ in $(seq "$runs"); do
    for i in "${!programs[@]}"; do
        measure "${programs[$i]}" >>"$work/times.$i"
    done
done

bare=$(cut -d' ' -f1 "$work/times.0" | median)
bare_cpu=$(cut -d' ' -f3 "$work/times.0" | median)
echo "process start to window mapped (clock and processor time), and peak memory;"
echo "medians of $runs runs each:"
for i in "${!programs[@]}"; do
    name=${programs[$i]}
    [ "$i" -eq 0 ] && name="bare QWidget"
    ms=$(cut -d' ' -f1 "$work/times.$i" | median)
    kb=$(cut -d' ' -f2 "$work/times.$i" | median)
    cpu=$(cut -d' ' -f3 "$work/times.$i" | median)
    awk -v n="$name" -v t="$ms" -v b="$bare" -v k="$kb" -v c="$cpu" -v bc="$bare_cpu" \
        'BEGIN { printf "  %7.1f ms %5.2f x   cpu %6.1f ms %5.2f x   %6.1f MB   %s\n",
                        t / 1000, t / b, c / 1000, c / bc, k / 1024, n }'
done
