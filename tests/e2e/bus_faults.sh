#!/usr/bin/env bash
# Bus faults through the real screens: with no adapter, SDA or SCL held low, the
# monitor's address refused or a byte of every frame refused, the waits name the
# fault at the message position and Esc leaves them, and no command or tool says
# done or OK for what did not happen.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"
export LC_ALL=C.UTF-8

# The text at 1-based COL of screen row ROW is TEXT.
text_at() {
    local row=$1 col=$2 text=$3 line
    line=$(e2e_screen | sed -n "${row}p")
    [ "${line:col-1:${#text}}" = "$text" ]
}
wait_text_at() {
    local row=$1 col=$2 text=$3 i
    for i in $(seq 100); do
        text_at "$row" "$col" "$text" && return 0
        sleep 0.1
    done
    e2e_fail "row $row, column $col never showed '$text'"
}

# From the main bar at DIST. ADJ: the item ITEM (1-based) of column COL.
open_item() {
    local col=$1 item=$2 i
    for ((i = 1; i < col; i++)); do e2e_keys Right; done
    e2e_keys Enter
    sleep 0.2
    for ((i = 1; i < item; i++)); do e2e_keys Down; done
    e2e_keys Enter
}
# From the drop-down of column COL back to the main bar at DIST. ADJ.
back_to_bar() {
    local col=$1 i
    sleep 0.2
    e2e_keys Escape
    sleep 0.2
    for ((i = 1; i < col; i++)); do e2e_keys Left; done
    sleep 0.2
}

COMMAND=3 EEPROM=5
DEGAUSS=9 ALL_CLEAR=1 WRITE_2421=2 READ_2421=3 WRITE_EDID=5
ERROR=" Data transmission ERROR! Please check your system!"

# A wait that shows NOTE at row 11, column 21, and ends with Esc.
wait_note_then_esc() {
    local note=$1
    wait_text_at 11 21 "$note"
    e2e_keys Escape
    e2e_wait_gone "$note" 2
}

# The commands that wait for the monitor: the note, Esc, and no done line.
waits_with_note() {
    local note=$1
    open_item $COMMAND $DEGAUSS
    e2e_wait_for "<< DEGAUSSING SERVICE >>"
    e2e_keys y
    wait_note_then_esc "$note"
    e2e_wait_gone "<< DEGAUSSING SERVICE >>" 2
    back_to_bar $COMMAND

    open_item $EEPROM $ALL_CLEAR
    e2e_wait_for "<< EEPROM ALL CLEAR >>"
    e2e_keys y
    wait_note_then_esc "$note"
    e2e_wait_gone "<< EEPROM ALL CLEAR >>" 2
    e2e_screen | grep -qF "All data in EEPROM are erased" && e2e_fail "ALL CLEAR said it erased"
    e2e_keys Down Down Down Down Enter   # WRITE EDID
    wait_note_then_esc "$note"
    e2e_screen | grep -qF "EDID Write OK" && e2e_fail "WRITE EDID said OK"
    back_to_bar $EEPROM
}

# The 24C21 tools on a bus that cannot carry anything: the error note and FF read
# back in WRITE 2421, N.G in READ 2421.
chip_tools_fail() {
    open_item $EEPROM $WRITE_2421
    wait_text_at 16 11 "$ERROR"
    e2e_wait_for "chksum = 80"
    e2e_keys Enter
    e2e_wait_gone "chksum = 80"
    e2e_keys Down Enter                  # READ 2421
    wait_text_at 21 60 " N.G "
    e2e_keys Enter
    e2e_wait_gone " N.G "
    back_to_bar $EEPROM
}

quit_program() {
    local code
    code=$(e2e_quit)
    [ "$code" = 1 ] || e2e_fail "exit code $code after QUIT"
}

restart() {
    e2e_new_server
    rm -f "$E2E_WORK/exit.code"
    e2e_start "$@"
}

e2e_cases no-adapter stuck-sda stuck-scl no-answer refused
e2e_demo_dir

# No adapter: the port cannot be opened, so both lines read low.
if e2e_case no-adapter; then
    restart --port /dev/iicadj-no-such-port
    e2e_wait_for " The parallel port cannot be used "
    e2e_keys x
    e2e_wait_for " DIST. ADJ "
    waits_with_note " No adapter on the port - Esc cancels "
    chip_tools_fail
    quit_program
fi

for fault in sda scl; do
    e2e_case "stuck-$fault" || continue
    restart --sim --sim-fault "stuck-$fault"
    e2e_wait_for " DIST. ADJ "
    waits_with_note " Bus fault: ${fault^^} held low - Esc cancels "
    chip_tools_fail
    quit_program
done

# The monitor does not take its address: it does not answer. The 24C21 still does.
if e2e_case no-answer; then
    restart --sim --sim-fault nack:0
    e2e_wait_for " DIST. ADJ "
    waits_with_note " Monitor does not answer - Esc cancels "
    open_item $EEPROM $READ_2421
    wait_text_at 21 60 " O.K "
    e2e_keys Enter
    back_to_bar $EEPROM
    quit_program
fi

# The monitor takes its address but refuses the length byte of every frame.
if e2e_case refused; then
    restart --sim --sim-fault nack:2
    e2e_wait_for " DIST. ADJ "
    open_item $COMMAND $DEGAUSS
    e2e_keys y
    wait_text_at 16 11 "$ERROR"
    e2e_wait_gone "<< DEGAUSSING SERVICE >>" 3
    e2e_screen | grep -qF "Your Monitor was degaussed" && e2e_fail "DEGAUSS said done"
    back_to_bar $COMMAND
    open_item $EEPROM $ALL_CLEAR
    e2e_keys y
    wait_note_then_esc " Monitor refuses the command - Esc cancels "
    e2e_screen | grep -qF "All data in EEPROM are erased" && e2e_fail "ALL CLEAR said it erased"
    e2e_keys Down Down Down Down Enter   # WRITE EDID: it runs, its frames refused
    wait_text_at 16 11 "$ERROR"
    e2e_wait_for "Error bytes ="
    e2e_screen | grep -qF "EDID Write OK" && e2e_fail "WRITE EDID said OK"
    e2e_keys Enter
    back_to_bar $EEPROM
    quit_program
fi
echo "PASS: bus faults${E2E_CASE:+ ($E2E_CASE)}"
