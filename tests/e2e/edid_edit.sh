#!/usr/bin/env bash
# EDID INFO: edit one byte and save with F10; the model file's EDID block then holds
# the edited byte and a correct check-sum.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_demo_dir
e2e_start --sim
e2e_wait_for " DIST. ADJ "

# EDIT is the fourth column; EDID INFO its sixth item (hot key e).
for _ in 1 2 3; do e2e_keys Right; done
e2e_keys Enter
e2e_wait_for " EDID  INFO "
e2e_keys e
e2e_wait_for "EDID"
e2e_keys Space
sleep 0.2
e2e_keys Space
e2e_wait_for "Save & Exit"
# Byte 0x11 (row 1, column 1): Down, Right, Enter, type 5A, Enter, F10.
e2e_keys Down Right Enter
sleep 0.2
e2e_keys 5 A Enter
sleep 0.2
e2e_keys F10
e2e_wait_gone "Save & Exit"

edid_off=915
byte=$(od -An -tx1 -j$((edid_off + 17)) -N1 "$E2E_WORK/DEMO.SFD" | tr -d ' ')
[ "$byte" = 5a ] || e2e_fail "EDID byte 0x11 is $byte, want 5a"
sum=0
for b in $(od -An -tu1 -v -j$edid_off -N128 "$E2E_WORK/DEMO.SFD"); do sum=$((sum + b)); done
[ $((sum % 256)) = 0 ] || e2e_fail "the EDID block does not add up to a multiple of 256 ($sum)"
echo "PASS: edid_edit"
