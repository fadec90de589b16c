#!/usr/bin/env bash
# Builds the Debian package into a folder of its own, lists its files and
# checks them, runs lintian, desktop-file-validate and appstreamcli on it,
# starts the author tool from the package's /usr/bin to see that it finds the
# demo story through the link, and installs the suite's own build tree as a
# self-contained folder to see that this layout still works.
#
#     check_package.sh WORK_DIR BUILD_DIR
#
# Exits 77 (skipped) when the Debian packaging tools are missing.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
suite_build=$2

missing=()
for command in dpkg-deb dpkg-shlibdeps dpkg-gencontrol lintian desktop-file-validate appstreamcli readelf; do
  command -v "$command" >/dev/null || missing+=("$command")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIP: the Debian packaging tools are missing: ${missing[*]} (tools/install-deps.sh --test installs them)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
# Fewer jobs than the machine has: the rest of the suite runs beside this.
package=$(VELDRANA_PACKAGE_BUILD=$work/build VELDRANA_PACKAGE_JOBS=4 \
  bash "$source_dir/tools/package.sh" "$work/dist" | tail -n 1)
[ -f "$package" ] || { echo "FAIL: no package was written"; exit 1; }
echo "== $package"
listing=$(dpkg-deb -c "$package" | awk '{ print $6, $7, $8 }' | sed 's|^\./|/|; s| *$||')
echo "$listing"

# The files a desktop, a software centre and a user look for, each once.
app_id=org.veldrana.Veldrana
expected=(
  "/usr/bin/veldrana -> ../lib/veldrana/veldrana"
  "/usr/bin/veldrana-check -> ../lib/veldrana/veldrana-check"
  "/usr/bin/veldrana-storyboard -> ../lib/veldrana/veldrana-storyboard"
  "/usr/lib/veldrana/veldrana"
  "/usr/lib/veldrana/veldrana_audio.so"
  "/usr/lib/veldrana/dat -> ../../share/veldrana/dat"
  "/usr/lib/veldrana/img -> ../../share/veldrana/img"
  "/usr/lib/veldrana/snd -> ../../share/veldrana/snd"
  "/usr/share/veldrana/dat/r00"
  "/usr/share/veldrana/dat/r05"
  "/usr/share/applications/$app_id.desktop"
  "/usr/share/metainfo/$app_id.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/veldrana.svg"
  "/usr/share/man/man1/veldrana.1.gz"
  "/usr/share/man/man1/veldrana-check.1.gz"
  "/usr/share/man/man1/veldrana-storyboard.1.gz"
  "/usr/share/doc/veldrana/copyright"
  "/usr/share/doc/veldrana/changelog.gz"
  "/usr/share/doc/veldrana/authoring.md"
  "/usr/share/doc/veldrana/profile-labels.png"
  "/usr/share/doc/veldrana/tutorial/dat/r00"
  "/usr/share/doc/veldrana/tutorial/img/back01"
  "/usr/share/doc/veldrana/tutorial/snd/chime.wav"
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/veldrana.png")
done
for entry in "${expected[@]}"; do
  grep -qxF -- "$entry" <<<"$listing" || fail "the package lacks $entry"
done

root=$work/root
dpkg-deb -x "$package" "$root"
for binary in veldrana veldrana-check veldrana-storyboard veldrana_audio.so; do
  if readelf -S "$root/usr/lib/veldrana/$binary" | grep -qE '\.(symtab|debug_info)\b'; then
    fail "$binary carries its symbols"
  fi
done
# Computed from the libraries the binaries link, the audio module's included.
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 libqt6core6 libqt6widgets6 libqt6multimedia6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q '\${' <<<"$depends" && fail "Depends has an unexpanded variable: $depends"
[ "$(dpkg-deb -f "$package" Version)" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$suite_build/CMakeCache.txt")" ] \
  || fail "the package's version is not the project's"

echo "== lintian"
lintian --fail-on error,warning "$package" || fail "lintian reports errors or warnings"
echo "== desktop-file-validate"
desktop_file=$root/usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop_file" || fail "desktop-file-validate rejects the desktop entry"
echo "== appstreamcli validate"
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
# As a user or a software centre runs it, with the network: an address in
# the entry that leads nowhere fails it.
appstreamcli validate "$metainfo" || fail "appstreamcli rejects the metainfo"
grep -q 'example\.org' "$metainfo" && fail "the metainfo names a placeholder address"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
  || fail "the metainfo launches another desktop entry"
grep -q "<release version=\"$(dpkg-deb -f "$package" Version)\"" "$metainfo" \
  || fail "the metainfo has no release notes for this version"
grep -qx "Exec=veldrana" "$desktop_file" || fail "the desktop entry does not start veldrana from the PATH"
grep -qx "StartupWMClass=mirvane" "$desktop_file" || fail "the desktop entry names another window class"

echo "== the tools from the package's /usr/bin"
# Started by its link, the checker takes the story beside its real
# executable, the package's demo story, and finds nothing wrong with it.
if ! report=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/veldrana-check" 2>&1); then
  fail "veldrana-check from /usr/bin failed on the demo story: $report"
fi
echo "$report" | tail -n 1
grep -qx "0 errors, 0 warnings" <<<"$report" || fail "veldrana-check did not read the demo story: $report"
# Installed, the checker's help names the guide where the package put it.
QT_QPA_PLATFORM=offscreen "$root/usr/bin/veldrana-check" --help | grep -qF "$root/usr/share/doc/veldrana/authoring.md" \
  || fail "veldrana-check --help does not point at the installed author's guide"
"$root/usr/bin/veldrana" --version | head -n 1 | grep -qx "veldrana (Veldrana) $(dpkg-deb -f "$package" Version)" \
  || fail "veldrana --version does not name the package's version"

echo "== the self-contained folder install"
folder=$work/folder
cmake --install "$suite_build" --prefix "$folder" >/dev/null
for file in veldrana veldrana_audio.so veldrana-check veldrana-storyboard dat/r00 img snd \
  "share/applications/$app_id.desktop" share/icons/hicolor/256x256/apps/veldrana.png \
  share/doc/veldrana/authoring.md share/doc/veldrana/tutorial/dat/r00; do
  [ -e "$folder/$file" ] || fail "the folder install lacks $file"
done
grep -qx "Exec=$folder/veldrana" "$folder/share/applications/$app_id.desktop" \
  || fail "the folder's desktop entry does not start the folder's reader"
desktop-file-validate "$folder/share/applications/$app_id.desktop" || fail "desktop-file-validate rejects the folder's entry"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
rm -rf "$work"
echo "The package and the folder install are as expected."
