#!/usr/bin/env bash
# The man page and the bash completion that `cmake --install` puts in place.
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix" >/dev/null
page="$prefix/share/man/man1/kovex.1"
test -s "$page" || { echo "no man page at $page" >&2; exit 1; }
grep -q '^\.SH NAME' "$page"
grep -q 'kovex \\- read Kovex exchange archives' "$page"
grep -q 'check' "$page"
completion="$prefix/share/bash-completion/completions/kovex"
test -s "$completion"
# Complete "kovex ch" and "kovex tree --de" with the installed tool first on the PATH.
result=$(PATH="$prefix/bin:$PATH" bash -c '
  source "$1"
  COMP_WORDS=(kovex ch); COMP_CWORD=1; _kovex; printf "%s\n" "${COMPREPLY[@]}"
  COMP_WORDS=(kovex tree --de); COMP_CWORD=2; _kovex; printf "%s\n" "${COMPREPLY[@]}"
' bash "$completion")
test "$result" = $'check\n--depth' || { printf 'completion gave:\n%s\n' "$result" >&2; exit 1; }
