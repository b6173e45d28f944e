#!/usr/bin/env bash
# The manual pages the build made, against the programs they describe: each
# renders without a warning from man, and names every command and every
# option the program's --help lists.
# usage: manual_pages_test.sh DIR VELTRA PROGRAM...    (exit 77 = skipped)
set -uo pipefail
dir=$1
veltra=$2
command -v man >/dev/null || { echo "man is not installed"; exit 77; }

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

help_options() {  # the option names on the option lines of a help text
  grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' | tr ',' '\n' | sed -E 's/^ +//; s/ .*//'
}

# The page as text on lines too wide to break, so every name stands whole.
rendered() { MANWIDTH=1000 man -l "$1" 2>/dev/null; }

mentions_all() {  # mentions_all PAGE-TEXT WHAT WORDS...: each word stands in the text
  local text=$1 what=$2 word
  shift 2
  [ $# -gt 0 ] || fail "$what: nothing to look for"
  for word; do
    grep -qE -- "(^|[^-[:alnum:]_])${word}([^-[:alnum:]_]|$)" <<<"$text" || fail "$what does not mention $word"
  done
}

for program in "${@:2}"; do
  name=$(basename "$program")
  page=$dir/$name.1.gz
  [ -f "$page" ] || { fail "no manual page $page"; continue; }
  warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || fail "man -l $name.1.gz exits $?"
  [ -z "$warnings" ] || fail "man warns about $name.1.gz: $warnings"
  text=$(rendered "$page")
  grep -q "^NAME" <<<"$text" || fail "$name.1.gz has no NAME section"
  mentions_all "$text" "$name.1" $("$program" --help | help_options)
done

# veltra's page holds every command, and under each every option of its --help.
text=$(rendered "$dir/veltra.1.gz")
commands=$("$veltra" --help | sed -nE 's/^  ([a-z]+)  .*/\1/p')
mentions_all "$text" "veltra.1" $commands
for command in $commands; do
  section=$(awk -v c="$command" '/^   [a-z]/ { inside = ($1 == c) } /^[A-Z]/ { inside = 0 } inside' <<<"$text")
  [ -n "$section" ] || { fail "veltra.1 has no section for $command"; continue; }
  # Options every unit command shares are told once, in their own section.
  unit=$(awk '/^UNIT OPTIONS/ { inside = 1; next } /^[A-Z]/ { inside = 0 } inside' <<<"$text")
  mentions_all "$section"$'\n'"$unit" "veltra.1, $command" $("$veltra" "$command" --help | help_options)
done

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all manual pages as expected"
