#!/usr/bin/env bash
# A parallel port that cannot be opened: the note at start names the device, the
# reason and the remedy and waits for a key; then the program runs as it always did,
# and standard error says it again at the end.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_demo_dir
e2e_start --port /dev/iicadj-no-such-port
e2e_wait_for " The parallel port cannot be used "
e2e_wait_for "cannot open /dev/iicadj-no-such-port: No such file or directory"
e2e_wait_for "modprobe parport_pc ppdev"
# Nothing goes on behind the note until a key.
sleep 0.3
e2e_screen | grep -qF " DIST. ADJ " && e2e_fail "the main bar came before the note was answered"
e2e_keys x
e2e_wait_gone " The parallel port cannot be used "
e2e_wait_for " DIST. ADJ "
code=$(e2e_quit)
[ "$code" = 1 ] || e2e_fail "exit code $code after QUIT, not 1"
grep -qF "iicadj: cannot open /dev/iicadj-no-such-port: No such file or directory (load the parallel-port drivers: modprobe parport_pc ppdev)" \
    "$E2E_WORK/stderr.txt" || e2e_fail "standard error: $(cat "$E2E_WORK/stderr.txt")"
echo "PASS: port note"
