#!/usr/bin/env bash
# The Windows programs against the Linux ones: veltra.exe against a Linux
# veltra-sim and the Linux veltra against veltra-sim.exe must put the same
# datagrams on the wire as the Linux pair. Also wide file names, Ctrl-C
# through the console handler, and the pause on Windows.
#   tests/windows/interop.sh WINDOWS_BUILD QT_PREFIX LINUX_BUILD
# Linux units on 127.0.88.x and 127.0.92.x; a unit under wine on 127.0.0.1.
set -uo pipefail
BUILD=$1 QT=$2 LINUX=$3
source "$(dirname "$0")/common.sh"
work=$BUILD/interop
rm -rf "$work" && mkdir -p "$work"

# A short session: read everything, write with verification, upload a web
# server file built by the tool itself.
printf '<html>wide names</html>\n' >"$work/index.htm"
head -c 3000 /dev/urandom >"$work/logo.gif"
session() {  # tool-function host out-prefix
  local tool=$1 host=$2 out=$3
  {
    $tool get "$host" --timeout 1000
    $tool set "$host" HOSTNAME=hall-7 STATIC_IP=10.0.1.10 DHCP=off MAIL_RCPT=ops@example.com --verify --timeout 1000
    $tool upload "$host" --wsf "$work/site-ü€.wsf" --timeout 1000
  } >"$out.out" 2>"$out.err"
}

# The .wsf under a name outside every ANSI code page, built by veltra.exe.
win "$BUILD/cli/veltra.exe" wsf build -o "$work/site-ü€.wsf" "$work/index.htm" "$work/logo.gif" >"$work/wsf-build.out" 2>&1
check "veltra.exe builds a .wsf under a wide file name" test -s "$work/site-ü€.wsf"
lin_veltra wsf build -o "$work/linux.wsf" "$work/index.htm" "$work/logo.gif" >/dev/null 2>&1
check "the .wsf built on Windows is the one built on Linux" cmp -s "$work/site-ü€.wsf" "$work/linux.wsf"

# Extracted under wide names: the container and the folder named outside
# every ANSI code page, a member whose name is not ASCII.
printf 'caf\xc3\xa9\n' >"$work/café.htm"
win "$BUILD/cli/veltra.exe" wsf build -o "$work/members-ж€.wsf" "$work/café.htm" "$work/index.htm" >/dev/null 2>&1
win "$BUILD/cli/veltra.exe" wsf extract "$work/members-ж€.wsf" "$work/extracted-ж€" >"$work/extract.out" 2>&1
extracted_whole() { cmp -s "$work/café.htm" "$1/café.htm" && cmp -s "$work/index.htm" "$1/index.htm"; }
check "veltra.exe extracts a .wsf under wide names, each member byte for byte" extracted_whole "$work/extracted-ж€"

# The reference: the Linux pair.
mkdir -p "$work/saved-ref" "$work/saved-win-tool" "$work/saved-win-unit"
lin_sim --address 127.0.88.10 --log "$work/ref.log" --save-dir "$work/saved-ref" 2>/dev/null & BACKGROUND+=($!)
lin_sim --address 127.0.88.11 --log "$work/win-tool.log" --save-dir "$work/saved-win-tool" 2>/dev/null & BACKGROUND+=($!)
win "$BUILD/sim/veltra-sim.exe" --address 127.0.0.1 --log "$work/win-unit.log" --save-dir "$work/saved-win-unit" \
  2>"$work/win-unit.err" & BACKGROUND+=($!)
wait_for_line "$work/ref.log" "listening" 10
wait_for_line "$work/win-tool.log" "listening" 10
check "veltra-sim.exe starts under wine" wait_for_line "$work/win-unit.log" "listening" 60

session lin_veltra 127.0.88.10 "$work/ref"
session "win $BUILD/cli/veltra.exe" 127.0.88.11 "$work/win-tool"
session lin_veltra 127.0.0.1 "$work/win-unit"
sleep 0.5
for run in win-tool win-unit; do
  unit_heard "$work/ref.log" >"$work/ref.heard"
  unit_heard "$work/$run.log" >"$work/$run.heard"
  check "$run: the unit heard what the Linux pair exchanged ($(wc -l <"$work/ref.heard") datagrams)" \
    diff -u "$work/ref.heard" "$work/$run.heard"
  check "$run: the uploaded file arrived byte for byte" \
    diff -r "$work/saved-ref" "$work/saved-$run"
  sed 's/\r$//; s/127\.[0-9.]*/HOST/g' "$work/$run.out" >"$work/$run.norm"
  sed 's/127\.[0-9.]*/HOST/g' "$work/ref.out" >"$work/ref.norm"
  check "$run: the tool printed what the Linux pair printed" diff -u "$work/ref.norm" "$work/$run.norm"
done
stop_background

# On a console (wine makes one of a terminal), a unit's text shows as the
# Linux tool shows it, whatever the console's code page.
lin_sim --address 127.0.92.1 --log "$work/console.log" 2>/dev/null & BACKGROUND+=($!)
wait_for_line "$work/console.log" "listening" 10
lin_veltra set 127.0.92.1 HOSTNAME=café-ü --timeout 1000 >/dev/null 2>&1
lin_veltra get 127.0.92.1 --timeout 1000 >"$work/console-ref.out" 2>&1
script -qec "$HERE/wine-run.sh $BUILD $QT $BUILD/cli/veltra.exe get 127.0.92.1 --timeout 1000" /dev/null </dev/null |
  sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g; s/\r//g' >"$work/console-win.out"
check "veltra.exe on a console shows \"café-ü\" as Linux does" diff -u "$work/console-ref.out" "$work/console-win.out"
stop_background

# Ctrl-C during a write set: the console handler stops it between two
# commands and the tool says how far it got, exit code 130.
lin_sim --address 127.0.88.12 --log "$work/ctrl-c.log" 2>/dev/null & BACKGROUND+=($!)
wait_for_line "$work/ctrl-c.log" "listening" 10
# Started directly, not through a function, so that $! is the wine process
# itself (wine-run.sh ends in exec) and SIGINT reaches it.
"$HERE/wine-run.sh" "$BUILD" "$QT" "$BUILD/cli/veltra.exe" set 127.0.88.12 HOSTNAME=stopped --timeout 1000 \
  >"$work/ctrl-c.out" 2>"$work/ctrl-c.err" &
tool=$!
wait_for_line "$work/ctrl-c.log" "length 3 write|write" 30
sleep 0.35
kill -INT "$tool"
wait "$tool"
code=$?
stop_background
writes=$(grep -c "write" "$work/ctrl-c.log" || true)
check "Ctrl-C: exit code 130 (got $code)" test "$code" -eq 130
check "Ctrl-C: \"stopped after k of 13\" matches the $writes writes the unit heard" \
  grep -q "stopped after $writes of 13 write commands" "$work/ctrl-c.err"

# The pause on Windows: the API calls succeed and a 1 ms pause lasts 1.0-1.5 ms.
win "$BUILD/tests/upload/pause_timer_test.exe" >"$work/pause.out" 2>&1
pause_status=$?
grep -E "^(pause timer|1 ms pause)" "$work/pause.out"
check "1 ms pause on Windows (pause_timer_test.exe)" test "$pause_status" -eq 0

summary "interop"
