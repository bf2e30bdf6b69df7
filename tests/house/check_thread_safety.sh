#!/usr/bin/env bash
# Checks the library's lock annotations: Clang's thread-safety analysis over every source
# file of the library, as errors. Parsing only; nothing is compiled to code.
#
# Usage: check_thread_safety.sh CLANG WORK_DIR LIBRARY_DIR [COMPILER_FLAG ...]
#
# The standard headers most files include are precompiled once into WORK_DIR, since parsing
# them again for every file is most of the time; the files are parsed by two processes at once.
# Prints Clang's diagnostics and exits non-zero when any file breaks an annotation.
set -euo pipefail

clang="$1"
work="$2"
library="$3"
shift 3
flags=(-std=c++20 -Wthread-safety -Werror=thread-safety "$@")

mkdir -p "$work"
printf '#include <%s>\n' algorithm array atomic cstdint cstring functional list map memory mutex \
    optional span string string_view system_error thread vector >"$work/common.h"
"$clang" -x c++-header "${flags[@]}" "$work/common.h" -o "$work/common.h.pch"

mapfile -t sources < <(find "$library" -name '*.cpp' | sort)
if [ "${#sources[@]}" -eq 0 ]; then
  echo "no sources under $library" >&2
  exit 1
fi
per_process=$(( (${#sources[@]} + 1) / 2 ))
printf '%s\n' "${sources[@]}" |
  xargs -d '\n' -P 2 -n "$per_process" "$clang" -fsyntax-only "${flags[@]}" -include-pch "$work/common.h.pch"
echo "thread-safety annotations hold in ${#sources[@]} files"
