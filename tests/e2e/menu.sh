#!/usr/bin/env bash
# The main menu in a real 80 x 25 terminal on the simulated monitor: a drop-down
# opens with Enter and closes again with Esc; the screen arrives in colour.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_start_at_main_menu --sim
e2e_wait_for "EEPROM"

# The main bar (white on blue) comes out on a blue background, not a red one: CGA and
# the terminal number those two colours the other way round.
bar=$(tmux -L "$E2E_SOCK" capture-pane -p -e -t e2e | sed -n 3p)
case $bar in
    *"[44m"*) ;;
    *) e2e_fail "the main bar is not on a blue background: $(printf '%q' "$bar")" ;;
esac
case $bar in
    *"[41m"*) e2e_fail "the main bar has a red background" ;;
esac

e2e_keys Enter
e2e_wait_for " FOS.  ADJ "
e2e_wait_for "  BALANCE  "
e2e_keys Escape
e2e_wait_gone " FOS.  ADJ "
e2e_wait_gone "  BALANCE  "
e2e_wait_for " DIST. ADJ "
echo "PASS: menu"
