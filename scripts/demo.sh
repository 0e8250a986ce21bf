#!/usr/bin/env bash
# Starts the station on a demonstration network: four units simulated by unitsim on 127.0.1.1 to
# 127.0.1.4, port 16161 (no root needed), with limits set so that some readings lie outside them. The
# station folder is build/demo-station; it is prepared on the first run and kept afterwards, so that
# what the operator changes there stays. unitsim stops when the station ends.
# Run through scripts/run.sh --demo (which builds first). Extra arguments go to the station.
# `demo.sh --prepare` only prepares the station folder; KESTAL_DEMO_STATION, KESTAL_DEMO_PORT and
# KESTAL_DEMO_BIN (the folder of the built programs) change where, on which port and from what.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${KESTAL_DEMO_BIN:-$root/build/bin}"
demo="$root/scripts/demo"
station="${KESTAL_DEMO_STATION:-$root/build/demo-station}"
port="${KESTAL_DEMO_PORT:-16161}"

prepare() {
  mkdir -p "$station/data"
  cp "$bin/data/boards.json" "$bin/data/kestal.png" "$station/data/"
  printf 'community=kestal-demo\n' > "$station/data/snmp.ini"
  # The node list file is Windows-1251 text with CR LF line ends.
  printf '%s\r\n' \
    '[GroupNode]' 'Центральный узел' \
    1 "127.0.1.1:$port" 'Москва-1' \
    2 "127.0.1.2:$port" 'Москва-2' \
    '[GroupNode]' 'Филиалы' \
    3 "127.0.1.3:$port" 'Тверь' \
    4 "127.0.1.4:$port" 'Клин' |
    iconv -f UTF-8 -t CP1251 > "$station/data/data.ini"
  # Limit files: the board type's index, then lower and upper limit of every parameter.
  limits() { mkdir -p "$station/rrd/$1"; printf '%s\n' "${@:3}" > "$station/rrd/$1/$2.txt"; }
  limits 'Москва-1' 1 1  42 56  11.5 12.5  0 5  0 40  1000 5000
  limits 'Москва-1' 3 5  0 45  3.1 3.5  0 0
  limits 'Москва-1' 5 3  0 70 3.1 3.5 0 50 0.1 2 0.05 2  0 70 3.1 3.5 0 50 0.1 2 0.05 2
  limits 'Москва-2' 4 4  6 50  0 30  0 0  0 0  6 50  0 30  0 0  0 0
  limits 'Тверь' 2 1  42 56  11.5 12.5  0 5  0 40  1000 5000
}

if [ "${1:-}" = --prepare ]; then
  prepare
  exit 0
fi
[ -f "$station/data/data.ini" ] || prepare
# The help page is the program's, not the operator's: brought up to date at every run.
mkdir -p "$station/info"
cp "$bin/info/help.html" "$station/info/"

out=$(mktemp)
"$bin/unitsim" --port "$port" "$demo/units.conf" > "$out" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 50); do
  grep -q '^unitsim ready' "$out" && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^unitsim ready' "$out"; then
  echo "The simulated units did not start:" >&2
  cat "$out" >&2
  exit 1
fi
echo "Demonstration network: $(grep '^unitsim ready' "$out" | sed 's/unitsim ready //') on 127.0.1.1-4:$port; station folder $station"
"$bin/kestal" --station "$station" "$@"
