#!/usr/bin/env bash
# Tab completion of veltra as bash offers it, from the completion file the
# build made: commands, options, option values, hosts, files and KEY=VALUE
# settings; and for every command, every option its --help lists.
# usage: completion_test.sh VELTRA COMPLETION-FILE     (exit 77 = skipped)
set -uo pipefail
veltra=$(realpath "$1")
completion=$(realpath "$2")
[ -f "$completion" ] || { echo "FAILED: no completion file $2"; exit 1; }
[ -f /usr/share/bash-completion/bash_completion ] || { echo "bash-completion is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Hosts come from this file alone, not from the machine's.
export HOME=$work
HOSTFILE=$work/hosts
printf '127.0.87.1 hall-unit-1\n127.0.87.2 hall-unit-2\n' >"$HOSTFILE"
mkdir "$work/files" "$work/files/sub"
touch "$work/files/site.wsf" "$work/files/fw.bin"
cd "$work/files" || exit 1

source /usr/share/bash-completion/bash_completion
source "$completion"
# Outside a real completion bash refuses compopt; note "nospace" instead.
compopt() { [[ " $* " == *" -o nospace "* ]] && nospace=yes; return 0; }

# What bash offers for the line typed so far, the cursor at its end: sorted,
# one a line. Bash splits words at "=" as well, so "=" stands as a word.
offers() {
  local line=$1 spaced
  spaced=${line//=/ = }
  read -ra COMP_WORDS <<<"$spaced"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  nospace=no
  _veltra veltra "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

failures=0
check() {  # check LINE EXPECTED-WORDS: exactly these are offered
  local got want
  got=$(offers "$1" | tr '\n' ' ')
  want=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort -u | tr '\n' ' ')
  if [ "$got" != "$want" ]; then
    echo "FAILED: '$1<TAB>' offers [$got], expected [$want]"
    failures=$((failures + 1))
  fi
}

check "veltra " "discover get set export import upload inventory audit wsf --help -h --version"
check "veltra se" "set"
check "veltra wsf " "build list extract --help -h"
check "veltra wsf extract --f" "--force"
check "veltra set --ve" "--verify"
check "veltra get -j" "-j"
# Settings by name, in any case; flags take on/off after the "=".
check "veltra set hall-unit-1 NT" "NTP= NTP_STATIC= NTP_SERVER="
check "veltra set hall-unit-1 mail_p" "MAIL_PASS="
check "veltra set hall-unit-1 DHCP=" "on off"
check "veltra set hall-unit-1 ntp_static=of" "off"
check "veltra set hall-unit-1 HOSTNAME=" ""
offers "veltra set hall-unit-1 NTP_S" >/dev/null
[ "$nospace" = yes ] || { echo "FAILED: after a KEY= the cursor does not stay at the '='"; failures=$((failures + 1)); }
check "veltra set hall-unit-1 DYNAMIC" ""
# Hosts where a command takes units, files where it takes files.
check "veltra get hall" "hall-unit-1 hall-unit-2"
check "veltra set hall-unit-2 hall-unit-" "hall-unit-1 hall-unit-2"
check "veltra discover --host hall-unit-2" "hall-unit-2"
check "veltra upload --wsf " "fw.bin site.wsf sub"
check "veltra import hall-unit-1 s" "site.wsf sub"
check "veltra wsf extract site.wsf s" "site.wsf sub"
check "veltra get --hosts f" "fw.bin"
# Numbers and addresses have nothing to offer; neither has an unknown command.
check "veltra get --timeout " ""
check "veltra discover --broadcast " ""
check "veltra frobnicate -" ""
interfaces=$(offers "veltra discover --interface ")
if ! grep -qx all <<<"$interfaces" || ! grep -qx lo <<<"$interfaces"; then
  echo "FAILED: 'veltra discover --interface <TAB>' offers neither 'all' nor 'lo'"
  failures=$((failures + 1))
fi

# Every option that a command's --help lists is offered after "-". The
# parts of wsf list theirs under the part's name.
help_options() {  # the option names on the option lines of a help text
  grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' | tr ',' '\n' | sed -E 's/^ +//; s/ .*//'
}
offered_all() {  # offered_all LINE OPTIONS...: each option is offered for the line
  local line=$1 offered option
  shift
  offered=$(offers "$line")
  [ $# -gt 0 ] || { echo "FAILED: no options listed for '$line'"; failures=$((failures + 1)); }
  for option; do
    if ! grep -qxF -- "$option" <<<"$offered"; then
      echo "FAILED: '$line<TAB>' does not offer $option, which --help lists"
      failures=$((failures + 1))
    fi
  done
}
main_help=$("$veltra" --help)
offered_all "veltra -" $(help_options <<<"$main_help")
commands=$(sed -nE 's/^  ([a-z]+)  .*/\1/p' <<<"$main_help")
for command in $commands; do
  help=$("$veltra" "$command" --help)
  parts=$(sed -nE "s/^(usage:|      ) veltra $command ([a-z]+) .*/\2/p" <<<"$help")
  if [ -z "$parts" ]; then
    offered_all "veltra $command -" $(help_options <<<"$help")
  fi
  for part in $parts; do
    offered_all "veltra $command $part -" \
      $(awk -v part="$part" '/^[a-z]/ { inside = ($1 == part) } inside' <<<"$help" | help_options)
  done
done

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all completions as expected"
