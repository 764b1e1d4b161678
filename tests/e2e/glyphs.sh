#!/usr/bin/env bash
# Without UTF-8 (LANG=C) on a VT100 (no colour), a Linux console and an xterm (eight
# colours): an adjustment bar keeps its light, medium and dark shades apart, and the
# selected main-bar item stands out from the others.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

# The cells of screen row ROW (1-based) as the terminal shows them, one word per cell:
# the character, then r for reverse video or n, then the background colour. The
# captured lines carry the attributes on from line to line, so all are read up to ROW.
cells_of_row() {
    local line n=0 rev=n bg=49 out=() i c seq p
    while IFS= read -r line; do
        n=$((n + 1))
        out=()
        i=0
        while [ $i -lt ${#line} ]; do
            c=${line:i:1}
            if [ "$c" = $'\e' ]; then
                seq=${line:i+2}
                seq=${seq%%m*}
                i=$((i + 3 + ${#seq}))
                IFS=';' read -ra ps <<< "${seq:-0}"
                for p in "${ps[@]}"; do
                    case $p in
                        0) rev=n bg=49 ;;
                        7) rev=r ;;
                        27) rev=n ;;
                        4[0-9]) bg=$p ;;
                    esac
                done
                continue
            fi
            i=$((i + 1))
            case $c in $'\x0e' | $'\x0f') continue ;; esac
            [ "$c" = " " ] && c=_
            out+=("$c$rev$bg")
        done
        [ $n -eq "$1" ] && break
    done < <(tmux -L "$E2E_SOCK" capture-pane -p -e -t e2e)
    echo "${out[@]}"
}

e2e_demo_dir
for term in vt100 linux xterm; do
    e2e_new_server
    E2E_ENV="LANG=C LC_ALL=C TERM=$term" e2e_start --sim
    e2e_wait_for "DIST. ADJ"

    # The main bar: DIST. ADJ (selected, blinking) at column 4, COLOR ADJ at 17.
    read -ra bar <<< "$(cells_of_row 3)"
    [ "${bar[3]:1}" != "${bar[16]:1}" ] || e2e_fail "$term: the selected item looks like the others"

    # BALANCE, PARALLELOGRAM (row 11) at 63 of 127: 14 cells of light shade, one of
    # medium, 15 of dark, from column 43.
    e2e_keys Enter
    e2e_wait_for "BALANCE"
    e2e_keys Down Enter
    e2e_wait_for "PARALLELOGRAM"
    e2e_wait_for " 63  "
    read -ra row <<< "$(cells_of_row 11)"
    light=${row[42]} medium=${row[56]} dark=${row[57]}
    for i in $(seq 42 55); do [ "${row[i]}" = "$light" ] || e2e_fail "$term: the light part is not one glyph"; done
    for i in $(seq 57 71); do [ "${row[i]}" = "$dark" ] || e2e_fail "$term: the dark part is not one glyph"; done
    [ "$light" != "$medium" ] && [ "$medium" != "$dark" ] && [ "$light" != "$dark" ] ||
        e2e_fail "$term: the shades are not distinct: $light $medium $dark"
    e2e_keys Escape
    e2e_wait_gone "PARALLELOGRAM"
done
echo "PASS: glyphs"
