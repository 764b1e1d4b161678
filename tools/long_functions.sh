#!/usr/bin/env bash
# The functions of the sources longer than a number of lines (60 unless given), from
# the opening line of each definition to its closing brace as Universal Ctags finds
# them (function bodies in .cpp and .h; a lambda counts with the function it is in).
#   tools/long_functions.sh [SRC] [LINES]
set -euo pipefail
src=${1:-src} max=${2:-60}
ctags -R --languages=C++ --c++-kinds=f --fields=+ne -o - "$src" \
    | awk -F'\t' -v max="$max" '
        { line = end = 0
          for (i = 4; i <= NF; i++) {
              if ($i ~ /^line:/) line = substr($i, 6)
              if ($i ~ /^end:/) end = substr($i, 5)
          }
          if (line && end) { n++; len = end - line + 1; if (len > max) { printf "%5d  %s:%d  %s\n", len, $2, line, $1 | "sort -rn"; long++ } } }
        END { close("sort -rn"); printf "%d of %d functions over %d lines\n", long, n, max }'
