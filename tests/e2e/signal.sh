#!/usr/bin/env bash
# Ctrl-C typed at the keyboard is an ordinary key; SIGTERM puts the terminal back and
# ends the program with exit code 128 + 15.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_start_at_main_menu --sim
e2e_wait_for "<< IIC ADJUSTMENT  PROGRAM :"
pid=$(e2e_program_pid)

e2e_keys C-c
sleep 0.3
kill -0 "$pid" 2>/dev/null || e2e_fail "Ctrl-C as a key ended the program"
[ ! -s "$E2E_WORK/exit.code" ] || e2e_fail "the program ended on Ctrl-C"

kill -TERM "$pid"
code=$(e2e_wait_exit)
[ "$code" -eq 143 ] || e2e_fail "exit code $code after SIGTERM, not 143"
# The program's screen is gone: the terminal is back on its own screen.
e2e_wait_gone "IIC ADJUSTMENT"
[ "$(tmux -L "$E2E_SOCK" display -p -t e2e '#{alternate_on}')" = 0 ] || e2e_fail "still on the alternate screen"
# No sanitizer found anything on the way out (on the sanitizer build the tests run
# on too; LeakSanitizer would also change the exit code).
sanitizer_clean() {
    if grep -q "Sanitizer" "$E2E_WORK/stderr.txt"; then e2e_fail "$1: $(cat "$E2E_WORK/stderr.txt")"; fi
}
sanitizer_clean "SIGTERM at the main bar"

# SIGHUP (the terminal gone) while an editor's question is open: every save area
# drawn so far is given back on the way out.
e2e_new_server
rm -f "$E2E_WORK/exit.code"
e2e_start_at_main_menu --sim
e2e_keys Right Right Right Enter
e2e_wait_for " MODE INFO  "
e2e_keys Down Down Enter
e2e_wait_for "│ Mode  │ ADDR_H │"
e2e_keys Escape
e2e_wait_for "Don't save and Exit ?"
pid=$(e2e_program_pid)
kill -HUP "$pid"
code=$(e2e_wait_exit)
[ "$code" -eq 129 ] || e2e_fail "exit code $code after SIGHUP at the editor's question, not 129: $(cat "$E2E_WORK/stderr.txt")"
sanitizer_clean "SIGHUP at the editor's question"
echo "PASS: signal"
