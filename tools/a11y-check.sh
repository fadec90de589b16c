#!/usr/bin/env bash
# Reads a small story by keys only, the way a reader who cannot see the
# screen does, and shows what a screen reader learns: the accessible tree of
# each window and every text announced, read back over AT-SPI.
#
# The reader runs under its own Xvfb display with a private session bus and
# its own accessibility bus, so that nothing of the desktop it is started
# from is touched; its settings go to a temporary folder.
#
#   tools/a11y-check.sh [BUILD_FOLDER] [DISPLAY]
#
# BUILD_FOLDER defaults to build-dev, DISPLAY to :72. Needs the packages of
# tools/install-deps.sh --a11y. The report goes to standard output; the
# exit status is not 0 when a message was not announced.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-dev}
display=${2:-:72}
# Debian's own interpreter, which python3-pyatspi installs into; a python3
# earlier on the PATH may not have it.
python=/usr/bin/python3

work=$(mktemp -d)
cleanup() {
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  # The reader's voice (V) starts a speech server of its own, with its
  # socket in this run's folder; without a sound device it may hang on, so
  # it goes with the run.
  for server in $(pgrep -f -- "$work/runtime/speech-dispatcher" || true); do
    kill -9 "$server" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The reader reads the story beside its executable, so a copy of it stands
# beside the fixture story.
mkdir -p "$work/reader" "$work/config"
cp "$build/app/veldrana" "$build/app/veldrana_audio.so" "$work/reader/"
"$python" tools/a11y/fixture.py "$work/reader"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  if [ -e "/tmp/.X11-unix/X${display#:}" ]; then break; fi
  sleep 0.1
done

export DISPLAY=$display
export XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# Qt's bridge to AT-SPI starts only when a screen reader is said to be
# running; here the probe stands in for one.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
export NO_AT_BRIDGE=0

dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  "$1" tools/a11y/probe.py "$0/reader/veldrana"
  status=$?
  kill $launcher 2>/dev/null || true
  exit $status
' "$work" "$python"
