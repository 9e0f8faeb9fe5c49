#!/usr/bin/env bash
# Sets up a Debian 12 machine and runs every check: format, the warnings-as-errors
# build with all tests, and the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
jobs=$(nproc)

echo "== format"
tools/format.sh --check

echo "== ci build and tests"
cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

echo "== sanitizer build and tests"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

for extra in tools/ci.d/*.sh; do
    [ -e "$extra" ] || continue
    echo "== $extra"
    "$extra"
done
echo "== all checks passed"
