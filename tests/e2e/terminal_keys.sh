#!/usr/bin/env bash
# Keys as terminals really send them, as raw bytes, whatever TERM says (here xterm,
# whose description knows only ESC O H and ESC O F for Home and End): tmux's and
# rxvt's Home and End in BALANCE, with the values stored; Home, End and Up in
# MODEL SEL., with the list moved; the keypad's digits at the FOS. ADJ number prompt.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

raw() { tmux -L "$E2E_SOCK" send-keys -t e2e -H "$@"; }
byte_at() { od -An -tu1 -j"$1" -N1 "$E2E_WORK/DEMO.SFD" | tr -d ' '; }

e2e_demo_dir
cp "$E2E_WORK/DEMO.SFD" "$E2E_WORK/ALPHA.SFD"
cp "$E2E_WORK/DEMO.SFD" "$E2E_WORK/BRAVO.SFD"
cp "$E2E_WORK/DEMO.SFD" "$E2E_WORK/ZULU.SFD"
E2E_ENV="TERM=xterm" e2e_start --sim
e2e_wait_for " DIST. ADJ "

# ---- BALANCE: SaveADJData[6..8] at 1229..1231; each item's maximum is 127.
e2e_keys Enter
e2e_wait_for "  BALANCE  "
e2e_keys Down Enter
e2e_wait_for "<< GEOMETRIC BALANCE ADJUSTMENT >>"
e2e_wait_for " PIN BALANCE "
raw 1b 5b 31 7e                # ESC [ 1 ~  Home (tmux, screen, PuTTY): 0
e2e_wait_for "      0  "
raw 1b 4f 42                   # ESC O B    Down
raw 1b 5b 46                   # ESC [ F    End: the maximum
e2e_wait_for "    127  "
raw 1b 5b 42                   # ESC [ B    Down
raw 1b 5b 37 7e                # ESC [ 7 ~  Home (rxvt)
raw 1b 5b 39 39 7e             # ESC [ 9 9 ~  no key at all: dropped whole
sleep 0.5
screen=$(e2e_screen)
case $screen in
    *"<< GEOMETRIC BALANCE ADJUSTMENT >>"*) ;;
    *) e2e_fail "a sequence's bytes left the BALANCE screen" ;;
esac
case $screen in
    *"Input Mode NO."*) e2e_fail "a stray F opened the FOS. ADJ prompt" ;;
esac
[ "$(printf '%s\n' "$screen" | grep -c '      0  ')" -ge 2 ] || e2e_fail "TOP CORNER did not go to 0"
e2e_keys Enter
e2e_wait_gone "<< GEOMETRIC BALANCE ADJUSTMENT >>"
[ "$(byte_at 1229)" = 0 ] || e2e_fail "PIN BALANCE stored as $(byte_at 1229), not 0"
[ "$(byte_at 1230)" = 127 ] || e2e_fail "PARALLELOGRAM stored as $(byte_at 1230), not 127"
[ "$(byte_at 1231)" = 0 ] || e2e_fail "TOP CORNER stored as $(byte_at 1231), not 0"

# ---- The number prompt of FOS. ADJ: keypad digits in application mode are digits.
e2e_keys Up Enter
e2e_wait_for "Input Mode NO. for Adjust :1"
raw 1b 4f 72                   # keypad 2
e2e_wait_for "Input Mode NO. for Adjust :12"
e2e_keys BSpace BSpace
raw 1b 4f 77 1b 4f 79          # keypad 7 and 9 (not Home and PgUp)
e2e_wait_for "Input Mode NO. for Adjust :79"
e2e_keys BSpace BSpace
raw 1b 4f 71 1b 4f 4d          # keypad 1, keypad Enter
e2e_wait_for "<< FOS  ADJUSTMENT >>"
e2e_keys Escape
e2e_wait_gone "<< FOS  ADJUSTMENT >>"
e2e_keys Escape
e2e_wait_gone " FOS.  ADJ "

# ---- MODEL SEL. (EDIT, second item): Home, End, then Up takes the name before the last.
e2e_keys Right Right Right Enter
e2e_wait_for " MODEL SEL. "
e2e_keys Down Enter
e2e_wait_for " File View "
names=$(e2e_screen | sed -n '12,17p' | grep -o '[A-Z]*\.SFD')
[ "$(printf '%s\n' "$names" | wc -l)" = 4 ] || e2e_fail "the list does not show the four models: $names"
want=$(printf '%s\n' "$names" | sed -n 3p)
raw 1b 5b 31 7e                # ESC [ 1 ~  Home
raw 1b 5b 46                   # ESC [ F    End
raw 1b 4f 41                   # ESC O A    Up
sleep 0.3
e2e_wait_for " File View "
e2e_keys Enter
e2e_wait_for "${want%.SFD}.DAT"
[ "$(cat "$E2E_WORK/MNT.WRK")" = "${want%.SFD}.DAT" ] || e2e_fail "the work file names $(cat "$E2E_WORK/MNT.WRK"), not ${want%.SFD}.DAT"
echo "PASS: terminal_keys"
