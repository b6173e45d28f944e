# Shared by the Windows checks: running a Windows program under wine, the
# Linux programs beside it, and a bounded wait. Sourced, not run.
#   BUILD (the Windows build), QT (its Qt prefix), LINUX (a Linux build) set by the caller.
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "$BUILD" && pwd)
[ -n "${LINUX:-}" ] && LINUX=$(cd "$LINUX" && pwd)
ARTEFACTS=$BUILD/artefacts
mkdir -p "$ARTEFACTS"
export LC_ALL=C.UTF-8  # wine decodes file names and arguments with the locale
# The audit log and the remembered inventory of these runs stay with them.
export VELTRA_DATA_DIR=$ARTEFACTS/data

win() { "$HERE/wine-run.sh" "$BUILD" "$QT" "$@"; }
lin_veltra() { "$LINUX/cli/veltra" "$@"; }
lin_sim() { "$LINUX/sim/veltra-sim" "$@"; }

FAILURES=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
check() {  # check "what" command...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# Waits up to SECONDS for a file to hold a line matching PATTERN.
wait_for_line() {  # file pattern seconds
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -qE "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# What a unit heard, without times, sender ports or the listening line: the
# same commands in the same order give the same text.
# The unit under wine writes its log with CRLF; where it saved an upload differs.
unit_heard() {
  sed -E 's/\r$//; s/^[0-9:.]+ //; s/^[0-9.]+:[0-9]+ length/length/' "$1" | grep -v '^listening on\|^stopped$\|^upload saved as'
}

BACKGROUND=()
stop_background() {
  local p
  # A function run in the background is a subshell whose program is its
  # child: both go, or the program outlives the check and holds its output.
  for p in "${BACKGROUND[@]}"; do kill $(pgrep -P "$p") "$p" 2>/dev/null || true; done
  for p in "${BACKGROUND[@]}"; do wait "$p" 2>/dev/null || true; done
  BACKGROUND=()
}
trap stop_background EXIT

summary() {
  echo "$1: $FAILURES failed"
  [ "$FAILURES" -eq 0 ]
}
