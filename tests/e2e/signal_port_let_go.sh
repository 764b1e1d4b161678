#!/usr/bin/env bash
# The parallel port let go on every ending: on a port stand-in that keeps its state
# after the program ends (as a real port keeps its data register), whatever ends the
# program leaves the data register with both lines released, the transfer under way
# ended by a stop condition, and the port released. The commands that use the bus
# answer SIGINT, SIGTERM and SIGHUP as the screens do: 128 + the signal, and the
# reason on standard error.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

standin="$E2E_BUILD/libppdev_standin.so"
[ -f "$standin" ] || e2e_fail "no $standin"
port="$E2E_WORK/port"
# A sanitizer build's runtime wants to be loaded first; the stand-in comes first here.
asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
run_env=(env "LD_PRELOAD=$standin" "IICADJ_PPDEV_STANDIN=$port" "ASAN_OPTIONS=$asan")
# A long bus unit: a frame then lasts tens of milliseconds, so an ending lands in one.
bus=(--port "$port" --bus-unit-ns 100000)

# The port as the program left it: both lines released, no transfer open, released.
expect_let_go() {
    local what=$1 state
    state=$(cat "$port")
    case "$state" in
        "data 00 claimed 0 claims 1 releases 1 open 0 "*) ;;
        *) e2e_fail "$what: the port was left as: $state" ;;
    esac
}

e2e_cases commands quit sigterm sighup sigint sigsegv

# The commands, each ended by each signal while it works on the bus.
if e2e_case commands; then
    for sig in TERM HUP INT; do
        num=$(kill -l "$sig")
        for cmd in "vcp 0x10 5" "edid write DEMO.SFD" "scan"; do
            e2e_demo_dir
            : >"$port"
            set +e
            # shellcheck disable=SC2086
            journal=(--no-journal)
            [ "$cmd" = scan ] && journal=()  # scan keeps no journal
            (cd "$E2E_WORK" && exec "${run_env[@]}" "$E2E_BIN" $cmd "${bus[@]}" "${journal[@]}" >out.txt 2>err.txt) &
            pid=$!
            # Once the command is on the bus (its first start condition), a little into it.
            for _ in $(seq 500); do
                case "$(cat "$port")" in *"open 1"* | *"stops 0"[0-9a-f]*[1-9a-f]*) break ;; esac
                sleep 0.01
            done
            sleep 0.03
            kill -"$sig" "$pid"
            wait "$pid"
            rc=$?
            set -e
            [ "$rc" -eq $((128 + num)) ] || e2e_fail "$cmd, SIG$sig: exit code $rc, not $((128 + num)): $(cat "$E2E_WORK/err.txt")"
            # Only that line: no sanitizer found anything on the way out either.
            [ "$(cat "$E2E_WORK/err.txt")" = "iicadj: ended by SIG$sig" ] || e2e_fail "$cmd, SIG$sig: standard error: $(cat "$E2E_WORK/err.txt")"
            expect_let_go "$cmd, SIG$sig"
        done
    done
fi

# The screens: started on the stand-in, ended by QUIT, by signals and by a crash
# while WRITE 2421 clocks its bytes out (the monitor is absent: nothing answers).
start_on_standin() {
    e2e_new_server
    rm -f "$E2E_WORK/exit.code"
    : >"$port"
    e2e_demo_dir
    E2E_ENV="TERM=xterm-256color LD_PRELOAD=$(printf '%q' "$standin") IICADJ_PPDEV_STANDIN=$(printf '%q' "$port") ASAN_OPTIONS=$asan" \
        e2e_start "${bus[@]}" --no-journal
    e2e_wait_for " DIST. ADJ "
}
# On the long bus unit the bytes take a while, and longer with other programs
# clocking a bus on the same processors (the cases run side by side): 30 s.
in_write_2421() {
    e2e_open_eeprom 1
    e2e_keys Enter
    e2e_wait_for "000  :" 30
    sleep 0.3
}

if e2e_case quit; then
    start_on_standin
    code=$(e2e_quit)
    [ "$code" = 1 ] || e2e_fail "exit code $code after QUIT, not 1"
    expect_let_go "QUIT"
fi

for sig in TERM HUP INT; do
    e2e_case "sig${sig,,}" || continue
    start_on_standin
    in_write_2421
    kill -"$sig" "$(e2e_program_pid)"
    code=$(e2e_wait_exit)
    [ "$code" -eq $((128 + $(kill -l "$sig"))) ] || e2e_fail "WRITE 2421, SIG$sig: exit code $code"
    [ "$(cat "$E2E_WORK/stderr.txt")" = "iicadj: ended by SIG$sig" ] || e2e_fail "WRITE 2421, SIG$sig: standard error: $(cat "$E2E_WORK/stderr.txt")"
    expect_let_go "WRITE 2421, SIG$sig"
done

# A crash: the process ends as the signal ends it (a sanitizer build reports it
# first), but the port is let go before.
if e2e_case sigsegv; then
    start_on_standin
    in_write_2421
    kill -SEGV "$(e2e_program_pid)"
    code=$(e2e_wait_exit)
    [ "$code" -ne 0 ] || e2e_fail "exit code 0 after SIGSEGV"
    expect_let_go "WRITE 2421, SIGSEGV"
fi
echo "PASS: port let go${E2E_CASE:+ ($E2E_CASE)}"
