#!/usr/bin/env bash
# Reads a small story by keys only, the way a reader who cannot see the
# screen does, with Orca running, and shows what a screen reader learns and
# says: the accessible tree of each window, every text announced, read
# back over AT-SPI, and every utterance of Orca (its debug output).
#
# The reader runs under its own Xvfb display with a private session bus,
# its own accessibility bus, speech-dispatcher and a PulseAudio null sink,
# so that nothing of the desktop it is started from is touched; its
# settings, Orca's and the speech server's go to a temporary folder.
#
#   tools/a11y-check.sh [BUILD_FOLDER] [DISPLAY]
#
# BUILD_FOLDER defaults to build-dev; without DISPLAY, Xvfb takes a free
# display number of its own. Needs the packages of tools/install-deps.sh
# --a11y. The report goes to standard output; the exit status is not 0
# when a message was not announced or not spoken.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-dev}
display=${2:-}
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

if [ -n "$display" ]; then
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    if [ -e "/tmp/.X11-unix/X${display#:}" ]; then break; fi
    sleep 0.1
  done
else
  # shellcheck source=privatexvfb.sh
  . tools/privatexvfb.sh
  start_private_xvfb "$work" || { echo "Xvfb did not start" >&2; exit 1; }
  display=$DISPLAY
fi

export DISPLAY=$display
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# Qt's bridge to AT-SPI starts when a screen reader is said to be running;
# Orca says so as it starts, but the reader must not depend on the order.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
export NO_AT_BRIDGE=0 GTK_MODULES= QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

dbus-run-session -- "$python" tools/a11y/probe.py "$work/reader/veldrana" "$work"
