#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Tesmoro and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec build/release/app/tesmoro "$@"
