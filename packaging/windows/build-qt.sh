#!/usr/bin/env bash
# Fetches Debian's own qt6-base source (the version the project builds
# against on Linux, so that Debian's moc, rcc and uic serve as host tools) and
# cross-builds the parts the project uses for 64-bit Windows into a cache
# outside the work tree. A finished build is reused; an interrupted one
# continues where it stopped.
#
#   packaging/windows/build-qt.sh            prints the install prefix when done
#   packaging/windows/build-qt.sh --cached   prints it only if already built
#                                            (exit 1 otherwise, nothing built)
#
# QT_CACHE (default ~/.cache/veltra) holds one folder per Qt version and set
# of options; a folder of the same name under QT_SHARED or ../shared/windows-qt
# (built by this script elsewhere, only read) is taken when the cache has
# none. JOBS (default 2) is passed to ninja. Progress goes to standard error.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TOOLCHAIN=$ROOT/cmake/toolchains/mingw-w64-x86_64.cmake
CACHE=${QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltra}
JOBS=${JOBS:-2}
HOST_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake

# Only what the programs and their tests use, so that a cold build fits in a
# CI run. Bundled third-party libraries, since the mingw sysroot has none.
# The tablet feature stays off because Debian's source leaves out the Wintab
# headers it needs; direct2d stays on because turning it off breaks the link
# of the windows platform plugin, but its own platform plugin (direct2d1_1)
# is not built. OpenGL off needs one guard in the windows platform plugin
# (qt-patches/). Kept on purpose: freetype (the offscreen platform the tests
# run on draws with it), png and xpm (the styles' pixmaps), accessibility,
# style sheets, the item views, proxy models and the file dialog.
QT_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  # Modules and large parts of modules nothing here uses.
  -DQT_FEATURE_sql=OFF -DQT_FEATURE_printsupport=OFF -DQT_FEATURE_dbus=OFF
  -DQT_FEATURE_opengl=OFF -DQT_FEATURE_concurrent=OFF -DQT_FEATURE_xml=OFF
  -DQT_FEATURE_icu=OFF -DQT_FEATURE_vulkan=OFF -DQT_FEATURE_ssl=OFF
  -DQT_FEATURE_openssl=OFF -DQT_FEATURE_sspi=OFF -DQT_FEATURE_schannel=OFF
  -DQT_FEATURE_tabletevent=OFF -DQT_FEATURE_direct2d1_1=OFF
  # Core: MIME database, time zones, IPC, the XML stream classes.
  -DQT_FEATURE_mimetype=OFF -DQT_FEATURE_timezone=OFF -DQT_FEATURE_commandlineparser=OFF
  -DQT_FEATURE_sharedmemory=OFF -DQT_FEATURE_systemsemaphore=OFF -DQT_FEATURE_sha3_fast=OFF
  -DQT_FEATURE_transposeproxymodel=OFF -DQT_FEATURE_concatenatetablesproxymodel=OFF
  -DQT_FEATURE_xmlstream=OFF
  # Network: UDP and local sockets only.
  -DQT_FEATURE_http=OFF -DQT_FEATURE_dnslookup=OFF -DQT_FEATURE_topleveldomain=OFF
  -DQT_FEATURE_publicsuffix_qt=OFF -DQT_FEATURE_networkdiskcache=OFF -DQT_FEATURE_socks5=OFF
  -DQT_FEATURE_gssapi=OFF -DQT_FEATURE_brotli=OFF -DQT_FEATURE_networklistmanager=OFF
  # Gui: image formats but png and xpm, documents, PDF, tray, touch devices.
  -DQT_FEATURE_jpeg=OFF -DQT_FEATURE_gif=OFF -DQT_FEATURE_ico=OFF -DQT_FEATURE_movie=OFF
  -DQT_FEATURE_imageformat_ppm=OFF -DQT_FEATURE_imageformat_xbm=OFF -DQT_FEATURE_picture=OFF
  -DQT_FEATURE_tuiotouch=OFF -DQT_FEATURE_textmarkdownreader=OFF -DQT_FEATURE_textmarkdownwriter=OFF
  -DQT_FEATURE_textodfwriter=OFF -DQT_FEATURE_pdf=OFF -DQT_FEATURE_raster_fp=OFF
  -DQT_FEATURE_sessionmanager=OFF -DQT_FEATURE_systemtrayicon=OFF -DQT_FEATURE_whatsthis=OFF
  -DQT_FEATURE_undocommand=OFF -DQT_FEATURE_undostack=OFF -DQT_FEATURE_undogroup=OFF
  # Widgets none of the windows has.
  -DQT_FEATURE_graphicsview=OFF -DQT_FEATURE_graphicseffect=OFF -DQT_FEATURE_mdiarea=OFF
  -DQT_FEATURE_dockwidget=OFF -DQT_FEATURE_calendarwidget=OFF -DQT_FEATURE_datetimeedit=OFF
  -DQT_FEATURE_colordialog=OFF -DQT_FEATURE_fontdialog=OFF -DQT_FEATURE_fontcombobox=OFF
  -DQT_FEATURE_wizard=OFF -DQT_FEATURE_errormessage=OFF
  -DQT_FEATURE_progressdialog=OFF -DQT_FEATURE_dial=OFF -DQT_FEATURE_lcdnumber=OFF
  -DQT_FEATURE_keysequenceedit=OFF -DQT_FEATURE_undoview=OFF -DQT_FEATURE_columnview=OFF
  -DQT_FEATURE_splashscreen=OFF -DQT_FEATURE_syntaxhighlighter=OFF -DQT_FEATURE_toolbox=OFF
  -DQT_FEATURE_commandlinkbutton=OFF -DQT_FEATURE_scroller=OFF -DQT_FEATURE_textbrowser=OFF
  -DQT_FEATURE_datawidgetmapper=OFF -DQT_FEATURE_effects=OFF
  -DQT_FEATURE_system_zlib=OFF -DQT_FEATURE_system_pcre2=OFF
  -DQT_FEATURE_system_harfbuzz=OFF -DQT_FEATURE_system_freetype=OFF
  -DQT_FEATURE_system_libpng=OFF -DQT_FEATURE_system_jpeg=OFF
  -DQT_FEATURE_system_doubleconversion=OFF -DQT_FEATURE_system_md4c=OFF
)

say() { echo "build-qt: $*" >&2; }

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) || {
  say "qt6-base-dev is not installed (its moc, rcc and uic are the host tools)"; exit 1; }
# Everything the build depends on names its folder: a change to the options,
# the toolchain or a patch builds afresh, anything else reuses it.
key=$(printf '%s\n' "${QT_OPTIONS[@]}" | cat - "$TOOLCHAIN" "$ROOT"/packaging/windows/qt-patches/*.patch |
  sha256sum | cut -c1-12)
work=$CACHE/qt6-base-${qt_version//[^A-Za-z0-9.]/_}-mingw64-$key
prefix=$work/install
if [ -f "$work/installed" ]; then
  echo "$prefix"
  exit 0
fi
# A Qt built elsewhere with these very options (same folder name, so same
# options, toolchain and patches) is used where it stands and never written:
# QT_SHARED, or the shared folder beside the checkout.
for shared in ${QT_SHARED:+"$QT_SHARED"} "$ROOT/../shared/windows-qt"; do
  if [ -f "$shared/${work##*/}/installed" ]; then
    echo "$shared/${work##*/}/install"
    exit 0
  fi
done
[ "${1:-}" != --cached ] || exit 1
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
say "building Qt (ninja shows [done/total])"
started=$SECONDS
cmake --build "$work/build" -j "$JOBS" >&2
cmake --install "$work/build" >/dev/null
# Only the installed Qt is used from now on; the source and the build tree
# would keep over a gigabyte in the cache for nothing.
rm -rf "$work/build" "$work/src" "$work/apt"
touch "$work/installed"
say "Qt built in $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s and installed in $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
