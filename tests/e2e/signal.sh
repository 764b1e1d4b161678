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
echo "PASS: signal"
