#!/usr/bin/env bash
# WRITE EDID on the simulated monitor shows its success text; QUIT ends the program
# with exit code 1 and leaves the terminal usable.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_demo_dir
sum_before=$(md5sum < "$E2E_WORK/DEMO.SFD")
e2e_start --sim
e2e_wait_for " DIST. ADJ "

# EEPROM is the fifth column; WRITE EDID its fifth item.
e2e_open_eeprom 4
e2e_keys Enter
e2e_wait_for "EDID Write OK !!" 15
e2e_keys Enter
e2e_wait_gone "EDID Write OK !!"

# QUIT: Left from EEPROM's drop-down passes on to... EEPROM + 1 = QUIT with Right.
e2e_keys Right
e2e_wait_for "  QUIT  "
e2e_keys Enter
e2e_wait_for "Do you want to Exit Adjustment ?"
e2e_keys n
sleep 0.3
e2e_wait_for "Do you want to Exit Adjustment ?"
e2e_keys y
code=$(e2e_wait_exit)
[ "$code" = 1 ] || e2e_fail "exit code $code, want 1"
[ "$(md5sum < "$E2E_WORK/DEMO.SFD")" = "$sum_before" ] || e2e_fail "QUIT changed the model file"

# The terminal is usable again: the shell in the pane echoes what is typed.
tmux -L "$E2E_SOCK" respawn-pane -k -t e2e "bash --norc --noprofile" 2>/dev/null || true
e2e_keys "echo terminal-ok-\$((40+2))" Enter
e2e_wait_for "terminal-ok-42"
echo "PASS: edid_write_quit"
