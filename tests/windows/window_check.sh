#!/usr/bin/env bash
# veltra-setup.exe under wine on Xvfb: it starts, a second copy hands over to
# it and ends before any window, "Select by IP" lists a simulated unit, and
# the placement lands in the registry key of the window. A screenshot is kept
# in BUILD/artefacts/veltra-setup.png.
#   tests/windows/window_check.sh WINDOWS_BUILD QT_PREFIX LINUX_BUILD
# The unit runs on Linux at 127.0.88.20.
set -uo pipefail
BUILD=$1 QT=$2 LINUX=$3
source "$(dirname "$0")/common.sh"
work=$BUILD/window-check
rm -rf "$work" && mkdir -p "$work"
exe=$(cd "$BUILD/app" && pwd)/veltra-setup.exe
unit=127.0.88.20

# Wine's desktop process belongs to the wine server and keeps the display it
# was started with (none, after the offscreen suite): a fresh server starts
# one on this Xvfb.
WINEPREFIX=$BUILD/wineprefix wineserver -k 2>/dev/null
WINEPREFIX=$BUILD/wineprefix wineserver -w 2>/dev/null

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 & BACKGROUND+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
echo "window check: Xvfb on $DISPLAY"
lin_sim --address $unit --log "$work/unit.log" 2>/dev/null & BACKGROUND+=($!)
wait_for_line "$work/unit.log" "listening" 10

# A fresh registry key, so what is found there was written by this run.
win reg delete 'HKCU\Software\Ostrel\MIRELL\Form1' /f >/dev/null 2>&1

cd "$work"
export VELTRA_TRACE_INSTANCE=1
win "$exe" >"$work/first.out" 2>"$work/first.err" & first=$!
check "veltra-setup.exe starts and shows its window" wait_for_line "$work/first.out" "^running" 90
window=$(xdotool search --sync --onlyvisible --name "VELTRA UDP Remote Setup" 2>/dev/null | head -n1)

# A second copy: brings the first forward and ends at once with no window.
start=$(date +%s%N)
timeout 60 "$HERE/wine-run.sh" "$BUILD" "$QT" "$exe" >"$work/second.out" 2>"$work/second.err"
second_code=$?
second_ms=$((($(date +%s%N) - start) / 1000000))
check "a second copy ends with exit code 0 (got $second_code, after $second_ms ms)" test "$second_code" -eq 0
check "the second copy opened no window of its own" test ! -s "$work/second.out"
check "the first copy came forward" wait_for_line "$work/first.out" "^came forward" 10
visible=$(xdotool search --onlyvisible --name "VELTRA UDP Remote Setup" 2>/dev/null | wc -l)
check "one main window on the screen (found $visible)" test "$visible" -eq 1

# "Select by IP": the address typed into the field, the button pressed.
if [ -n "$window" ]; then
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 200 41 click --repeat 3 1 key ctrl+a type --delay 30 "$unit"
  xdotool mousemove --window "$window" 60 41 click 1
fi
check "the unit got the presence query from the window" wait_for_line "$work/unit.log" "length [0-9]+ UNIT_QUERY|query" 15
sleep 1.5
import -display "$DISPLAY" -window root "$ARTEFACTS/veltra-setup.png" 2>/dev/null
check "screenshot kept as $ARTEFACTS/veltra-setup.png" test -s "$ARTEFACTS/veltra-setup.png"

# Moved, then closed the way Windows closes a window (WM_CLOSE).
[ -n "$window" ] && xdotool windowmove --sync "$window" 130 90 2>/dev/null
sleep 0.5
win taskkill /im veltra-setup.exe >/dev/null 2>&1
for _ in $(seq 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
check "the window closed on WM_CLOSE" test "$(kill -0 "$first" 2>/dev/null && echo alive)" = ""
kill "$first" 2>/dev/null

win reg query 'HKCU\Software\Ostrel\MIRELL\Form1' 2>/dev/null | tr -d '\r' >"$work/placement.txt"
cat "$work/placement.txt"
for value in ShowState NormalLeft NormalTop NormalRight NormalBottom; do
  check "placement value $value in HKCU\\Software\\Ostrel\\MIRELL\\Form1" grep -q "$value" "$work/placement.txt"
done
check "\"iphist.dat\" written in the current directory" test -f "$work/iphist.dat"
if [ -s "$work/iphist.dat" ]; then
  check "\"iphist.dat\" has Windows line ends" test "$(grep -c $'\r$' "$work/iphist.dat")" -eq "$(wc -l <"$work/iphist.dat")"
fi

summary "window check"
