#!/usr/bin/env bash
# The folder include graph of the sources: for each folder of src/, the folders its
# files include from, with the number of include lines.
src=${1:-src}
for d in "$src"/*/; do
    f=$(basename "$d")
    edges=$(grep -ho '^#include "[a-z_]*/' "$d"*.cpp "$d"*.h 2>/dev/null | sed 's/#include "//; s/\/$//' \
            | grep -vx "$f" | sort | uniq -c | awk '{printf "%s(%s) ", $2, $1}')
    printf '%-10s -> %s\n' "$f" "${edges:-(none)}"
done
