#!/usr/bin/env bash
# Configures and builds Kestal into build/ (incremental). Used by run.sh, test.sh and the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$root/build" -j "${KESTAL_JOBS:-2}"
