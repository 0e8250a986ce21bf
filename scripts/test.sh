#!/usr/bin/env bash
# Sets up, builds and runs every test: core tests, tests against real agents and RRDtool, and the GUI
# tests in real windows under a virtual X server (serially).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/as_root.sh"
"$root/scripts/build.sh"
cd "$root/build"
xvfb-run -a -s '-screen 0 1600x1200x24' ctest --output-on-failure -j "${KESTAL_JOBS:-2}" "$@"
