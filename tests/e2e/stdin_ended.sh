#!/usr/bin/env bash
# Standard input on /dev/null or on a pipe that is already closed, with the display
# fine: the program does not start (there is no keyboard), says why on standard error
# and ends at once, with next to no processor time spent.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_demo_dir
bin=$(printf '%q' "$E2E_BIN")
tmux -L "$E2E_SOCK" -f /dev/null new-session -d -s e2e -x 80 -y 25 \
    "cd $(printf '%q' "$E2E_WORK") && export TERM=xterm-256color TIMEFORMAT='%3U %3S';
     { time $bin --sim </dev/null 2>null.err; } 2>null.cpu; echo \$? >null.code;
     { time $bin --sim < <(true) 2>pipe.err; } 2>pipe.cpu; echo \$? >pipe.code; sleep 30"

for kind in null pipe; do
    for _ in $(seq 50); do
        [ -s "$E2E_WORK/$kind.code" ] && break
        sleep 0.1
    done
    [ -s "$E2E_WORK/$kind.code" ] || e2e_fail "with standard input on $kind the program did not end within 5 s"
    [ "$(cat "$E2E_WORK/$kind.code")" = 1 ] || e2e_fail "exit code $(cat "$E2E_WORK/$kind.code") with standard input on $kind"
    grep -q "standard input is not a terminal" "$E2E_WORK/$kind.err" ||
        e2e_fail "no reason on standard error with standard input on $kind: $(cat "$E2E_WORK/$kind.err")"
    read -r user sys < "$E2E_WORK/$kind.cpu"
    # Processor time in milliseconds, user and system.
    cpu=$(( 10#${user/./} + 10#${sys/./} ))
    [ "$cpu" -lt 500 ] || e2e_fail "$cpu ms of processor time with standard input on $kind"
done
echo "PASS: stdin_ended"
