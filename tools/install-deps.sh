#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Veldrana
# need, when they are missing. Safe to run again: it installs nothing that is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  # The private development files let the accessibility test turn on the
  # offscreen platform's accessibility, as Qt's own tests do.
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-multimedia-dev qt6-qpa-plugins libqt6multimedia6
  libsndfile1-dev
  # The reader's own voice, a client of speech-dispatcher.
  libspeechd-dev
  libgl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fonts-ipafont-gothic fonts-vlgothic
  libbenchmark-dev
)
for set in "$@"; do
  case "$set" in
    --test)
      # The tests check the source format; the
      # package test builds the Debian package and checks it; Neovim is the
      # editor that the language server's test speaks to.
      packages+=(python3 git clang-format dpkg-dev lintian appstream desktop-file-utils neovim)
      # The acceptance suites: the reader on a private Xvfb, keys and clicks
      # through XTEST, the screen and the clipboard read back, sounds to a
      # null sink, and Qt's accessibility bridge on a private bus.
      packages+=(xvfb xdotool python3-xlib python3-pil pulseaudio dbus at-spi2-core)
      # tools/perf.sh counts the X server round trips of a reading through
      # an X protocol tracer.
      packages+=(xtrace)
      ;;
    --a11y)
      # tools/a11y-check.sh and the Orca test: the reader under Xvfb, read
      # by keys, its accessible tree read back over AT-SPI on a private
      # bus, and Orca speaking through speech-dispatcher and espeak-ng into
      # a PulseAudio sink that nobody hears; python3-xlib sends the window's
      # close request, as a window manager does at Alt+F4.
      packages+=(xvfb xdotool dbus dbus-x11 at-spi2-core python3 python3-pyatspi python3-xlib
        orca speech-dispatcher speech-dispatcher-espeak-ng speech-dispatcher-audio-plugins espeak-ng pulseaudio)
      ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
