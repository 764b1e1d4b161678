#!/usr/bin/env bash
# The main menu in a real 80 x 25 terminal on the simulated monitor: a drop-down
# opens with Enter and closes again with Esc; the screen arrives in colour, and
# without colour (NO_COLOR, a monochrome terminal) the selection is in reverse video.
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
[ "$(e2e_quit)" -eq 1 ] || e2e_fail "QUIT"

# With NO_COLOR, and on a monochrome terminal, no colour is drawn and the drop-down's
# selected item is the one in reverse video.
for env in "NO_COLOR=1 TERM=xterm-256color" "TERM=xterm-mono"; do
    rm -f "$E2E_WORK/exit.code"
    # A fresh server on a socket of a fresh name: a client can reach the old one while
    # it still goes away ("server exited unexpectedly"), on a busy machine.
    e2e_new_server
    E2E_ENV=$env e2e_start --sim --no-journal
    e2e_wait_for " DIST. ADJ "
    e2e_keys Enter
    e2e_wait_for "  BALANCE  "
    screen=$(tmux -L "$E2E_SOCK" capture-pane -p -e -t e2e)
    case $screen in
        *"[3"[0-7]"m"* | *"[4"[0-7]"m"* | *"[38;"* | *"[48;"* | *";3"[0-7]"m"* | *";4"[0-7]"m"*)
            e2e_fail "$env: colour drawn: $(printf '%q' "$(printf '%s\n' "$screen" | sed -n 5p)")" ;;
    esac
    row() { printf '%s\n' "$screen" | sed -n "$1p"; }
    reversed_before() {  # ROW TEXT: the last attribute change before TEXT turns reverse on
        row "$1" | sed "s/$2.*//" | grep -o $'\e\[[0-9;]*m' | tail -1 | grep -Eq '\[([0-9;]*;)?7(;[0-9;]*)?m'
    }
    reversed_before 5 " FOS.  ADJ " || e2e_fail "$env: the selected item is not reversed: $(row 5 | cat -v)"
    reversed_before 6 "  BALANCE  " && e2e_fail "$env: an item not selected is reversed: $(row 6 | cat -v)"
    [ "$(e2e_quit)" -eq 1 ] || e2e_fail "$env: QUIT"
done
echo "PASS: menu"
