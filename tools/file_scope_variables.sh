#!/usr/bin/env bash
# Mutable file-scope variables per source folder: the objects in the writable data
# and bss sections of each object file (namespace-scope variables and class statics;
# function-local statics, guard variables and the registrations of start values left
# out). Read-only tables (.rodata, .data.rel.ro) do not count.
build=$1
list=${2:-}
total=0
for d in "$build"/CMakeFiles/iicadj_*.dir/src/*; do
  folder=$(basename "$d")
  n=0
  for o in "$d"/*.o; do
    names=$(objdump -t -C "$o" | awk '$0 ~ /[ \t]O[ \t]/ && $0 ~ /[ \t]\.(data|bss|data\.rel\.local|data\.rel)[ \t]/' \
        | sed -E 's/^.*[0-9a-f]{16} +//; s/\(anonymous namespace\):://g' \
        | grep -v -e 'guard variable' -e 'vtable' -e 'typeinfo' -e '(' -e '^ *_' -e 'start_values' -e 'reset_hook' -e '::k[A-Z]' -e '^k[A-Z]')
    c=$(printf '%s' "$names" | grep -c .)
    [ -n "$list" ] && [ "$c" -gt 0 ] && echo "  $folder/$(basename "$o" .cpp.o): $(echo $names)"
    n=$((n+c))
  done
  printf '%-10s %d\n' "$folder" "$n"; total=$((total+n))
done
echo "total      $total"
