#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour checks) into build-fuzz/ and
# runs each for SECONDS seconds, one after the other, on a fresh copy of its seed corpus from
# tests/fuzz/corpus/<target>/. New inputs go to build-fuzz/work/, never into the source tree. Prints one
# line per target; exits 1 when a target crashed, its input kept in build-fuzz/crashes/<target>/.
#
#   scripts/fuzz.sh SECONDS [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
build=$root/build-fuzz

# Longest input per target: a little above the largest sound file of its kind.
declare -A max_len=(
  [fuzz_boards_file]=16384 [fuzz_network_map]=4096 [fuzz_node_list_file]=2048
  [fuzz_comments_file]=2048 [fuzz_checked_file]=1024 [fuzz_db_folder_file]=512
  [fuzz_limit_file]=1024 [fuzz_board_record_file]=512 [fuzz_timer_file]=64
  [fuzz_snmp_settings_file]=512 [fuzz_module_page]=256 [fuzz_unit_answers]=4096
  [fuzz_communities_file]=512 [fuzz_unit_snmp_file]=512
)
if [ $# -gt 0 ]; then targets=("$@"); else
  targets=()
  for source in "$root"/tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKESTAL_GUI=OFF -DBUILD_TESTING=OFF -DKESTAL_FUZZ=ON >/dev/null
cmake --build "$build" -j "${KESTAL_JOBS:-2}" --target "${targets[@]}" >/dev/null

failed=0
for target in "${targets[@]}"; do
  work=$build/work/$target
  crashes=$build/crashes/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$crashes"
  cp "$root/tests/fuzz/corpus/$target"/* "$work/corpus/"
  status=0
  (cd "$work" && "$build/bin/$target" -max_total_time="$seconds" -max_len="${max_len[$target]:-4096}" \
    -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$crashes/" corpus \
    >"$work/log" 2>&1) || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  if [ -z "$runs" ]; then runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$work/log" | tail -n 1); fi
  if [ "$status" -eq 0 ]; then
    result=ok
  else
    failed=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$work/log" | tail -n 1)
    result="CRASH (status $status) ${artifact:-see $work/log}"
  fi
  printf '%-26s %ss %10s runs  %s\n' "$target" "$seconds" "${runs:-?}" "$result"
done
exit "$failed"
