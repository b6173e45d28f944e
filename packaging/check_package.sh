#!/usr/bin/env bash
# Checks the Debian packages the way Debian and a user meet them: lintian
# finds no error or warning that is not overridden, and no program built
# without Debian's hardening flags; installed into a
# throw-away root, the programs answer --help and their version, every
# program has a manual page that man renders without a warning, the bash
# completion loads, the stripped programs find their symbols in the debug
# package by build ID, the example systemd units verify; and removing both
# packages leaves no file behind.
# usage: packaging/check_package.sh PACKAGE.deb DEBUG-PACKAGE.deb
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PACKAGE.deb DEBUG-PACKAGE.deb" >&2; exit 2; }
deb=$(realpath "$1")
dbgsym=$(realpath "$2")
failures=0
fail() { echo "package check: FAILED: $*" >&2; failures=$((failures + 1)); }
before=0
# Says what passed when nothing failed since the last call.
pass() {
  [ "$failures" -eq "$before" ] && echo "package check: $*" >&2
  before=$failures
}

echo "package check: lintian $(lintian --version | cut -d' ' -f2) on $(basename "$deb") $(basename "$dbgsym")" >&2
status=0
# Informational tags too: lintian files a program built without Debian's
# hardening flags (hardening-no-bindnow, hardening-no-fortify-functions...)
# only as information, yet what we ship must carry them.
findings=$(lintian --display-info --fail-on error,warning "$deb" "$dbgsym" 2>&1) || status=$?
# As root lintian says it would rather not be; that is no finding.
findings=$(grep -v 'running with root privileges' <<<"$findings" || true)
serious=$(grep -E '^[EW]: | hardening-' <<<"$findings" || true)
[ -z "$serious" ] || echo "$serious" >&2
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (above)"
grep -q ' hardening-' <<<"$findings" && fail "lintian finds programs built without Debian's hardening flags (above)"
pass "lintian: no error, no warning, no hardening finding"

# dpkg installs as root; without it, a user namespace gives the same view.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(unshare --map-root-user)
root=$(mktemp -d)
trap 'rm -rf "$root" "$root.log"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
# This machine's package list, so that the packages' dependencies are checked
# against what is installed here, whose libraries the programs then run with.
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
touch "$root/var/lib/dpkg/available"
if ! "${as_root[@]}" dpkg --root="$root" --log=/dev/null -i "$deb" "$dbgsym" >"$root.log" 2>&1; then
  cat "$root.log" >&2
  rm -f "$root.log"
  fail "dpkg could not install the packages into $root"
  exit 1
fi
rm -f "$root.log"
pass "installed into a throw-away root"

version=$(dpkg-deb -f "$deb" Version)
out=$("$root/usr/bin/veltra" --help) || fail "veltra --help exits $?"
[[ $out == "usage: veltra COMMAND"* ]] || fail "veltra --help prints: ${out:0:80}"
for program in veltra veltra-setup veltra-fleet veltra-sim; do
  binary=$root/usr/bin/$program
  [ -x "$binary" ] || { fail "$program is not installed"; continue; }
  "$binary" --help >/dev/null || fail "$program --help exits $?"
  if [ "$program" != veltra-sim ]; then
    [ "$("$binary" --version)" = "$program $version" ] || fail "$program --version does not say $version"
  fi

  page=$root/usr/share/man/man1/$program.1.gz
  if [ ! -f "$page" ]; then
    fail "no manual page for $program"
  else
    warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || fail "man -l $program.1.gz exits $?"
    [ -z "$warnings" ] || fail "man warns about $program.1.gz: $warnings"
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep "^NAME" >/dev/null || fail "man -l $program.1.gz shows no NAME section"
  fi

  # The program ships stripped; its symbols are where gdb looks by build ID.
  id=$(readelf -n "$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
  if [ -z "$id" ]; then
    fail "$program has no build ID"
  else
    debug=$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -f "$debug" ] || fail "no debug symbols for $program at ${debug#"$root"}"
    [ -f "$debug" ] && ! readelf -S "$debug" 2>/dev/null | grep '\.debug_info' >/dev/null && fail "${debug#"$root"} holds no .debug_info"
  fi
  readelf -S "$binary" | grep -E '\.(symtab|debug_info)' >/dev/null && fail "$program is not stripped"
done
pass "veltra --help runs; the programs answer --help, have manual pages that render cleanly, and their debug symbols"

# Each window has a desktop entry that starts an installed program.
for program in veltra-setup veltra-fleet; do
  entry=$root/usr/share/applications/$program.desktop
  if [ ! -f "$entry" ]; then
    fail "no desktop entry for $program"
    continue
  fi
  [ "$(sed -n 's/^Exec=//p' "$entry")" = "$program" ] || fail "$program.desktop does not start $program"
  if command -v desktop-file-validate >/dev/null; then
    problems=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $problems"
  fi
done
pass "each window has a desktop entry that starts it"

completion=$root/usr/share/bash-completion/completions/veltra
if [ ! -f /usr/share/bash-completion/bash_completion ]; then
  fail "bash-completion is not installed here, so the completion cannot be loaded"
elif [ "$(bash -c "source /usr/share/bash-completion/bash_completion && source '$completion' && complete -p veltra")" \
      != "complete -F _veltra veltra" ]; then
  fail "the bash completion at ${completion#"$root"} does not load"
fi
if command -v zsh >/dev/null; then
  zsh -n "$root/usr/share/zsh/vendor-completions/_veltra" || fail "the zsh completion does not parse"
fi
pass "the bash completion loads; the zsh one parses"

# The example service and timer: systemd reads them without a complaint, and
# the program the service starts is the one the package installs (looked for
# in the throw-away root, where it is).
examples=$root/usr/share/doc/veltra-setup/examples
units=$(mktemp -d)
for unit in veltra-inventory-metrics.service veltra-inventory-metrics.timer; do
  [ -f "$examples/$unit" ] || { fail "no example $unit in ${examples#"$root"}"; continue; }
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$examples/$unit" >"$units/$unit"
done
problems=$(systemd-analyze verify --man=no "$units"/* 2>&1) || fail "systemd-analyze verify: $problems"
[ -z "$problems" ] || fail "systemd-analyze verify: $problems"
rm -rf "$units"
pass "the example service and timer verify"

# dpkg knows this machine's packages but not their files, and says so for
# each; only a failure is worth its output.
if ! "${as_root[@]}" dpkg --root="$root" --log=/dev/null --purge veltra-setup-dbgsym veltra-setup >"$root.log" 2>&1; then
  grep -v 'files list file for package' "$root.log" >&2
  fail "dpkg could not remove the packages"
fi
rm -f "$root.log"
left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
[ -z "$left" ] || fail "removing the packages leaves: $left"
pass "removed cleanly"

if [ "$failures" -ne 0 ]; then
  echo "package check: $failures failed" >&2
  exit 1
fi
echo "package check: all passed" >&2
