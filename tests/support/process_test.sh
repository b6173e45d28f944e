# Shared by the shell tests that run the programs as processes; sourced.
# A scratch folder, the programs started in the background (their ids in
# pids) ended on exit, and the checks' verdict in status.
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

status=0
fail() { echo "FAIL: $*"; status=1; }

# run NAME EXPECTED_CODE ARGS...: veltra ($veltra) with its output in
# $work/NAME.out and .err, and its exit code checked.
run() {
  local name=$1 expected=$2 code=0; shift 2
  "$veltra" "$@" >"$work/$name.out" 2>"$work/$name.err" || code=$?
  echo "--- veltra $* (exit $code)"
  tail -n 3 "$work/$name.err"
  [ "$code" -eq "$expected" ] || fail "$name: exit $code, expected $expected"
}

expect_count() {  # expect_count WHAT FILE PATTERN N: lines of $work/FILE matching
  local n
  n=$(grep -cE -- "$3" "$work/$2" || true)
  [ "$n" -eq "$4" ] || fail "$1: $n lines matching '$3' in $2, expected $4"
}

# A sanitizer build of the programs reports on standard error: any report fails.
fail_on_sanitizer_reports() {
  local f
  for f in "$work"/*.err; do
    if grep -q "Sanitizer" "$f"; then
      fail "sanitizer report in $(basename "$f"):"
      cat "$f"
    fi
  done
}

start_sim() {  # start_sim NAME ARGS...: veltra-sim ($sim_bin) started, and up once it says so (bounded wait)
  local name=$1; shift
  "$sim_bin" "$@" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 1 200); do
    grep -q "listening" "$work/$name.err" && return 0
    sleep 0.05
  done
  fail "$name did not start"
}
