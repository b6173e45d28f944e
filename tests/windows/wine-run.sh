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

# wineserver with the bind shim (see wineserver_bind_shim.c); wine starts it
# through WINESERVER whenever none runs for this prefix.
shim=$build/wineserver-bind-shim.so
server=$build/wineserver-with-shim
if [ ! -x "$server" ] || [ "$here/wineserver_bind_shim.c" -nt "$shim" ]; then
  (
    flock 9
    gcc -shared -fPIC -O2 -o "$shim.tmp" "$here/wineserver_bind_shim.c" && mv "$shim.tmp" "$shim"
    printf '#!/bin/sh\nLD_PRELOAD=%s exec %s "$@"\n' "$shim" /usr/lib/wine/wineserver64 >"$server.tmp"
    chmod +x "$server.tmp" && mv "$server.tmp" "$server"
  ) 9>"$build/.wine-setup.lock"
fi
export WINESERVER=$server

if [ ! -f "$WINEPREFIX/.veltra-ready" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.veltra-ready" ]; then
      echo "wine-run: creating the wine prefix $WINEPREFIX" >&2
      wineboot --init >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.veltra-ready"
    fi
  ) 9>"$build/.wine-setup.lock"
fi

exec wine "$@"
