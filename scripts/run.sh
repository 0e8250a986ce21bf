#!/usr/bin/env bash
# Sets up, builds and starts the station. Extra arguments go to the station (e.g. --station DIR).
# With --demo first, the station runs on a simulated demonstration network (scripts/demo.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/as_root.sh"
"$root/scripts/build.sh"
if [ "${1:-}" = --demo ]; then
  shift
  exec "$root/scripts/demo.sh" "$@"
fi
if [ $# -eq 0 ] && [ -z "${KESTAL_STATION:-}" ] && [ ! -s "$root/build/bin/data/data.ini" ]; then
  echo "The station has no units yet. To see it at work on a simulated network: scripts/run.sh --demo"
fi
exec "$root/build/bin/kestal" "$@"
