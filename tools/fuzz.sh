#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 60). CI runs a short smoke; run it for longer with e.g.
#   bash tools/fuzz.sh 1800
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
root=$PWD
build=$root/build-fuzz
work=$build/run

if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRANA_FUZZ=ON -DVELDRANA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Seed corpora: the demo story's chapters and pictures, the committed seed
# corpora and the committed regression inputs.
rm -rf "$work" && mkdir -p "$work"/{scenario,picture,settings,readmarks}
cp "$root"/demo/dat/* "$work/scenario/" 2>/dev/null || true
cp "$root"/tests/fuzz/corpus/scenario/* "$work/scenario/" 2>/dev/null || true
find "$root/demo/img" -type f -size -200k -exec cp {} "$work/picture/" \; 2>/dev/null || true
cp "$root"/tests/fuzz/corpus/picture/* "$work/picture/" 2>/dev/null || true
cp "$root"/tests/fuzz/corpus/settings/* "$work/settings/" 2>/dev/null || true
cp "$root"/tests/fuzz/corpus/readmarks/* "$work/readmarks/" 2>/dev/null || true
for target in scenario picture settings readmarks; do
  cp "$root"/tests/fuzz/regressions/$target/* "$work/$target/" 2>/dev/null || true
done

status=0
for target in scenario picture settings readmarks; do
  dict=()
  [ "$target" = scenario ] && dict=(-dict="$root/tests/fuzz/scenario.dict")
  echo "== fuzz_$target for ${seconds}s"
  if ! (cd "$work" && "$build/tests/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=4096 -max_len=4096 -print_final_stats=1 "$work/$target" 2>"$work/$target.log"); then
    echo "fuzz_$target found a problem; the input is in $work (see $work/$target.log):"
    tail -40 "$work/$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$work/$target.log" || true
  fi
done
exit $status
