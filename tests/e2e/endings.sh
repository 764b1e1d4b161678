#!/usr/bin/env bash
# Every way the program ends says how it went. QUIT with every file written exits 1;
# QUIT after a file it was asked to write was lost (the --sim-state file, the VCD,
# the journal's events; the trace stopped by the size limit is in hostile.sh) exits 4
# and says which and why; a command done with its trace lost exits 4 too. A hang-up, twice over, after a store still writes the session's
# end into the journal.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

cd "$E2E_WORK"
restart() {
    e2e_new_server
    rm -f exit.code stderr.txt j.sqlite j.sqlite-wal j.sqlite-shm
    e2e_demo_dir
}
ended_with() {  # CODE WHAT: QUIT from the main bar ends with CODE
    local code
    code=$(e2e_quit)
    [ "$code" -eq "$1" ] || e2e_fail "$2: exit code $code, not $1: $(cat stderr.txt)"
}
said() {  # TEXT WHAT: standard error holds TEXT
    grep -qF -- "$1" stderr.txt || e2e_fail "$2: standard error does not say '$1': $(cat stderr.txt)"
}
balance_store() {  # a fresh start with the journal in j.sqlite; one step and a store on BALANCE
    restart
    e2e_start --sim --journal j.sqlite
    e2e_wait_for " DIST. ADJ "
    e2e_keys Enter
    e2e_wait_for "  BALANCE  "
    e2e_keys Down Enter
    e2e_wait_for "<< GEOMETRIC BALANCE ADJUSTMENT >>"
    e2e_keys Right Enter
}
journal_events() {  # FILE: "event outcome" per line
    "$E2E_BIN" journal --journal "$1" --csv | tail -n +2 | tr -d '\r' | awk -F, '{print $10 " " $12}'
}

# Every file written: 1.
restart
e2e_start --sim --sim-state st.json --trace t.txt --vcd b.vcd --journal j.sqlite
e2e_wait_for " DIST. ADJ "
ended_with 1 "QUIT with every file written"
[ -s st.json ] && [ -s t.txt ] && [ -s b.vcd ] || e2e_fail "a file is missing: $(ls -l)"
[ "$(journal_events j.sqlite | tail -1)" = "session-end exit 1" ] || e2e_fail "the journal: $(journal_events j.sqlite)"

# The state file's directory removed while the program runs: 4, and the journal's end
# says 4 as well.
restart
mkdir -p state
e2e_start --sim --sim-state state/st.json --journal j.sqlite
e2e_wait_for " DIST. ADJ "
rm -rf state
ended_with 4 "QUIT with the state file lost"
said "state/st.json" "the state file lost"
[ "$(journal_events j.sqlite | tail -1)" = "session-end exit 4" ] || e2e_fail "the journal: $(journal_events j.sqlite)"

# The VCD stopped at the file size limit (no journal: it would meet the limit too).
restart
E2E_PREFIX="prlimit --fsize=2000 " e2e_start --sim --vcd b.vcd --no-journal
e2e_wait_for " DIST. ADJ "
e2e_open_fos_adj
e2e_keys Right Left Escape
e2e_wait_for " Can't Write Bus Recording "
e2e_keys Enter
e2e_wait_gone " Can't Write Bus Recording "
e2e_keys Escape
ended_with 4 "QUIT after the VCD stopped"
said "writing b.vcd failed: File too large" "the VCD stopped"

# The journal's directory removed while the program runs: the note, the store on
# standard error with the session's end, and 4.
restart
mkdir -p line
e2e_start --sim --journal line/j.sqlite
e2e_wait_for " DIST. ADJ "
# Removed once the journal has its file, with the session's start in it.
for _ in $(seq 50); do
    journal_events line/j.sqlite 2>/dev/null | grep -q "^session-start" && break
    sleep 0.1
done
rm -rf line
e2e_open_fos_adj
e2e_keys Right Enter
e2e_wait_for "Journal can't be written! Events kept in memory"
e2e_wait_gone "Journal can't be written!"
ended_with 4 "QUIT with the journal's directory removed"
said "the journal's file was removed or replaced while the program ran" "the journal gone"
said '"event":"store","subject":"FOS ADJUSTMENT","outcome":"stored"' "the journal gone"
said '"event":"session-end","subject":"","outcome":"exit 4"' "the journal gone"

# A command: done is 0, done with its trace cut short by the size limit is 4.
set +e
"$E2E_BIN" vcp 0x20 5 --sim --trace t.txt --no-journal >out.txt 2>err.txt
rc_done=$?
prlimit --fsize=200 "$E2E_BIN" vcp 0x20 5 --sim --trace t.txt --no-journal >out.txt 2>err.txt
rc_lost=$?
set -e
[ "$rc_done" -eq 0 ] || e2e_fail "vcp with its trace: exit code $rc_done: $(cat err.txt)"
[ "$rc_lost" -eq 4 ] && grep -q "writing t.txt failed: File too large" err.txt ||
    e2e_fail "vcp with its trace cut short: exit code $rc_lost: $(cat err.txt)"

# A hang-up right after a store, with a second ending signal on its heels as a closing
# terminal sends them: the program is stopped while they come, so both arrive at once.
balance_store
pid=$(e2e_program_pid)
for _ in $(seq 50); do
    journal_events j.sqlite | grep -q "^store stored$" && break
    sleep 0.1
done
kill -STOP "$pid"
kill -HUP "$pid"
kill -TERM "$pid"
kill -CONT "$pid"
# The kernel hands both over at once, in an order of its own: the program ends on
# one of them, and the journal's end says which.
code=$(e2e_wait_exit)
[ "$code" -eq 129 ] || [ "$code" -eq 143 ] || e2e_fail "exit code $code after the hang-up: $(cat stderr.txt)"
[ "$(journal_events j.sqlite)" = "$(printf 'session-start iicadj 1.0.0\nstore stored\nsession-end exit %s' "$code")" ] ||
    e2e_fail "the journal after the hang-up: $(journal_events j.sqlite)"

# The terminal itself closed shortly after a store.
balance_store
pid=$(e2e_program_pid)
sleep 0.4
tmux -L "$E2E_SOCK" kill-server
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ "$(journal_events j.sqlite | tail -1)" = "session-end exit 129" ] ||
    e2e_fail "the journal after the terminal closed: $(journal_events j.sqlite)"
echo "PASS: endings"
