#!/usr/bin/env bash
# The main window's title as an X11 desktop shows it, where Qt appends the
# application's display name to a title that does not already end with it:
# the product's caption must show once. Runs the real program on a private
# Xvfb display. Exit 77 = skipped.
set -euo pipefail
exe=$1
expected='_NET_WM_NAME(UTF8_STRING) = "VELTRA UDP Remote Setup "'

for tool in Xvfb xprop xwininfo; do
  if ! command -v "$tool" >/dev/null; then echo "skipped: $tool is not installed (./dev test installs it)"; exit 77; fi
done
source "$(dirname "$0")/../support/process_test.sh"

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; fi
display=:$(head -n1 "$work/display")

# A runtime folder, settings and working folder of its own: no other copy to
# hand over to, nothing of the user's touched.
mkdir -m 700 "$work/runtime"
mkdir "$work/config" "$work/cwd"
env -C "$work/cwd" DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
  XDG_CONFIG_HOME="$work/config" "$exe" >"$work/app.log" 2>&1 &
pids+=($!)

# The main window is the one that carries the program's class.
window=
for _ in $(seq 150); do
  window=$(xwininfo -display "$display" -root -children 2>/dev/null |
           awk '/\("veltra-setup" "veltra-setup"\)/ {print $1; exit}')
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then echo "the main window did not appear"; cat "$work/app.log"; exit 1; fi

title=$(xprop -display "$display" -id "$window" _NET_WM_NAME)
if [ "$title" != "$expected" ]; then
  echo "title shown:    $title"
  echo "title expected: $expected"
  exit 1
fi
echo "title shown: $title"
