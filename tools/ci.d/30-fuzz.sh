#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# and fuzzes each for about a minute from a copy of its seed corpus (the new inputs it
# finds stay out of the repository). A crash, a broken property, a sanitizer report, a
# leak, a slow input or too much memory fails the check; the input that did it is
# printed in hex.
#
# TESMORO_FUZZ_SECONDS changes the time per target (60 by default).
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=build/fuzz
seconds=${TESMORO_FUZZ_SECONDS:-60}
targets=(split_job_fuzz number_fuzz output_naming_fuzz)
jobs=$(nproc)
if [ "$jobs" -gt 2 ]; then
    jobs=2
fi

fail() {
    echo "30-fuzz: $*" >&2
    exit 1
}

echo "-- clang build of the fuzz targets in $build_dir"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESMORO_BUILD_FUZZERS=ON -DTESMORO_BUILD_TESTS=OFF -DTESMORO_BUILD_UI=OFF \
    -DTESMORO_BUILD_BENCHMARKS=OFF -DTESMORO_WERROR=ON
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/tesmoro-fuzz-ci.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A smaller quarantine than the default 256 MB roughly doubles the split job's
# executions; freed memory still waits long enough for a use after free to show.
export ASAN_OPTIONS=quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

for target in "${targets[@]}"; do
    echo "-- $target for ${seconds}s"
    corpus="$work/$target/corpus"
    artifacts="$work/$target/artifacts"
    mkdir -p "$corpus" "$artifacts"
    cp -R "fuzz/corpus/$target/." "$corpus/"
    log="$work/$target/log"

    status=0
    "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" \
        </dev/null >"$log" 2>&1 &
    pid=$!
    wait "$pid" || status=$?
    # The split job target works below a folder named after its process; a run that
    # ended early leaves it behind.
    rm -rf /dev/shm/tesmoro-fuzz-"$pid"-* "${TMPDIR:-/tmp}"/tesmoro-fuzz-"$pid"-*

    grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' \
        "$log" || true
    if [ "$status" -ne 0 ] || [ -n "$(ls -A "$artifacts")" ]; then
        tail -n 60 "$log" >&2
        for artifact in "$artifacts"/*; do
            [ -e "$artifact" ] || continue
            echo "== $(basename "$artifact"), $(stat -c %s "$artifact") bytes:" >&2
            od -An -tx1 -v "$artifact" | head -n 64 >&2
        done
        fail "$target exited with $status"
    fi
done
echo "-- fuzz checks passed"
