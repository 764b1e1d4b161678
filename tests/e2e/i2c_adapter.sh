#!/usr/bin/env bash
# A kernel I2C adapter that cannot be used (/dev/null is a device, but no adapter):
# the title names the device, the note at start gives the reason and the remedy and
# waits for a key, the wait for the monitor says there is no adapter, and standard
# error says it again at the end. The bus scan says it on standard error, probes
# nothing and ends with 2.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_demo_dir
e2e_start --i2c /dev/null
e2e_wait_for " The I2C adapter cannot be used "
e2e_wait_for "/dev/null is not an I2C adapter"
e2e_wait_for "i2cdetect -l lists them"
title=$(tmux -L "$E2E_SOCK" display -p -t e2e '#{pane_title}')
[ "$title" = "iicadj - /dev/null (kernel I2C)" ] || e2e_fail "terminal title: $title"
e2e_keys x
e2e_wait_gone " The I2C adapter cannot be used "
e2e_wait_for " DIST. ADJ "

# READ EEP 1 waits for the monitor: the note names the missing adapter; Esc gives up.
e2e_open_eeprom 5
e2e_keys Enter
e2e_wait_for " No I2C adapter - Esc cancels " 5
e2e_keys Escape
e2e_wait_gone " No I2C adapter - Esc cancels "
# QUIT is the next column after EEPROM's drop-down.
e2e_keys Right
e2e_wait_for "║  QUIT  ║"
e2e_keys Enter
e2e_wait_for "Do you want to Exit Adjustment ?"
e2e_keys y
code=$(e2e_wait_exit)
[ "$code" = 1 ] || e2e_fail "exit code $code after QUIT, not 1"
grep -qF "iicadj: /dev/null is not an I2C adapter (give the bus's /dev/i2c-N device; i2cdetect -l lists them)" \
    "$E2E_WORK/stderr.txt" || e2e_fail "standard error: $(cat "$E2E_WORK/stderr.txt")"

set +e
"$E2E_BIN" scan --i2c /dev/null >"$E2E_WORK/scan.txt" 2>"$E2E_WORK/scan.err"
rc=$?
set -e
[ "$rc" -eq 2 ] || e2e_fail "scan exit code $rc, not 2"
[ ! -s "$E2E_WORK/scan.txt" ] || e2e_fail "scan probed: $(cat "$E2E_WORK/scan.txt")"
grep -qF "iicadj: /dev/null is not an I2C adapter" "$E2E_WORK/scan.err" || e2e_fail "scan: $(cat "$E2E_WORK/scan.err")"

# Two programs on one adapter: while another holds the device's lock, the program
# says who, instead of sending frames between the other's.
touch "$E2E_WORK/i2c-9"
# flock holds the lock itself (-o: its command does not get it) until it is ended.
flock -o "$E2E_WORK/i2c-9" sleep 30 >/dev/null 2>&1 &
holder=$!
for _ in $(seq 50); do [ -n "$(cat "/proc/$holder/task/$holder/children" 2>/dev/null)" ] && break; sleep 0.1; done
set +e
"$E2E_BIN" scan --i2c "$E2E_WORK/i2c-9" >"$E2E_WORK/scan.txt" 2>"$E2E_WORK/scan.err"
rc=$?
set -e
# shellcheck disable=SC2046
kill $(cat "/proc/$holder/task/$holder/children" 2>/dev/null) "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
[ "$rc" -eq 2 ] || e2e_fail "scan of an adapter in use: exit code $rc, not 2"
[ ! -s "$E2E_WORK/scan.txt" ] || e2e_fail "scan of an adapter in use probed: $(cat "$E2E_WORK/scan.txt")"
grep -qE "^iicadj: $E2E_WORK/i2c-9 is in use by flock \(process [0-9]+\) \(end it, or name another adapter with --i2c\)$" \
    "$E2E_WORK/scan.err" || e2e_fail "scan of an adapter in use: $(cat "$E2E_WORK/scan.err")"
echo "PASS: i2c adapter"
