#!/usr/bin/env bash
# FOS. ADJ from end to end on the simulated monitor with the demo model: mode 1, one
# step up on H-POSI, Enter. The monitor gets every set value and the save command,
# and the model file holds the new value.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_demo_dir
before=$(od -An -tu1 -j1223 -N1 "$E2E_WORK/DEMO.SFD" | tr -d ' ')
e2e_start --sim --trace "$E2E_WORK/trace.txt"
e2e_wait_for " DIST. ADJ "

e2e_open_fos_adj
e2e_keys Right
want=$((before + 1))
e2e_wait_for "$(printf '%3d' "$want")  "
e2e_keys Enter
e2e_wait_gone "<< FOS  ADJUSTMENT >>"

# The model file: SaveADJData[0] at 1223 and Cal_Mnt[0][0] at 0 hold the new value.
saved=$(od -An -tu1 -j1223 -N1 "$E2E_WORK/DEMO.SFD" | tr -d ' ')
cal=$(od -An -td2 -j0 -N2 "$E2E_WORK/DEMO.SFD" | tr -d ' ')
[ "$saved" = "$want" ] || e2e_fail "SaveADJData[0] is $saved, want $want"
[ "$cal" = "$want" ] || e2e_fail "Cal_Mnt[0][0] is $cal, want $want"
[ "$(stat -c %s "$E2E_WORK/DEMO.SFD")" = 1253 ] || e2e_fail "the model file is not 1253 bytes"

# The trace: the old value, the new one, then the save command, all with right check bytes.
trace="$E2E_WORK/trace.txt"
head -1 "$trace" | grep -q "simulated monitor" || e2e_fail "the trace does not name the simulated monitor"
hex_old=$(printf '%02X' "$before")
hex_new=$(printf '%02X' "$want")
grep -q "set value 0x20 = 0x$hex_old, check .. right" "$trace" || e2e_fail "no frame with the old H-POSI value"
grep -q "set value 0x20 = 0x$hex_new, check .. right" "$trace" || e2e_fail "no frame with the new H-POSI value"
last=$(grep "set value" "$trace" | tail -1)
case $last in
    *"set value 0xEA = 0x00"*"right"*) ;;
    *) e2e_fail "the last frame is not the geometry save: $last" ;;
esac
if grep -q "wrong" "$trace"; then e2e_fail "a frame had a wrong check byte"; fi
echo "PASS: fos_adjust"
