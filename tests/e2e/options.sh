#!/usr/bin/env bash
# The command line: --help and --version, bad options and values (one line and a hint
# to --help on standard error, exit code 2), the port's problem said at the end, and the simulated
# monitor's state file written back when the program ends.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"
cd "$E2E_WORK"

# run ARGS...: exit code in $rc, output in out.txt and err.txt (standard output is not a
# terminal, so a run that gets past the command line ends at the display check).
run() {
    set +e
    "$E2E_BIN" "$@" </dev/null >out.txt 2>err.txt
    rc=$?
    set -e
}

run --version
[ "$rc" -eq 0 ] && [ "$(cat out.txt)" = "iicadj 1.0.0" ] || e2e_fail "--version: $rc $(cat out.txt)"
run -V
[ "$rc" -eq 0 ] && [ "$(cat out.txt)" = "iicadj 1.0.0" ] || e2e_fail "-V: $rc $(cat out.txt)"
for h in --help -h --he; do
    run $h
    [ "$rc" -eq 0 ] && grep -q -- "--sim-fault KIND" out.txt && [ ! -s err.txt ] || e2e_fail "$h: $rc"
    wide=$(awk 'length($0) > 79' out.txt)
    [ -z "$wide" ] || e2e_fail "$h: usage lines wider than 79 columns: $wide"
done

bad=(
    "--bogus"
    "--port"
    "--bus-unit-ns 0"
    "--bus-unit-ns 12x"
    "--bus-unit-ns=-5"
    "--bus-unit-ns 100001"
    "--sim --sim-fault bogus"
    "--sim --sim-fault nack:x"
    "--sim-fault absent"
    "--sim-state s.json"
    "--sim --port /dev/parport0"
    "--i2c"
    "--i2c /dev/i2c-0 --port /dev/parport0"
    "--i2c /dev/i2c-0 --sim"
    "--i2c /dev/i2c-0 --vcd v.vcd"
    "--sim=1"
    "extra"
    "--si"
    "-x"
    "--sim -- --port"
    "--fix-checksum"
)
for args in "${bad[@]}"; do
    # shellcheck disable=SC2086
    run $args
    [ "$rc" -eq 2 ] || e2e_fail "'$args' gave exit code $rc, not 2"
    [ "$(wc -l <err.txt)" -eq 2 ] && grep -q "^iicadj: " err.txt &&
        [ "$(tail -n 1 err.txt)" = "Try 'iicadj --help' for more information." ] ||
        e2e_fail "'$args' did not say one line and the hint: $(cat err.txt)"
    [ ! -s out.txt ] || e2e_fail "'$args' wrote to standard output"
done

good=("--sim" "--sim --sim-fault absent --sim-fault nack:2 --sim-fault=slow" "--sim --bus-unit-ns=250"
      "--sim --bus-u 250" "--sim --"
      "--sim --trace t.txt --vcd v.vcd")
for args in "${good[@]}"; do
    # shellcheck disable=SC2086
    run $args
    [ "$rc" -eq 1 ] || e2e_fail "'$args' gave exit code $rc, not 1 (the display check)"
    grep -q "Video must be in 80 column text mode." out.txt || e2e_fail "'$args': no video message"
done

# Without a screen the program ends at its display check and opens no port.
run --port /dev/iicadj-no-such-port
[ "$rc" -eq 1 ] || e2e_fail "a missing port gave exit code $rc"
if grep -q "iicadj-no-such-port" err.txt; then e2e_fail "the port was opened without a screen"; fi

# A state file that cannot be read stops the program before anything runs, and is
# left as it was.
echo "not a state" > broken.json
run --sim --sim-state broken.json
[ "$rc" -eq 2 ] || e2e_fail "a broken state file gave exit code $rc, not 2"
grep -q "broken.json" err.txt || e2e_fail "the broken state file was not named"
[ "$(cat broken.json)" = "not a state" ] || e2e_fail "the broken state file was changed"

# The state file is written when the program ends, here by SIGTERM.
e2e_start_at_main_menu --sim --sim-state state.json
e2e_wait_for "IIC ADJUSTMENT"
pid=$(e2e_program_pid)
kill -TERM "$pid"
code=$(e2e_wait_exit)
[ "$code" -eq 143 ] || e2e_fail "exit code $code after SIGTERM"
[ -s state.json ] || e2e_fail "the state file was not written"
# ... and read back at the next start.
run --sim --sim-state state.json
[ "$rc" -eq 1 ] || e2e_fail "the written state file was not accepted (exit code $rc): $(cat err.txt)"

# A port that cannot be opened at start: port_note.sh.
echo "PASS: options"
