#!/usr/bin/env bash
# Reads the demo story through many times in one process (default 50
# rounds) and reports, per round, the stops, open files, objects and memory
# use. The run fails when the soak test itself fails, or when the resident
# memory after any later round lies more than a few percent (default 5)
# above what it was after the second round: the first round is left out,
# since it loads what the process keeps for good.
#   bash tools/soak.sh [rounds] [percent]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-50}
tolerance=${2:-5}
build=${VELDRANA_BUILD_DIR:-$PWD/build-test}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --target tst_soak -j"$(nproc)"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "== Reading the demo story $rounds times"
status=0
VELDRANA_SOAK_ROUNDS=$rounds QT_QPA_PLATFORM=offscreen "$build/tests/tst_soak" >"$log" 2>&1 || status=$?
grep -o 'soak round .*' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "The soak test failed:"
  grep -E '^(FAIL|QWARN|QFATAL)|Loc:' "$log" | grep -v 'does not support raise' || tail -20 "$log"
  exit "$status"
fi

# The VmRSS figure of every round, in kB.
awk -v tolerance="$tolerance" -v rounds="$rounds" '
  /soak round [0-9]+:/ {
    match($0, /soak round [0-9]+/); round = substr($0, RSTART + 11, RLENGTH - 11) + 0
    match($0, /VmRSS [0-9]+/); rss = substr($0, RSTART + 6, RLENGTH - 6) + 0
    seen++
    if (round == 2) base = rss
    if (round >= 2 && rss > peak) { peak = rss; peakRound = round }
  }
  END {
    if (seen != rounds || base == 0) { printf "expected %d rounds, saw %d\n", rounds, seen; exit 1 }
    growth = (peak - base) * 100.0 / base
    printf "VmRSS after round 2: %d kB; highest after a later round: %d kB (round %d), %+.1f%%\n", base, peak, peakRound, growth
    if (growth > tolerance) { printf "memory grows by more than %s%% over the rounds\n", tolerance; exit 1 }
  }' "$log"
