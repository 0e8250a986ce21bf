#!/usr/bin/env bash
# Builds the core, kestal-cli and the core tests with the address and undefined-behaviour sanitizers
# into build-asan/ (no window: the GUI tests run in the ordinary build) and runs the core tests there.
# Any report of the sanitizers fails the test that caused it. Run after scripts/test.sh, which sets up.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-asan
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAL_GUI=OFF -DKESTAL_SANITIZE=address
cmake --build "$build" -j "${KESTAL_JOBS:-2}" --target kestal_core_tests kestal-cli unitsim
# Font and drawing libraries keep caches that the leak checker would report at every graph drawn.
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd "$build"
ctest --output-on-failure -j "${KESTAL_JOBS:-2}" "$@"
