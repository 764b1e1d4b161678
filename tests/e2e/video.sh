#!/usr/bin/env bash
# The display check: without an 80 x 25 terminal the program prints the video message
# on standard output and ends with exit code 1, and says on standard error what the
# terminal lacks.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

cd "$E2E_WORK"
expected=$'\n\tVideo must be in 80 column text mode.'

# Standard output a file.
set +e
"$E2E_BIN" --sim </dev/null >out.txt 2>err.txt
rc=$?
set -e
[ "$rc" -eq 1 ] || e2e_fail "exit code $rc with output to a file, not 1"
[ "$(cat out.txt)" = "$expected" ] || e2e_fail "standard output was: $(printf '%q' "$(cat out.txt)")"
[ "$(tail -c 1 out.txt | od -An -c | tr -d ' ')" = '\n' ] || e2e_fail "the message does not end with a new line"
grep -q "not a terminal" err.txt || e2e_fail "standard error was: $(cat err.txt)"

# Standard output a pipe.
set +e
piped=$("$E2E_BIN" --sim </dev/null 2>/dev/null | cat; exit "${PIPESTATUS[0]}")
rc=$?
set -e
[ "$rc" -eq 1 ] || e2e_fail "exit code $rc with output to a pipe, not 1"
[ "$piped" = "$expected" ] || e2e_fail "piped output was: $(printf '%q' "$piped")"

# A terminal of 80 x 24, the common default: one row short.
tmux -L "$E2E_SOCK" -f /dev/null new-session -d -s e2e -x 80 -y 24 \
    "cd $(printf '%q' "$E2E_WORK") && TERM=xterm-256color $(printf '%q' "$E2E_BIN") --sim; echo \$? > exit.code; sleep 30"
code=$(e2e_wait_exit)
[ "$code" -eq 1 ] || e2e_fail "exit code $code on 80 x 24, not 1"
e2e_wait_for "Video must be in 80 column text mode."
e2e_wait_for "24 rows and the program needs 25"
echo "PASS: video"
