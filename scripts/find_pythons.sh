#!/usr/bin/env bash
# Prints the interpreter of each Python version given (e.g. 3.12), one path
# a line: python<version> from PATH when it runs, else pyenv's build of it.
# A version with no interpreter is an error under CI (every version the
# package claims is tested there) and a warning elsewhere, where a machine
# may lack it.
#
# Usage: scripts/find_pythons.sh VERSION...
set -euo pipefail
missing=()
for version in "$@"; do
  found=
  if python$version -c '' >/dev/null 2>&1; then
    found=$(python$version -c 'import sys; print(sys.executable)')
  else
    for candidate in "${PYENV_ROOT:-$HOME/.pyenv}"/versions/"$version".*/bin/python"$version"; do
      [ -x "$candidate" ] && found=$candidate
    done
  fi
  if [ -n "$found" ]; then echo "$found"; else missing+=("$version"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "no interpreter for Python ${missing[*]}: its wheel is not tested" >&2
  [ "${CI:-}" = true ] && exit 1
fi
exit 0
