#!/usr/bin/env bash
# Fetches Debian's own qt6-base source (the version the project builds
# against on Linux, so that Debian's moc, rcc and uic serve as host tools) and
# cross-builds the parts the project uses for 64-bit Windows into a cache
# outside the work tree. A finished build is reused; an interrupted one
# continues where it stopped.
#
#   packaging/windows/build-qt.sh        prints the install prefix when done
#
# QT_CACHE (default ~/.cache/veltra) holds one folder per Qt version and set
# of options; JOBS (default 2) is passed to ninja. Progress goes to standard
# error.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TOOLCHAIN=$ROOT/cmake/toolchains/mingw-w64-x86_64.cmake
CACHE=${QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltra}
JOBS=${JOBS:-2}
HOST_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake

# Only what the programs and tests use. Bundled third-party libraries, since
# the mingw sysroot has none. The tablet feature stays off because Debian's
# source leaves out the Wintab headers it needs; direct2d stays on because
# turning it off breaks the link of the windows platform plugin. OpenGL off
# needs one guard in the windows platform plugin (qt-patches/).
QT_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_FEATURE_sql=OFF -DQT_FEATURE_printsupport=OFF -DQT_FEATURE_dbus=OFF
  -DQT_FEATURE_opengl=OFF -DQT_FEATURE_concurrent=OFF -DQT_FEATURE_xml=OFF
  -DQT_FEATURE_icu=OFF -DQT_FEATURE_vulkan=OFF -DQT_FEATURE_ssl=OFF
  -DQT_FEATURE_openssl=OFF -DQT_FEATURE_sspi=OFF -DQT_FEATURE_schannel=OFF
  -DQT_FEATURE_tabletevent=OFF
  -DQT_FEATURE_system_zlib=OFF -DQT_FEATURE_system_pcre2=OFF
  -DQT_FEATURE_system_harfbuzz=OFF -DQT_FEATURE_system_freetype=OFF
  -DQT_FEATURE_system_libpng=OFF -DQT_FEATURE_system_jpeg=OFF
  -DQT_FEATURE_system_doubleconversion=OFF -DQT_FEATURE_system_md4c=OFF
)

say() { echo "build-qt: $*" >&2; }

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) || {
  say "qt6-base-dev is not installed (its moc, rcc and uic are the host tools)"; exit 1; }
key=$(printf '%s\n' "${QT_OPTIONS[@]}" | cat - "$TOOLCHAIN" | sha256sum | cut -c1-12)
work=$CACHE/qt6-base-${qt_version//[^A-Za-z0-9.]/_}-mingw64-$key
prefix=$work/install
if [ -f "$work/installed" ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$work"

# The source, through a private apt configuration that adds deb-src lines
# for the Debian archives the system already uses; the system's own
# configuration is left untouched.
fetch_source() {
  local apt=$work/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
  : >"$apt/sources.list"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    grep -E '^deb[[:space:]].*/debian(-security)?/?[[:space:]]' "$f" | sed 's/^deb/deb-src/' >>"$apt/sources.list" || true
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # One stanza per blank-line block; keep Debian's archives, as deb-src.
    awk 'BEGIN { RS=""; ORS="\n\n" }
         /URIs:[^\n]*\/debian(-security)?\/?(\n|$| )/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      "$f" >>"$apt/sources.list.d/debian-src.sources"
  done
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root"
              -o "Debug::NoLocking=1")
  say "fetching qt6-base $qt_version source"
  apt-get "${opts[@]}" update -qq >&2
  rm -rf "$work/src-fetch" && mkdir -p "$work/src-fetch"
  (cd "$work/src-fetch" && apt-get "${opts[@]}" source -qq "qt6-base=$qt_version" >&2)
  local dir
  dir=$(find "$work/src-fetch" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
  [ -n "$dir" ] || { say "apt-get source left no source folder"; exit 1; }
  mv "$dir" "$work/src"
  rm -rf "$work/src-fetch"
}
[ -f "$work/src/CMakeLists.txt" ] || fetch_source

# Small fixes to the source for this set of options (qt-patches/*.patch),
# each applied once: one already in place is recognised and skipped.
apply_patches() {
  local p
  for p in "$ROOT"/packaging/windows/qt-patches/*.patch; do
    [ -f "$p" ] || continue
    if patch -d "$work/src" -p1 -R --dry-run -s -f <"$p" >/dev/null 2>&1; then continue; fi
    say "applying $(basename "$p")"
    patch -d "$work/src" -p1 -s -f <"$p" >&2
  done
}
apply_patches

if [ ! -f "$work/build/build.ninja" ]; then
  say "configuring Qt for x86_64-w64-mingw32 in $work/build"
  cmake -S "$work/src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_CMAKE_DIR" \
    "${QT_OPTIONS[@]}" >"$work/configure.log" 2>&1 || {
      say "configure failed, see $work/configure.log"; tail -n 30 "$work/configure.log" >&2; exit 1; }
fi
say "building Qt (about an hour on two cores the first time; ninja shows [done/total])"
cmake --build "$work/build" -j "$JOBS" >&2
cmake --install "$work/build" >/dev/null
touch "$work/installed"
say "Qt installed in $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
