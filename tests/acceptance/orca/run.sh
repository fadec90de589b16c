#!/usr/bin/env bash
# Reads a story by keys with Orca running and checks what Orca said (see
# read_story.py). Starts its own Xvfb display and a private session bus;
# the reader's settings, Orca's and the speech server's live in a temporary
# folder. A session bus that cannot be started is a failure, not a skip.
#
#   tests/acceptance/orca/run.sh BUILD_FOLDER [--zoom N]
#
# With --zoom N the reader shows every window N times as large, on a screen
# N times as large as the plain run's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_FOLDER [--zoom N]}" && pwd)
shift
zoom=1
if [ $# -gt 0 ]; then
  if [ "$1" != --zoom ] || [ $# -ne 2 ]; then
    echo "usage: run.sh BUILD_FOLDER [--zoom N]" >&2
    exit 2
  fi
  zoom=$2
fi
# Debian's own interpreter, which python3-pyatspi and python3-speechd
# install into; a python3 earlier on the PATH may not have them.
python=/usr/bin/python3

for tool in Xvfb xdotool dbus-run-session orca speech-dispatcher pulseaudio; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing (bash tools/install-deps.sh --a11y installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -z "${VELDRANA_KEEP_ORCA_RUN:-}" ]; then rm -rf "$work"; else echo "kept: $work"; fi
}
trap cleanup EXIT

# shellcheck source=../../../tools/privatexvfb.sh
. "$here/../../../tools/privatexvfb.sh"
if ! start_private_xvfb "$work" "$((1280 * zoom))x$((1024 * zoom))"; then
  echo "FAIL: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=0 GTK_MODULES= QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

if ! dbus-run-session -- "$python" "$here/read_story.py" "$build/app/veldrana" "$work" "$@"; then
  echo "FAIL: the reading with Orca (logs: run again with VELDRANA_KEEP_ORCA_RUN=1)" >&2
  exit 1
fi
