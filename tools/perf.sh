#!/usr/bin/env bash
# Builds the reader in Release and measures it as a whole, each figure side by
# side with its yardstick in the same run, and prints one table of figures and
# ratios:
#
#   start-up   launch to the title menu's first paint, and the peak memory
#              then, against a bare Qt Widgets program showing an empty
#              300 x 300 window (medians of interleaved runs);
#   answer     Enter at a waiting message to the first character of the next
#              one, for a step that loads a background and three characters
#              and shows two, against decoding the four pictures with
#              QImageReader alone plus one frame copy; with picture files
#              changed long ago, as a story's are, and with files written
#              just now;
#   typing     a message of four full lines at the instant speed;
#   pacing     the typewriter's real duration at speeds 0 to 2 against the
#              nominal one (skipped with --quick: it sleeps for 30 s);
#   long read  the peak memory after five readings of the demo story against
#              the peak after the first.
#
# Each is measured on the offscreen platform and, when Xvfb is installed, on
# the X11 platform under a private Xvfb server.
#
#   check      the story checker's time per line on a long chapter, beside
#              reading the same lines alone (offscreen only);
#   storyboard the storyboard's stops per second with its pictures encoded
#              on every core, against one encoder at Qt's default level
#              (offscreen only);
#   round trips the X server round trips of a reading step, the work
#              between two points where window events run: one reading of
#              the demo story at the instant speed through an X protocol
#              tracer (xtrace), its GetInputFocus requests (the sync that
#              Qt's X11 backend makes before it paints over what it last
#              flushed) per such point, beside the syncs and every request
#              per stop (X11 only, when xtrace is installed);
#   going back to the last stop of a 100,000-line chapter from the history,
#              against its 50 ms target, beside a bare read of the file and
#              the replay from the chapter's first line; a live reload after
#              an edit near its end, its dry run and its replay together
#              (offscreen only).
#
# Usage: tools/perf.sh [--build-dir DIR] [--runs N] [--quick] [--offscreen-only] [--display :N]
#
# --display uses a running X server (an Xvfb of one's own) instead of
# starting a private one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

build="$root/build-perf"
runs=15
quick=0
display_given=""
platforms=(offscreen xcb)
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --quick) quick=1; shift ;;
    --offscreen-only) platforms=(offscreen); shift ;;
    --display) display_given="$2"; shift 2 ;;
    *) echo "usage: tools/perf.sh [--build-dir DIR] [--runs N] [--quick] [--offscreen-only] [--display :N]" >&2; exit 2 ;;
  esac
done
if [ "$runs" -lt 10 ]; then
  echo "perf.sh: start-up medians need at least 10 runs each" >&2
  exit 2
fi

echo "== Building (Release) in $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELDRANA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
for program in bare_window startup_probe longread_probe bench_reader bench_message bench_check bench_storyboard bench_live bench_rollback; do
  if [ ! -x "$build/bench/$program" ]; then
    echo "perf.sh: $build/bench/$program was not built (is libbenchmark-dev installed?)" >&2
    exit 1
  fi
done

# Nothing here may touch the user's settings or session.
scratch="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
results="$scratch/results"
: >"$results"

# One row of the table: measure, platform, figure, yardstick, ratio, target.
row() {
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$results"
}

start_xvfb() {
  if [ -n "$display_given" ]; then
    export DISPLAY="$display_given"
    return 0
  fi
  if ! command -v Xvfb >/dev/null; then
    return 1
  fi
  local display
  for display in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$display" ] && [ ! -e "/tmp/.X$display-lock" ]; then
      Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$display"
      for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$display" ] && return 0
        sleep 0.1
      done
      return 1
    fi
  done
  return 1
}

# Start-up: the bare window and the probe, one after the other, $runs times.
# The launch time is taken in this shell just before the program starts; the
# program prints the wall clock at its first paint.
measure_startup() {
  local platform="$1" samples="$scratch/startup-$1"
  : >"$samples"
  for _ in $(seq "$runs"); do
    for program in bare_window startup_probe; do
      local launched="${EPOCHREALTIME/./}"
      local line
      line="$("$build/bench/$program" 2>/dev/null)"
      echo "$program $launched $line" >>"$samples"
    done
  done
  python3 - "$samples" "$platform" >>"$results" <<'EOF'
import re, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, launched, rest = line.split(' ', 2)
    fields = dict(re.findall(r'(\w+)=(-?\d+)', rest))
    rows.setdefault(name, []).append(((int(fields['painted_us']) - int(launched)) / 1000.0, int(fields['vmhwm_kb'])))
platform = sys.argv[2]
probe, bare = rows['startup_probe'], rows['bare_window']
t_probe = statistics.median(t for t, _ in probe)
t_bare = statistics.median(t for t, _ in bare)
m_probe = statistics.median(m for _, m in probe)
m_bare = statistics.median(m for _, m in bare)
print(f"start-up to title painted (median of {len(probe)})\t{platform}\t{t_probe:.1f} ms\t{t_bare:.1f} ms bare window\t{t_probe / t_bare:.2f}\t<= 1.5")
print(f"peak memory at the title (VmHWM)\t{platform}\t{m_probe / 1024:.1f} MiB\t{m_bare / 1024:.1f} MiB bare window\t{m_probe / m_bare:.2f}\t<= 1.5")
EOF
}

# Runs a Google Benchmark program and hands its JSON to the parser below.
benchmark_json() {
  local program="$1" filter="$2" out="$3"
  shift 3
  "$build/bench/$program" --benchmark_filter="$filter" --benchmark_format=json "$@" >"$out" 2>/dev/null
}

measure_answer() {
  local platform="$1" json="$scratch/answer-$1.json"
  benchmark_json bench_reader 'BM_KeyToFirstCharacter' "$json" --benchmark_repetitions=3
  python3 - "$json" "$platform" >>"$results" <<'EOF'
import json, statistics, sys
data = json.load(open(sys.argv[1]))
platform = sys.argv[2]
by_format = {}
for b in data['benchmarks']:
    if b.get('run_type') != 'iteration':
        continue
    fmt = ('JPEG' if 'jpeg:1' in b['name'] else 'BMP') + ' pictures'
    if 'settled:0' in b['name']:
        fmt += ', just written'
    by_format.setdefault(fmt, []).append((b['answer_ms'], b['floor_ms'], b['ratio']))
for fmt, reps in by_format.items():
    answer = statistics.median(a for a, _, _ in reps)
    floor = statistics.median(f for _, f, _ in reps)
    ratio = statistics.median(r for _, _, r in reps)
    print(f"Enter to first character, {fmt}\t{platform}\t{answer:.2f} ms\t{floor:.2f} ms decode + frame copy\t{ratio:.2f}\t<= 1.1")
EOF
}

measure_typing() {
  local platform="$1" json="$scratch/typing-$1.json"
  benchmark_json bench_message 'BM_ShowMessageInstant/shown:1' "$json" --benchmark_repetitions=3
  python3 - "$json" "$platform" >>"$results" <<'EOF'
import json, statistics, sys
data = json.load(open(sys.argv[1]))
platform = sys.argv[2]
times = [b['real_time'] for b in data['benchmarks'] if b.get('run_type') == 'iteration']
ms = statistics.median(times)
# Under X11 the typing must leave room for the server's own drawing.
target = 0.5 if platform == 'xcb' else 1.0
print(f"instant typing, 4 x 35 full-width characters\t{platform}\t{ms:.2f} ms\t20 ms limit\t{ms / 20.0:.2f}\t<= {target}")
EOF
}

measure_pacing() {
  local platform="$1" json="$scratch/pacing-$1.json"
  benchmark_json bench_message 'BM_TypewriterPacing' "$json"
  python3 - "$json" "$platform" >>"$results" <<'EOF'
import json, sys
data = json.load(open(sys.argv[1]))
platform = sys.argv[2]
for b in data['benchmarks']:
    speed = b['name'].split('speed:')[1].split('/')[0]
    real = b['real_time'] / 1000.0
    nominal = b['nominal_s']
    print(f"typewriter pacing, 100 characters at speed {speed}\t{platform}\t{real:.3f} s\t{nominal:.3f} s nominal\t{real / nominal:.3f}\t<= 1.03")
EOF
}

measure_longread() {
  local platform="$1" line
  line="$("$build/bench/longread_probe" "$build/app" 5 2>/dev/null)"
  python3 - "$line" "$platform" >>"$results" <<'EOF'
import re, sys
fields = dict(re.findall(r'(\w+)=(-?\d+)', sys.argv[1]))
first, last = int(fields['vmhwm_first_kb']), int(fields['vmhwm_last_kb'])
print(f"peak memory after 5 readings of the demo story\t{sys.argv[2]}\t{last / 1024:.1f} MiB\t{first / 1024:.1f} MiB after 1 reading\t{last / first:.3f}\t< 1.05")
EOF
}

measure_check() {
  local json="$scratch/check.json"
  benchmark_json bench_check 'BM_CheckStory' "$json"
  python3 - "$json" >>"$results" <<'EOF'
import json, sys
b = [b for b in json.load(open(sys.argv[1]))['benchmarks'] if b.get('run_type') == 'iteration'][0]
print(f"checker, per line of a {int(b['lines'])}-line chapter\toffscreen\t{b['check_us_per_line']:.2f} us\t20 us a line ({b['read_us_per_line']:.3f} us reading alone, {b['ratio']:.0f} x)\t{b['check_us_per_line'] / 20.0:.2f}\t<= 1.0")
EOF
}

measure_storyboard() {
  local json="$scratch/storyboard.json"
  benchmark_json bench_storyboard 'BM_StoryboardStops' "$json"
  python3 - "$json" >>"$results" <<'EOF'
import json, sys
b = [b for b in json.load(open(sys.argv[1]))['benchmarks'] if b.get('run_type') == 'iteration'][0]
print(f"storyboard stops per second ({int(b['stops'])} stops)\toffscreen\t{b['stops_per_s']:.0f} /s\t{b['single_stops_per_s']:.0f} /s one encoder, default level\t{b['speedup']:.2f}\t>= 8")
EOF
}

measure_live() {
  local json="$scratch/live.json"
  benchmark_json bench_live 'BM_SaveToScreen' "$json"
  python3 - "$json" >>"$results" <<'EOF'
import json, sys
for b in json.load(open(sys.argv[1]))['benchmarks']:
    if b.get('run_type') != 'iteration':
        continue
    story = "a 100,000-line chapter" if 'lines:100000' in b['name'] else "the demo story"
    print(f"live reading, save to screen on {story}\toffscreen\t{b['save_ms']:.1f} ms\t300 ms (the reload {b['ratio']:.2f} x a plain warp of {b['warp_ms']:.1f} ms)\t{b['save_ms'] / 300.0:.2f}\t<= 1.0")
EOF
}

measure_roundtrips() {
  if ! command -v xtrace >/dev/null; then
    echo "== xtrace is not installed; the round trip row is left out" >&2
    return 0
  fi
  local trace="$scratch/xtrace.txt" line fake base="${DISPLAY#*:}"
  # The tracer's own display, the first free one after the server's.
  base="${base%%.*}"
  for fake in $(seq $((base + 1)) $((base + 30))); do
    if [ ! -e "/tmp/.X11-unix/X$fake" ] && [ ! -e "/tmp/.X$fake-lock" ]; then
      break
    fi
  done
  # The tracer is ended by hand: helper connections keep it waiting after
  # the probe has gone.
  xtrace -n -k -d "$DISPLAY" -D ":$fake" -o "$trace" >/dev/null 2>&1 &
  local tracer=$!
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$fake" ] && break
    sleep 0.1
  done
  # At the instant speed, so that a step holds many changes: a message's
  # lines, a background and its characters.
  line="$(DISPLAY=":$fake" "$build/bench/longread_probe" "$build/app" 1 3 2>/dev/null || true)"
  kill "$tracer" 2>/dev/null || true
  wait "$tracer" 2>/dev/null || true
  rm -f "/tmp/.X11-unix/X$fake"
  python3 - "$trace" "$line" >>"$results" <<'EOF'
import re, sys
syncs = requests = 0
for entry in open(sys.argv[1], errors='replace'):
    if re.match(r'^\d+:<:[0-9a-f]+: *\d+: ', entry):
        requests += 1
        syncs += 'Request(43): GetInputFocus' in entry
figures = dict(re.findall(r'(\w+)=(-?\d+)', sys.argv[2]))
waits, steps = int(figures.get('waits', 0)), int(figures.get('event_points', 0))
if waits <= 0 or steps <= 0:
    sys.exit("perf.sh: the traced reading did not finish")
print(f"X server round trips a step (GetInputFocus syncs), one reading of the demo at the instant speed\txcb\t{syncs / steps:.2f} a step\t1 a step ({steps} steps, {syncs / waits:.1f} syncs and {requests / waits:.0f} requests a stop, {waits} stops)\t{syncs / steps:.2f}\t<= 1.0")
EOF
}

measure_rollback() {
  local json="$scratch/rollback.json"
  benchmark_json bench_rollback 'BM_GoBackToTheLastStop/lines:100000|BM_ReplayAfterAnEdit|BM_DryRunAfterAnEdit|BM_WarpToTheLastStop|BM_GoOnFromLastTime' "$json"
  python3 - "$json" >>"$results" <<'EOF'
import json, sys
benchmarks = [b for b in json.load(open(sys.argv[1]))['benchmarks'] if b.get('run_type') == 'iteration']
runs = {b['name'].split('checkpoints:')[1].split('/')[0]: b for b in benchmarks if 'checkpoints:' in b['name']}
with_checkpoints, from_start = runs['1'], runs['0']
ms = with_checkpoints['real_time']
print(f"going back to the last stop of a 100,000-line chapter\toffscreen\t{ms:.1f} ms\t50 ms ({with_checkpoints['bare_ms']:.1f} ms bare read, {from_start['real_time']:.0f} ms from the chapter's start; {int(with_checkpoints['checkpoints'])} checkpoints, {with_checkpoints['checkpoint_mib']:.1f} MiB)\t{ms / 50.0:.2f}\t<= 1.0")
b = next(b for b in benchmarks if b['name'].startswith('BM_ReplayAfterAnEdit'))
ms = b['real_time']
print(f"a live reload's replay after an edit near the end of a 100,000-line chapter\toffscreen\t{ms:.1f} ms\t50 ms ({b['bare_ms']:.1f} ms bare read, {b['ratio']:.2f} x; from the last checkpoint before the edit)\t{ms / 50.0:.2f}\t<= 1.0")
replay_ms = ms
# Before the replay, the reload's dry run finds the stops of the new text
# and its first fault; together they are what the author waits for.
dry = {b['name'].split('points:')[1].split('/')[0]: b for b in benchmarks if b['name'].startswith('BM_DryRunAfterAnEdit')}
ms = dry['1']['real_time'] + replay_ms
print(f"a live reload after an edit near the end of a 100,000-line chapter, dry run and replay\toffscreen\t{ms:.1f} ms\t50 ms (the dry run {dry['1']['real_time']:.1f} ms from its last point before the edit, {dry['0']['real_time']:.0f} ms from the first line; {dry['1']['bare_ms']:.1f} ms bare read)\t{ms / 50.0:.2f}\t<= 1.0")
# A warp and End start from nothing read yet: no checkpoint exists, and the
# replay runs from the chapter's first line.
for prefix, what in (('BM_WarpToTheLastStop', '--warp to the last stop'), ('BM_GoOnFromLastTime', 'End from the first message to the last')):
    b = next(b for b in benchmarks if b['name'].startswith(prefix))
    ms = b['real_time']
    print(f"{what} of a 100,000-line chapter (no checkpoint yet)\toffscreen\t{ms:.1f} ms\t50 ms ({b['bare_ms']:.1f} ms bare read, {b['ratio']:.1f} x)\t{ms / 50.0:.2f}\t<= 1.0")
EOF
}

for platform in "${platforms[@]}"; do
  if [ "$platform" = xcb ]; then
    if ! start_xvfb; then
      echo "== Xvfb is not available; the X11 platform is left out" >&2
      continue
    fi
  fi
  export QT_QPA_PLATFORM="$platform"
  echo "== Measuring on the $platform platform" >&2
  measure_startup "$platform"
  measure_answer "$platform"
  measure_typing "$platform"
  if [ "$quick" -eq 0 ]; then
    measure_pacing "$platform"
  fi
  measure_longread "$platform"
  if [ "$platform" = xcb ]; then
    measure_roundtrips
  fi
  if [ "$platform" = offscreen ]; then
    measure_check
    measure_storyboard
    measure_live
    measure_rollback
  fi
done

python3 - "$results" <<'EOF'
import sys
header = ("measure", "platform", "figure", "yardstick", "ratio", "target")
rows = [header] + [tuple(line.rstrip('\n').split('\t')) for line in open(sys.argv[1]) if line.strip()]
def verdict(row):
    if row is header:
        return "met"
    ratio, target = float(row[4]), row[5]
    op, bound = target.split()
    bound = float(bound)
    ok = ratio <= bound if op == '<=' else ratio >= bound if op == '>=' else ratio < bound
    return "yes" if ok else "NO"
rows = [r + (verdict(r),) for r in rows]
widths = [max(len(r[i]) for r in rows) for i in range(len(header) + 1)]
for n, r in enumerate(rows):
    print("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(r)).rstrip())
    if n == 0:
        print("  ".join("-" * w for w in widths))
EOF
