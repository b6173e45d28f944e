#!/usr/bin/env bash
# The installer under wine: a silent per-user install puts the programs, a
# Start-menu entry for each window and an uninstall entry in place; the
# installed tool runs; the uninstaller takes it all away again.
#   tests/windows/installer_check.sh WINDOWS_BUILD QT_PREFIX DIST_DIR
set -uo pipefail
BUILD=$1 QT=$2 dist=$3
source "$(dirname "$0")/common.sh"
setup=$(ls "$dist"/veltra-*-win64-setup.exe 2>/dev/null | head -n1)
check "an installer in $dist" test -n "$setup"
[ -n "$setup" ] || { summary "installer check"; exit 1; }

prefix=${WINEPREFIX:-$BUILD/wineprefix}
start=$(date +%s%N)
win "$setup" /S
install_ms=$((($(date +%s%N) - start) / 1000000))
installed=$(find "$prefix/drive_c/users" -path '*AppData/Local/Programs/VELTRA UDP Remote Setup' -type d | head -n1)
check "silent install in the user's programs folder ($install_ms ms)" test -n "$installed"
for f in veltra-setup.exe veltra-fleet.exe veltra.exe veltra-sim.exe Qt6Core.dll platforms/qwindows.dll qt.conf uninstall.exe; do
  check "installed $f" test -f "$installed/$f"
done
for entry in 'VELTRA UDP Remote Setup' 'VELTRA Fleet'; do
  check "Start-menu entry $entry" test -n "$(find "$prefix/drive_c/users" -name "$entry.lnk" | head -n1)"
done
check "uninstall entry under HKCU" \
  win reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VeltraUdpRemoteSetup' /v DisplayVersion
check "the installed veltra.exe runs" win "$installed/veltra.exe" --version

win "$installed/uninstall.exe" /S
# The uninstaller copies itself away and returns at once; give it time.
for _ in $(seq 100); do [ -d "$installed" ] || break; sleep 0.2; done
check "uninstall removes the programs" test ! -d "$installed"
for entry in 'VELTRA UDP Remote Setup' 'VELTRA Fleet'; do
  check "uninstall removes the Start-menu entry $entry" test -z "$(find "$prefix/drive_c/users" -name "$entry.lnk" | head -n1)"
done

summary "installer check"
