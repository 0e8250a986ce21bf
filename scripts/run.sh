#!/usr/bin/env bash
# Sets up, builds and starts the station. Extra arguments go to the station (e.g. --station DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/as_root.sh"
"$root/scripts/build.sh"
exec "$root/build/bin/kestal" "$@"
