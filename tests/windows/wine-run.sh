#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine, with a private wine
# prefix in the build folder and the Qt and mingw runtime libraries on its
# path. CMake uses it as the cross-compiling emulator, so ctest runs the
# Windows test programs through it.
#   tests/windows/wine-run.sh BUILD_DIR QT_PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
build=$(cd "$1" && pwd) qt=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko install prompts, no desktop menu entries.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="$(windows_path "$qt/bin");$(windows_path "$gcc_dlls");$(windows_path /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(windows_path "$qt/plugins")

# wineserver with the bind shim (see wineserver_bind_shim.c), in this
# process's network namespace: wineserver owns the sockets, so one started
# elsewhere would bind them in another network.
shim=$build/wineserver-bind-shim.so
if [ ! -f "$shim" ] || [ "$here/wineserver_bind_shim.c" -nt "$shim" ]; then
  (
    flock 9
    gcc -shared -fPIC -O2 -o "$shim.tmp" "$here/wineserver_bind_shim.c" && mv "$shim.tmp" "$shim"
  ) 9>"$build/.wine-setup.lock"
fi
ensure_server() {
  mkdir -p "$WINEPREFIX"
  local name pid
  name=server-$(printf '%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
  for pid in $(pgrep -x wineserver64 || true); do
    [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null)")" = "$name" ] || continue
    if [ "$(readlink "/proc/$pid/ns/net")" = "$(readlink /proc/self/ns/net)" ] && grep -q "$shim" "/proc/$pid/maps"; then
      return 0
    fi
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  done
  # Not holding the lock: the server outlives this script. Nor this
  # script's output: a caller that reads it to the end (ctest listing a
  # test program's tests) would wait for the server to end.
  LD_PRELOAD=$shim /usr/lib/wine/wineserver64 -p"${VELTRA_WINESERVER_PERSIST:-30}" 9>&- </dev/null >/dev/null 2>&1
}
# The prefix first, on a server of its own that is waited out here, so that
# the server started next (with the shim) is the one the program meets.
if [ ! -f "$WINEPREFIX/.veltra-ready" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.veltra-ready" ]; then
      echo "wine-run: creating the wine prefix $WINEPREFIX" >&2
      wineserver -k 2>/dev/null || true
      wineboot --init </dev/null >/dev/null 2>&1 9>&-
      wineserver -w
      touch "$WINEPREFIX/.veltra-ready"
    fi
  ) 9>"$build/.wine-setup.lock"
fi

(
  flock 9
  ensure_server
) 9>"$build/.wine-server.lock"


exec wine "$@"
