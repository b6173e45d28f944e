# Sourced by the shell tests: their one way to wait, on a condition with a
# deadline, never for a fixed time (a loaded machine stretches any).
#   wait_until SECONDS COMMAND...   runs COMMAND every 20 ms until it
#                                   succeeds; 1 when SECONDS pass first
wait_until() {
  local limit=$(( ${EPOCHREALTIME/./} + $1 * 1000000 ))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME/./}" -lt "$limit" ] || return 1
    sleep 0.02
  done
}
