#!/usr/bin/env bash
# WRITE 2421 on the simulated monitor at both paces: the same screen at its end, a
# checksum of 00, and in the trace the writes of each pace (16 pages of 8 bytes, or
# 128 single bytes).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

declare -A shown
for pace in paged fixed; do
    e2e_demo_dir
    rm -f "$E2E_WORK/trace.txt" "$E2E_WORK/exit.code"
    e2e_start --sim --no-journal --trace trace.txt --eeprom-pace "$pace"
    e2e_wait_for " DIST. ADJ "
    # EEPROM is the fifth column; WRITE 2421 its second item.
    e2e_open_eeprom 1
    e2e_keys Enter
    e2e_wait_for "chksum = 00" 15
    shown[$pace]=$(e2e_screen | sed -n 8,22p)
    e2e_keys Enter
    e2e_wait_gone "chksum = 00"
    e2e_keys Right
    e2e_wait_for "  QUIT  "
    e2e_keys Enter
    e2e_wait_for "Do you want to Exit Adjustment ?"
    e2e_keys y
    code=$(e2e_wait_exit)
    [ "$code" = 1 ] || e2e_fail "$pace: exit code $code, want 1"
    pages=$(grep -cE '^ *[0-9.]+ ms  S  A0\+( [0-9A-F]{2}\+){9} P  24C21 write' "$E2E_WORK/trace.txt" || true)
    bytes=$(grep -cE '^ *[0-9.]+ ms  S  A0\+( [0-9A-F]{2}\+){2} P  24C21 write' "$E2E_WORK/trace.txt" || true)
    case $pace in
        paged) want_pages=16 want_bytes=0 ;;
        fixed) want_pages=0 want_bytes=128 ;;
    esac
    [ "$pages/$bytes" = "$want_pages/$want_bytes" ] ||
        e2e_fail "$pace: $pages page writes and $bytes byte writes in the trace, want $want_pages and $want_bytes"
    e2e_new_server
done
[ "${shown[paged]}" = "${shown[fixed]}" ] || e2e_fail "the screens differ:
${shown[paged]}
---
${shown[fixed]}"
echo "PASS: write_2421"
