#!/usr/bin/env bash
# The format and static checks of the C++ code, and the length of commit
# subjects.
#
#   tools/check_style.sh [--base REV] [BUILD_DIR]
#       check what changed since the base: the format (clang-format 14,
#       .clang-format), clang-tidy 14 (.clang-tidy) over the translation
#       units that changed, and the subjects of the commits since the base
#       (72 characters at most)
#   tools/check_style.sh --all [BUILD_DIR]
#       the format and clang-tidy over the whole tree
#   tools/check_style.sh --fix
#       reformat the whole tree in place and make the commit of the result the
#       new base, from which on the format of the whole tree is checked
#
# The base is the commit that last changed tools/style_base (so it is known in
# any clone, CI's fresh one included), or REV. clang-tidy reads the build's
# compile_commands.json (BUILD_DIR, by default build/asan, which ./dev test
# makes); a build must have run, for the headers it generates.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
MARKER=tools/style_base
SUBJECT_LIMIT=72

mode=check base= build=build/asan
while [ $# -gt 0 ]; do
  case $1 in
    --all) mode=all ;;
    --fix) mode=fix ;;
    --base) base=${2:?--base needs a revision}; shift ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "check_style: unknown option $1" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done

tool() {  # tool NAME: the version 14 binary, which the configuration files are written for
  if command -v "$1-14" >/dev/null; then echo "$1-14"
  elif command -v "$1" >/dev/null; then echo "$1"
  else echo "check_style: $1 is missing (./dev style installs it)" >&2; exit 2
  fi
}
CLANG_FORMAT=$(tool clang-format)
JOBS=$(nproc)

# Every C++ file of the project (fuzz corpora are bytes, not code).
cxx_files() { git ls-files -- '*.cpp' '*.h' | grep -v '^fuzz/corpus/' || true; }

if [ "$mode" = fix ]; then
  cxx_files | xargs -r -P "$JOBS" -n 16 "$CLANG_FORMAT" -i --style=file
  cat >"$MARKER" <<'EOF'
# The commit that last changed this file is the base of tools/check_style.sh:
# what changed since it is checked. Its format line says how much of the tree
# clang-format holds: the whole tree once it was reformatted (--fix), or only
# the lines changed since the base while older lines kept their old layout.
format: whole-tree
EOF
  echo "check_style: reformatted $(cxx_files | wc -l) files; commit them with $MARKER, which makes that commit the base" >&2
  exit 0
fi

if [ -z "$base" ]; then
  base=$(git log -1 --format=%H -- "$MARKER" 2>/dev/null || true)
  if [ -z "$base" ]; then
    echo "check_style: no commit changed $MARKER here (a shallow clone?): checking the whole tree" >&2
    mode=all
  fi
fi
format_scope=$(sed -n 's/^format: *//p' "$MARKER" 2>/dev/null || true)
status=0
started=$SECONDS

# --- format ---------------------------------------------------------------
if [ "$mode" = all ] || [ "$format_scope" = whole-tree ]; then
  if ! cxx_files | xargs -r -P "$JOBS" -n 16 "$CLANG_FORMAT" --dry-run -Werror --style=file; then
    echo "check_style: the format differs (above); tools/check_style.sh --fix reformats" >&2
    status=1
  fi
  echo "check_style: format of $(cxx_files | wc -l) files checked in $((SECONDS - started)) s" >&2
else
  # Lines changed since the base, and every line of files not yet committed.
  changes=$(git diff -U0 --no-color --no-ext-diff "$base" -- '*.cpp' '*.h' ':!fuzz/corpus' |
            "$(tool clang-format-diff)" -p1 -sort-includes -binary "$CLANG_FORMAT" -style=file || true)
  while IFS= read -r f; do
    [ -n "$f" ] || continue
    changes+=$("$CLANG_FORMAT" --style=file "$f" | diff -u --label "a/$f" --label "b/$f" "$f" - || true)
  done < <(git ls-files --others --exclude-standard -- '*.cpp' '*.h')
  if [ -n "$changes" ]; then
    printf '%s\n' "$changes"
    echo "check_style: lines changed since ${base:0:12} are not in the format (above)" >&2
    status=1
  fi
  echo "check_style: format of the lines changed since ${base:0:12} checked in $((SECONDS - started)) s" >&2
fi

# --- clang-tidy -----------------------------------------------------------
tidy_started=$SECONDS
db=$build/compile_commands.json
if [ ! -f "$db" ]; then
  echo "check_style: no $db: build first (./dev test, or ./dev style, which builds)" >&2
  exit 2
fi
if [ "$mode" = all ]; then
  changed=$(cxx_files)
else
  changed=$( (git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h' ':!fuzz/corpus'
              git ls-files --others --exclude-standard -- '*.cpp' '*.h') | sort -u)
fi
# The translation units to read: each changed source the build compiles
# (once, though several targets may compile it; not the probes whose build
# must fail, which have no object file), and for a changed header its own
# source, or else the first source that includes it.
units=$(CHANGED=$changed python3 - "$ROOT" "$db" <<'EOF'
import json, os, re, sys
root, db = sys.argv[1], sys.argv[2]
built = {}
for entry in json.load(open(db)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if not path.startswith(root + "/") or "/build/" in path[len(root):]:
        continue
    out = re.search(r" -o (\S+)", entry.get("command", ""))
    if out and not os.path.exists(os.path.join(entry["directory"], out.group(1))):
        continue
    built.setdefault(os.path.relpath(path, root), True)
picked = []
for name in os.environ["CHANGED"].split():
    if name.endswith(".cpp"):
        if name in built: picked.append(name)
        continue
    stem = name[:-2]
    own = [s for s in built if s == stem + ".cpp" or re.fullmatch(re.escape(stem) + r"_(posix|linux)\.cpp", s)]
    if own:
        picked.append(sorted(own)[0]); continue
    pattern = re.compile(r'#include "' + re.escape(name) + '"')
    for source in sorted(built):
        with open(os.path.join(root, source), errors="replace") as f:
            if pattern.search(f.read()):
                picked.append(source); break
print("\n".join(sorted(set(picked))))
EOF
)
if [ -n "$units" ]; then
  CLANG_TIDY=$(tool clang-tidy)
  # The project's own headers, not those the build generates (uic's, moc's).
  folders=$(git ls-files -- '*.h' | cut -d/ -f1 | sort -u | paste -sd'|')
  log=$(mktemp -d)
  trap 'rm -rf "$log"' EXIT
  count=$(printf '%s\n' "$units" | wc -l)
  echo "check_style: clang-tidy over $count translation units, $JOBS at a time" >&2
  # Each unit's report goes to a file of its own, printed whole at the end.
  if ! printf '%s\n' "$units" | xargs -r -P "$JOBS" -I{} sh -c '
      out="$1/$(echo "$2" | tr / _).log"
      "$3" -p "$4" --quiet --warnings-as-errors="*" --header-filter="$5" \
        --extra-arg=-Wno-unknown-warning-option "$2" >"$out" 2>&1 || { echo "$2" >>"$1/failed"; exit 1; }' \
      sh "$log" {} "$CLANG_TIDY" "$build" "^$ROOT/($folders)/"; then
    while IFS= read -r f; do
      grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Error while processing' \
        "$log/$(echo "$f" | tr / _).log" || true
    done <"$log/failed"
    echo "check_style: clang-tidy found faults in $(wc -l <"$log/failed") of $count translation units (above)" >&2
    status=1
  fi
  echo "check_style: clang-tidy took $((SECONDS - tidy_started)) s" >&2
else
  echo "check_style: no translation unit of $build changed since ${base:0:12}: clang-tidy has nothing to read" >&2
fi

# --- commit subjects --------------------------------------------------------
if [ "$mode" = check ]; then
  # Counted in characters, not bytes ("→" is one).
  long=$(git log --format='%h %s' "$base..HEAD" |
         python3 -c 'import sys; [print(l, end="") for l in sys.stdin if len(l.rstrip("\n").split(" ", 1)[-1]) > int(sys.argv[1])]' \
           "$SUBJECT_LIMIT")
  if [ -n "$long" ]; then
    printf '%s\n' "$long"
    echo "check_style: commit subjects over $SUBJECT_LIMIT characters since ${base:0:12} (above)" >&2
    status=1
  fi
fi

echo "check_style: $( [ $status -eq 0 ] && echo passed || echo FAILED ) in $((SECONDS - started)) s" >&2
exit $status
