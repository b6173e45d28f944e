#!/usr/bin/env bash
# Checks that Windows programs and libraries load at a random address
# (ASLR: dynamic base, with the high-entropy 64-bit range) and keep data
# pages from running as code (DEP: NX compatible), as read from their PE
# headers.
#   packaging/windows/pe_check.sh FILE.exe|FILE.dll...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 FILE.exe|FILE.dll..." >&2; exit 2; }
failures=0
for file in "$@"; do
  headers=$(x86_64-w64-mingw32-objdump -p "$file") || { echo "pe check: cannot read $file" >&2; failures=$((failures + 1)); continue; }
  # objdump lists the set flags, one per line, under "DllCharacteristics".
  flags=$(awk '/^DllCharacteristics/ { on = 1; next } on && /^\t\t/ { print $1; next } on { exit }' <<<"$headers")
  missing=()
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -qx "$flag" <<<"$flags" || missing+=("$flag")
  done
  if [ ${#missing[@]} -ne 0 ]; then
    echo "pe check: FAILED: $(basename "$file") lacks ${missing[*]}" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "pe check: $# files carry ASLR (dynamic base, high-entropy VA) and DEP (NX compatible)" >&2
