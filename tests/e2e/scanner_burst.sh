#!/usr/bin/env bash
# A bar-code scanner types a serial number and its Enter in one burst: at the serial
# number prompt all 32 characters and the Enter are kept, however many keys wait at
# once; the unit's serial goes whole into the title, the journal and the monitor's EDID.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

serial=SN-20261224-000017-ABCDEFGHIJKLM
[ ${#serial} = 32 ] || e2e_fail "the test's serial is ${#serial} characters"
e2e_demo_dir
e2e_start --sim --sim-state state.json --units --operator "Ana Lind" --journal j.sqlite
e2e_wait_for " DIST. ADJ "

# EEPROM, WRITE EDID: the serial number is asked for first.
e2e_open_eeprom 4
e2e_keys Enter
e2e_wait_for "Unit Serial No. :"
# One write to the terminal: the characters and the Enter arrive together.
e2e_keys "$serial" Enter
e2e_wait_for "EDID Write OK !!" 15
[ "$(tmux -L "$E2E_SOCK" display -p -t e2e '#{window_bell_flag}')" = 0 ] || e2e_fail "the bell rang: keys were dropped"
e2e_keys Enter
e2e_wait_gone "EDID Write OK !!"
e2e_keys Right Enter
e2e_wait_for "Do you want to Exit Adjustment ?"
e2e_keys y
code=$(e2e_wait_exit)
[ "$code" = 1 ] || e2e_fail "exit code $code, want 1"

unit=$(sqlite3 "$E2E_WORK/j.sqlite" "SELECT unit FROM events WHERE subject = 'WRITE EDID'")
[ "$unit" = "$serial" ] || e2e_fail "the journal names the unit '$unit'"
# The monitor's EDID (block 0xAE, registers 0x80 to 0xFF), as edid-decode reads it.
jq -r '.eeprom.AE' "$E2E_WORK/state.json" | cut -c257-512 | xxd -r -p > "$E2E_WORK/edid.bin"
edid-decode --check "$E2E_WORK/edid.bin" > "$E2E_WORK/decode.txt" 2>&1 || e2e_fail "edid-decode: $(cat "$E2E_WORK/decode.txt")"
grep -qF "Display Product Serial Number: '${serial:0:13}'" "$E2E_WORK/decode.txt" ||
    e2e_fail "the EDID's serial number descriptor: $(grep -i serial "$E2E_WORK/decode.txt")"
echo "PASS: scanner_burst"
