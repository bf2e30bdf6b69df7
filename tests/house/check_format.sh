#!/usr/bin/env bash
# Fails when a C or C++ source of the tree is not as clang-format (with the tree's
# .clang-format) would write it, and lists those files.
# Usage: check_format.sh SOURCE_DIR [CLANG_FORMAT]
set -euo pipefail
format="${2:-clang-format}"
cd "$1"
mapfile -t sources < <(git ls-files -- '*.c' '*.cpp' '*.h')
# One run over every file; each misformatted place is reported as "FILE:LINE:COLUMN: error: ...".
unformatted=$( ("$format" --dry-run --Werror "${sources[@]}" 2>&1 || true) | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
  printf 'not formatted (run: clang-format -i FILE):\n'
  printf '  %s\n' $unformatted
  exit 1
fi
echo "${#sources[@]} sources formatted"
