#!/usr/bin/env bash
# Runs setup.sh as root: directly when we are root, through sudo otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -eq 0 ]; then "$here/setup.sh"; else sudo "$here/setup.sh"; fi
