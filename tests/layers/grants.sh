#!/usr/bin/env bash
# Each layer is granted exactly the layers it uses: the folders its own files
# include from, and those the headers it reaches that way include from in turn.
#   grants.sh SRC GRANTS    GRANTS: one line a layer, "layer: lower lower ..."
# Prints every grant that nothing uses and every use that has no grant, and fails
# when there is one.
set -euo pipefail
src=$1 grants=$2

# The folders reached from the files of one folder, through the headers they include.
uses() {
    local layer=$1 seen=" " todo next h
    todo=$(grep -ho '^#include "[a-z_]*/[a-z_0-9]*\.h"' "$src/$layer"/*.cpp "$src/$layer"/*.h 2>/dev/null \
           | sed 's/#include "//; s/"$//' | sort -u)
    while [ -n "$todo" ]; do
        next=""
        for h in $todo; do
            case $seen in *" $h "*) continue ;; esac
            seen+="$h "
            [ -f "$src/$h" ] && next+=" $(grep -ho '^#include "[a-z_]*/[a-z_0-9]*\.h"' "$src/$h" \
                                        | sed 's/#include "//; s/"$//' | tr '\n' ' ')"
        done
        todo=$(echo $next)
    done
    for h in $seen; do echo "${h%%/*}"; done | { grep -vx "$layer" || true; } | sort -u
}

bad=0
while IFS=: read -r layer granted; do
    [ -n "$layer" ] || continue
    used=$(uses "$layer" | tr '\n' ' ')
    for g in $granted; do
        case " $used " in *" $g "*) ;; *) echo "$layer is granted $g and uses nothing of it"; bad=1 ;; esac
    done
    for u in $used; do
        case " $granted " in *" $u "*) ;; *) echo "$layer uses $u without a grant"; bad=1 ;; esac
    done
done < "$grants"
[ $bad = 0 ] && echo "every grant used"
exit $bad
