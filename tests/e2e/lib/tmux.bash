# Helpers for the end-to-end tests: the real binary in a real terminal (tmux, 80 x 25)
# on the simulated monitor. Source it with the script's arguments (the program, the
# build directory, and a case of the script's to run alone); then `e2e_start ARGS...`.
set -euo pipefail

E2E_BIN=${1:?path to iicadj}
E2E_BUILD=${2:?build directory}
E2E_CASE=${3:-}
E2E_SOCK="iicadj-e2e-$$-$RANDOM"
E2E_WORK=$(mktemp -d /tmp/iicadj-e2e-XXXXXX)

# Whether a copy of the program still runs in the working directory. The names are
# read by the shell itself: a process started for each of the machine's processes
# made a look 60 times as dear (0.4 s of processor time on a quiet machine).
e2e_program_running() {
    local d comm
    for d in /proc/[0-9]*; do
        read -r comm 2>/dev/null <"$d/comm" || continue
        [ "$comm" = iicadj ] && [ "$(readlink "$d/cwd" 2>/dev/null)" = "$E2E_WORK" ] && return 0
    done
    return 1
}

# The end of the tmux server hangs up a program still running; it then writes its
# last files (the journal's end) before it goes. Waited for, at most 5 s.
e2e_end_server() {
    tmux -L "$E2E_SOCK" kill-server 2>/dev/null || true
    local _i
    for _i in $(seq 50); do
        e2e_program_running || return 0
        sleep 0.1
    done
}

e2e_cleanup() {
    e2e_end_server
    rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

# End the tmux server and take a socket of a fresh name for the next start: a client
# can reach a server that is still going away on the old one ("server exited
# unexpectedly").
e2e_new_server() {
    e2e_end_server
    E2E_SOCK="$E2E_SOCK-$RANDOM"
}

# A long script names its cases on a line of its own, `e2e_cases NAME...`: the build
# reads that line and makes each case a test of its own, run with the case's name
# (side by side with the others); without a name the script runs every case.
e2e_cases() {
    [ -z "$E2E_CASE" ] && return 0
    local c
    for c in "$@"; do [ "$c" = "$E2E_CASE" ] && return 0; done
    echo "FAIL: no case $E2E_CASE here (the cases: $*)" >&2
    exit 1
}
# Whether this run takes case NAME.
e2e_case() { [ -z "$E2E_CASE" ] || [ "$E2E_CASE" = "$1" ]; }

e2e_fail() {
    echo "FAIL: $*" >&2
    echo "---- screen ----" >&2
    tmux -L "$E2E_SOCK" capture-pane -p -t e2e 2>/dev/null >&2 || echo "(no tmux server)" >&2
    # A program that has ended says how, and what it wrote on standard error.
    if [ -s "$E2E_WORK/exit.code" ]; then
        echo "---- the program ended, exit code $(cat "$E2E_WORK/exit.code"); its standard error ----" >&2
        cat "$E2E_WORK/stderr.txt" >&2 2>/dev/null || true
    fi
    exit 1
}

# A working directory with the demo model, written afresh by the build's make_demo:
# build/demo holds whatever an operator stored there since.
e2e_demo_dir() {
    [ -x "$E2E_BUILD/make_demo" ] || e2e_fail "no make_demo in $E2E_BUILD"
    rm -f "$E2E_WORK/DEMO.SFD" "$E2E_WORK/MNT.WRK"
    "$E2E_BUILD/make_demo" "$E2E_WORK" || e2e_fail "make_demo could not write the demo model"
}

# Start the program in tmux (E2E_COLS columns wide, 80 unless set); its exit code
# lands in $E2E_WORK/exit.code and what it writes on standard error in
# $E2E_WORK/stderr.txt. E2E_PREFIX (a command and its options, e.g. setpriv or
# prlimit) runs the program when set. E2E_ENV, when set, is the environment it runs
# in instead of TERM=xterm-256color (for instance "LANG=C LC_ALL=C TERM=vt100").
e2e_start() {
    local args=""
    for a in "$@"; do args+=" $(printf '%q' "$a")"; done
    tmux -L "$E2E_SOCK" -f /dev/null new-session -d -s e2e -x "${E2E_COLS:-80}" -y 25 \
        "cd $(printf '%q' "$E2E_WORK") && ${E2E_ENV:-TERM=xterm-256color} ${E2E_PREFIX:-}$(printf '%q' "$E2E_BIN")$args 2>stderr.txt; echo \$? > exit.code; sleep 30"
}

# Start the program with ARGS in the demo model directory and wait for its main bar.
e2e_start_at_main_menu() {
    e2e_demo_dir
    e2e_start "$@"
    e2e_wait_for " DIST. ADJ "
}

# From the main bar with DIST. ADJ selected (as after start-up): open FOS. ADJ, take
# mode 1 at its prompt and wait for the screen with H-POSI selected.
e2e_open_fos_adj() {
    e2e_keys Enter
    e2e_wait_for " FOS.  ADJ "
    e2e_keys Enter
    e2e_wait_for "Input Mode NO. for Adjust :1"
    e2e_keys Enter
    e2e_wait_for "<< FOS  ADJUSTMENT >>"
    e2e_wait_for " H-POSI "
}

# From the main bar with DIST. ADJ selected (as after start-up): open EEPROM, the
# fifth column, and move its highlight down to item N (0 for the first) without
# choosing it.
e2e_open_eeprom() {
    local i
    for _ in 1 2 3 4; do e2e_keys Right; done
    e2e_keys Enter
    e2e_wait_for " WRITE 2421 "
    for ((i = 0; i < $1; i++)); do e2e_keys Down; done
}

# From the main bar with DIST. ADJ selected (as after start-up): choose QUIT (Left wraps
# round to it) and answer Y; echo the exit code.
e2e_quit() {
    e2e_keys Left Enter
    e2e_wait_for "║  QUIT  ║"
    e2e_keys Enter
    e2e_wait_for "Do you want to Exit Adjustment ?"
    e2e_keys y
    e2e_wait_exit
}

# Echo the process id of the child of PARENT whose command is NAME (from /proc, so that
# nothing beyond the base system is needed).
e2e_child_named() {
    local parent=$1 name=$2 d pid comm state ppid
    for d in /proc/[0-9]*; do
        read -r pid comm state ppid _ < "$d/stat" 2>/dev/null || continue
        if [ "$ppid" = "$parent" ] && [ "$comm" = "($name)" ]; then
            echo "$pid"
            return 0
        fi
    done
}

# Echo the process id of the program, which runs under the shell of the tmux pane.
e2e_program_pid() {
    local pane pid=""
    pane=$(tmux -L "$E2E_SOCK" display -p -t e2e '#{pane_pid}')
    for _ in $(seq 50); do
        pid=$(e2e_child_named "$pane" iicadj)
        [ -n "$pid" ] && break
        sleep 0.1
    done
    [ -n "$pid" ] || e2e_fail "no iicadj process under the pane"
    echo "$pid"
}

e2e_screen() { tmux -L "$E2E_SOCK" capture-pane -p -t e2e; }

# Wait until the screen shows TEXT (fixed string), at most SECONDS (default 10).
e2e_wait_for() {
    local text=$1 limit=${2:-10} i=0
    while [ $i -lt $((limit * 10)) ]; do
        if e2e_screen | grep -qF -- "$text"; then return 0; fi
        sleep 0.1
        i=$((i + 1))
    done
    e2e_fail "the screen never showed '$text'"
}

e2e_wait_gone() {
    local text=$1 limit=${2:-10} i=0
    while [ $i -lt $((limit * 10)) ]; do
        if ! e2e_screen | grep -qF -- "$text"; then return 0; fi
        sleep 0.1
        i=$((i + 1))
    done
    e2e_fail "the screen still shows '$text'"
}

e2e_keys() { tmux -L "$E2E_SOCK" send-keys -t e2e "$@"; }

# Wait for the program to end; echo its exit code.
e2e_wait_exit() {
    local limit=${1:-10} i=0
    while [ $i -lt $((limit * 10)) ]; do
        if [ -s "$E2E_WORK/exit.code" ]; then cat "$E2E_WORK/exit.code"; return 0; fi
        sleep 0.1
        i=$((i + 1))
    done
    e2e_fail "the program did not end"
}
