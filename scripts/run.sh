#!/usr/bin/env bash
# Sets up, builds and starts the station. Extra arguments go to the station (e.g. --station DIR).
# With --demo first, or when the default station has no units yet, the station runs on a simulated
# demonstration network (scripts/demo.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/as_root.sh"
"$root/scripts/build.sh"
if [ "${1:-}" = --demo ]; then
  shift
  exec "$root/scripts/demo.sh" "$@"
fi
if [ $# -eq 0 ] && [ -z "${KESTAL_STATION:-}" ] && [ ! -s "$root/build/bin/data/data.ini" ]; then
  # A station without units shows nothing worth seeing: start on the demonstration network instead.
  echo "The station in build/bin has no units yet: starting the demonstration network."
  echo "To start the empty station itself: build/bin/kestal (or scripts/run.sh --station DIR)."
  exec "$root/scripts/demo.sh"
fi
exec "$root/build/bin/kestal" "$@"
