#!/usr/bin/env bash
# The commands that need no terminal, run as a line script runs them: model files to
# JSON and back, the EDID block out to edid-decode and in again, and their exit codes.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"
e2e_demo_dir
cd "$E2E_WORK"

# expect CODE ARGS...: runs the program, output in out.txt and err.txt.
expect() {
    local want=$1
    shift
    set +e
    "$E2E_BIN" "$@" </dev/null >out.txt 2>err.txt
    local rc=$?
    set -e
    [ "$rc" -eq "$want" ] || e2e_fail "'$*' gave exit code $rc, not $want: $(cat err.txt)"
}

expect 0 model show DEMO.SFD
grep -q "^EDID block" out.txt && grep -q "Check byte 0xB2: right" out.txt || e2e_fail "model show: $(head out.txt)"
wide=$(awk 'length($0) > 80' out.txt)
[ -z "$wide" ] || e2e_fail "model show is wider than 80 columns: $wide"

# Export and import give back every byte.
expect 0 model export DEMO.SFD
cp out.txt demo.json
expect 0 model import demo.json COPY.SFD
cmp DEMO.SFD COPY.SFD || e2e_fail "model import did not give back the exported file"
# A refused import names the member and leaves the model file as it was.
sed 's/"Work": 1/"Work": "yes"/' demo.json > bad.json
expect 2 model import bad.json COPY.SFD
grep -q "MData\[0\].Work: must be a whole number" err.txt || e2e_fail "the refusal did not name the member: $(cat err.txt)"
cmp DEMO.SFD COPY.SFD || e2e_fail "a refused import changed the model file"

# Through a pipe: - is standard input or output, /dev/stdin a pipe as well; an
# export may also name its file. A JSON over 1 MiB is refused, the target untouched.
"$E2E_BIN" model export DEMO.SFD - | sed 's/"Work": 0/"Work": 1/' | "$E2E_BIN" model import - PIPED.SFD ||
    e2e_fail "model export - | model import - failed"
"$E2E_BIN" model export PIPED.SFD piped.json || e2e_fail "model export into a file failed"
[ "$(grep -c '"Work": 1' piped.json)" -eq 30 ] || e2e_fail "the filtered JSON did not come through the pipe"
sed 's/"Work": 1/"Work": 0/' piped.json | "$E2E_BIN" model import /dev/stdin PIPED.SFD ||
    e2e_fail "model import /dev/stdin from a pipe failed"
[ "$("$E2E_BIN" model export PIPED.SFD | grep -c '"Work": 0')" -eq 30 ] || e2e_fail "/dev/stdin: not what came through"
"$E2E_BIN" edid export DEMO.SFD - | "$E2E_BIN" edid import - PIPED.SFD || e2e_fail "edid export - | edid import - failed"
cp PIPED.SFD piped.before
head -c 1100000 /dev/zero | "$E2E_BIN" model import - PIPED.SFD 2>err.txt && e2e_fail "a JSON over 1 MiB was taken"
grep -q "standard input is too large (more than 1048576 bytes)" err.txt || e2e_fail "over 1 MiB: $(cat err.txt)"
cmp PIPED.SFD piped.before || e2e_fail "a refused import from a pipe changed the model file"
expect 2 model import piped.json -
grep -q "is standard input or output, not a model file" err.txt || e2e_fail "import into -: $(cat err.txt)"

# What a killed import left in a directory goes with the next command that writes
# there, unless a running one still holds it; other dot-files stay.
mkdir -p killed
printf stale > killed/.PIPED.SFD.ab12CD
printf stale > killed/.OTHER.SFD.Q1w2E3
printf keep > killed/.held.SFD.x9y8z7
printf keep > killed/.notes.abc123
exec 9<killed/.held.SFD.x9y8z7
flock 9
expect 0 model import piped.json killed/NEW.SFD
exec 9<&-
[ "$(ls -A killed | sort | tr '\n' ' ')" = ".held.SFD.x9y8z7 .notes.abc123 NEW.SFD " ] ||
    e2e_fail "the stale temporaries were not removed (or too many were): $(ls -A killed)"

# The EDID block goes out as 128 bytes that edid-decode accepts ...
"$E2E_BIN" edid export DEMO.SFD > edid.bin || e2e_fail "edid export failed"
[ "$(stat -c %s edid.bin)" -eq 128 ] || e2e_fail "edid export wrote $(stat -c %s edid.bin) bytes"
if command -v edid-decode >/dev/null; then
    edid-decode --check edid.bin > decode.txt 2>&1 || e2e_fail "edid-decode --check: $(tail -5 decode.txt)"
fi
# ... and comes in again only with its header and a right check byte.
printf '\x00' | dd of=edid.bin bs=1 seek=127 conv=notrunc status=none
expect 2 edid import edid.bin COPY.SFD
grep -q "check byte 0x00 is wrong (0xB2 makes the sum 0)" err.txt || e2e_fail "wrong check byte: $(cat err.txt)"
cmp DEMO.SFD COPY.SFD || e2e_fail "a refused EDID import changed the model file"
expect 0 edid import --fix-checksum edid.bin COPY.SFD
cmp DEMO.SFD COPY.SFD || e2e_fail "the fixed EDID block is not the one exported"
expect 0 ddc export DEMO.SFD
cmp out.txt <("$E2E_BIN" edid export DEMO.SFD) || e2e_fail "the 24C21 image is not the EDID block"
head -c 100 edid.bin > short.bin
expect 2 ddc import short.bin COPY.SFD
printf '\x01' | dd of=edid.bin bs=1 seek=0 conv=notrunc status=none
expect 2 edid import --fix-checksum edid.bin COPY.SFD
grep -q "no EDID header" err.txt || e2e_fail "bad header: $(cat err.txt)"

# Files that cannot be used, and bad usage.
expect 2 model show NOSUCH.SFD
head -c 1000 DEMO.SFD > SHORT.SFD
expect 2 model export SHORT.SFD
grep -q "1000 bytes, not 1253" err.txt || e2e_fail "short model file: $(cat err.txt)"
expect 2 model show .
expect 2 model show
expect 2 model frobnicate DEMO.SFD
expect 2 edid import edid.bin
expect 2 model show --sim DEMO.SFD
expect 0 model import --help
grep -q "^Usage: iicadj model import FILE.json FILE.SFD" out.txt || e2e_fail "model import --help: $(cat out.txt)"
# Help or version that cannot be written out is no success either.
for a in --help --version "model import --help"; do
    # shellcheck disable=SC2086
    if "$E2E_BIN" $a </dev/null >/dev/full 2>err.txt; then e2e_fail "'$a' into a full disk ended with exit code 0"; fi
    grep -q "standard output: No space left on device" err.txt || e2e_fail "'$a' into a full disk: $(cat err.txt)"
done
# Station steps on the simulated monitor: exit 0 only when the monitor took it all.
expect 0 vcp 0x10 50 --sim
grep -q "set value 0x10 = 0x32: acknowledged" out.txt || e2e_fail "vcp: $(cat out.txt)"
expect 1 vcp 0x10 50 --sim --sim-fault nack:3
grep -q "not acknowledged: the monitor refused byte 3 (0x03)" out.txt || e2e_fail "vcp with a byte not acknowledged: $(cat out.txt)"
expect 1 vcp 0x10 50 --sim --sim-fault stuck-sda
grep -qx "iicadj: bus fault: SDA held low" err.txt || e2e_fail "vcp on a bus with SDA held low: $(cat err.txt)"
expect 2 vcp 0x10 256 --sim
expect 2 vcp 0x10 50 --port /dev/iicadj-no-such-port
grep -q "iicadj-no-such-port" err.txt || e2e_fail "the port's problem was not said: $(cat err.txt)"
expect 0 edid write DEMO.SFD --sim --trace trace.txt
grep -q "EDID Write OK !!" out.txt || e2e_fail "edid write: $(cat out.txt)"
[ "$(grep -c 'S  6E+ 50+ 94+ 03+ E8+ AE+' trace.txt)" -eq 8 ] || e2e_fail "edid write did not send eight block writes: $(head trace.txt)"
# Read data that comes late reads as FF: every byte that is not FF is an error byte.
expect 1 edid write DEMO.SFD --sim --sim-fault slow
grep -q "^Error bytes = 121$" out.txt || e2e_fail "edid write with late data: $(head -3 out.txt)"
# The model file the command is given is model data wherever it is and whatever its
# name: no recording and no state file goes over it.
mkdir elsewhere
cp DEMO.SFD elsewhere/M.BIN
for o in --trace --vcd --sim-state; do
    expect 2 edid write elsewhere/M.BIN --sim "$o" ./elsewhere/M.BIN
    grep -q "that is the model file" err.txt || e2e_fail "edid write $o over its model file: $(cat err.txt)"
    cmp DEMO.SFD elsewhere/M.BIN || e2e_fail "edid write $o over its model file changed it"
done
expect 1 edid write DEMO.SFD --sim --sim-fault absent --wait 0
grep -q "the monitor does not answer" err.txt || e2e_fail "edid write with no monitor: $(cat err.txt)"
echo "PASS: commands"
