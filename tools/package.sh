#!/usr/bin/env bash
# Builds the Debian package of Veldrana into dist/ (or OUTDIR):
#
#     bash tools/package.sh [OUTDIR]
#
# It builds the programs with Debian's compiler flags in their own build
# folder (build-package/, or $VELDRANA_PACKAGE_BUILD), installs them stripped
# into a staging folder with the system layout (VELDRANA_SYSTEM_INSTALL,
# prefix /usr), adds the Debian documents, computes the dependencies from the
# libraries the binaries link, and packs the folder with dpkg-deb. It needs
# dpkg-dev (tools/install-deps.sh --test installs it) but not root.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
out_dir=$(realpath -m "${1:-$source_dir/dist}")
build_dir=$(realpath -m "${VELDRANA_PACKAGE_BUILD:-$source_dir/build-package}")
jobs=${VELDRANA_PACKAGE_JOBS:-$(nproc)}
umask 022

for command in dpkg-buildflags dpkg-shlibdeps dpkg-gencontrol dpkg-deb; do
  if ! command -v "$command" >/dev/null; then
    echo "package.sh: $command is missing (Debian package dpkg-dev)" >&2
    exit 1
  fi
done

# The flags Debian builds its packages with (optimisation, hardening); the
# build type None adds none of CMake's own on top.
CFLAGS=$(dpkg-buildflags --get CFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELDRANA_SYSTEM_INSTALL=ON -DVELDRANA_BUILD_TESTS=OFF -DVELDRANA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j"$jobs"

# The package's version is the project's; the Debian changelog must have an
# entry for it, or the package would describe another release.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "package.sh: the project is version $version, debian/changelog's last entry $changelog_version" >&2
  exit 1
fi

# dpkg-shlibdeps and dpkg-gencontrol read debian/ from the folder they run
# in and expect the package's files in debian/veldrana; a copy of debian/ in
# the build folder keeps their by-products out of the source tree.
work=$build_dir/debian-work
stage=$work/debian/veldrana
rm -rf "$work"
mkdir -p "$work/debian"
cp debian/control debian/changelog debian/copyright "$work/debian/"
DESTDIR=$stage cmake --install "$build_dir" --prefix /usr --strip >/dev/null
doc=$stage/usr/share/doc/veldrana
install -d "$doc"
install -m 644 debian/copyright "$doc/copyright"
gzip -9n -c debian/changelog >"$doc/changelog.gz"
gzip -9n "$stage"/usr/share/man/man1/*.1
# Whatever the checkout's permissions: folders and programs 755, data 644.
# The audio module is loaded, never run, so it is not executable.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage"/usr/lib/veldrana/veldrana "$stage"/usr/lib/veldrana/veldrana-check \
  "$stage"/usr/lib/veldrana/veldrana-storyboard

(
  cd "$work"
  # dpkg-shlibdeps finds the package's root by its DEBIAN folder.
  install -d -m 755 debian/veldrana/DEBIAN
  dpkg-shlibdeps -Tdebian/substvars debian/veldrana/usr/lib/veldrana/veldrana \
    debian/veldrana/usr/lib/veldrana/veldrana-check debian/veldrana/usr/lib/veldrana/veldrana-storyboard \
    debian/veldrana/usr/lib/veldrana/veldrana_audio.so
  dpkg-gencontrol -pveldrana -Pdebian/veldrana -Tdebian/substvars
)
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
mkdir -p "$out_dir"
package=$out_dir/veldrana_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >/dev/null
echo "$package"
