#!/usr/bin/env bash
# Assembles the Windows programs with the Qt and mingw runtime libraries they
# load into dist/veltra-<version>-win64.zip and an installer
# dist/veltra-<version>-win64-setup.exe.
#   packaging/windows/package.sh BUILD_DIR QT_PREFIX DIST_DIR
set -euo pipefail
build=$(cd "$1" && pwd) qt=$2
mkdir -p "$3" && dist=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=veltra-$version-win64
stage_root=$build/package
stage=$stage_root/$name
cxx=x86_64-w64-mingw32-g++-posix

rm -rf "$stage_root"
mkdir -p "$stage/platforms" "$stage/styles" "$dist"
cp "$build/app/veltra-setup.exe" "$build/fleet_window/veltra-fleet.exe" "$build/cli/veltra.exe" \
   "$build/sim/veltra-sim.exe" "$stage/"
for lib in Core Gui Widgets Network; do cp "$qt/bin/Qt6$lib.dll" "$stage/"; done
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$($cxx -print-file-name=$dll)" "$stage/"
done
cp "$here/qt.conf" "$stage/"
# Notes for Notepad: Windows line ends.
sed 's/$/\r/' "$here/metrics-task.txt" >"$stage/metrics-task.txt"
find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded
# Everything shipped loads at a random address and keeps data from running.
find "$stage" -name '*.exe' -o -name '*.dll' | xargs "$here/pe_check.sh"
cp "$build/app/veltra-setup.ico" "$stage_root/"

# Every DLL a program or plugin imports must be in the package or part of Windows.
missing=$(find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-objdump -p |
  sed -n 's/^\s*DLL Name: //p' | sort -u | while read -r dll; do
    [ -n "$(find "$stage" -iname "$dll" | head -n1)" ] && continue
    case "${dll,,}" in
      api-ms-win-*|kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|ws2_32.dll|\
      winmm.dll|msvcrt.dll|comdlg32.dll|imm32.dll|uxtheme.dll|dwmapi.dll|version.dll|netapi32.dll|userenv.dll|\
      iphlpapi.dll|dnsapi.dll|mpr.dll|crypt32.dll|setupapi.dll|shlwapi.dll|wtsapi32.dll|d3d11.dll|dxgi.dll|\
      dwrite.dll|d2d1.dll|d3d9.dll|d3d12.dll|shcore.dll|winhttp.dll|winspool.drv|comctl32.dll|secur32.dll|authz.dll|\
      bcrypt.dll|ntdll.dll|rpcrt4.dll|gdiplus.dll) ;;
      *) echo "$dll" ;;
    esac
  done)
if [ -n "$missing" ]; then
  echo "package: DLLs imported but not packaged: $missing" >&2
  exit 1
fi

zip_file=$dist/$name.zip
rm -f "$zip_file"
(cd "$stage_root" && zip -qr -9 "$zip_file" "$name")

# The uninstaller removes what was installed, file by file.
files=$stage_root/installed-files.nsh
: >"$files"
(cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r f; do
  echo "Delete \"\$INSTDIR\\${f//\//\\}\"" >>"$files"
done
(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r d; do
  echo "RMDir \"\$INSTDIR\\${d//\//\\}\"" >>"$files"
done
setup=$dist/$name-setup.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$stage_root/veltra-setup.ico" -DOUTFILE="$setup" -DFILES="$files" "$here/installer.nsi" >&2

echo "package: $zip_file ($(du -h "$zip_file" | cut -f1)), $setup ($(du -h "$setup" | cut -f1));" \
     "unpacked $(du -sh "$stage" | cut -f1)" >&2
