#!/usr/bin/env bash
# A terminal made too small shows a one-line notice; made large again it shows the
# program's screen whole, with the open drop-down still open.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_start_at_main_menu --sim
e2e_keys Enter
e2e_wait_for " FOS.  ADJ "

tmux -L "$E2E_SOCK" resize-window -t e2e -x 70 -y 20
e2e_wait_for "needs a terminal of at least 80 x 25"
e2e_wait_gone " FOS.  ADJ "

tmux -L "$E2E_SOCK" resize-window -t e2e -x 90 -y 27
e2e_wait_for " FOS.  ADJ "
e2e_wait_gone "needs a terminal"
# Centred: the title line starts 5 columns in, on the second row.
row=$(e2e_screen | sed -n 2p)
case $row in
    "     "[!\ ]*"IIC ADJUSTMENT"*) ;;
    *) e2e_fail "the screen is not centred: $(printf '%q' "$row")" ;;
esac
# The drop-down is still the one that was open: Esc closes it.
e2e_keys Escape
e2e_wait_gone " FOS.  ADJ "
echo "PASS: resize"
