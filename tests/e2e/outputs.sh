#!/usr/bin/env bash
# Where the commands write: never over the file they read, however it is named (the
# same name, a path through "..", a symbolic link, a hard link), as cp refuses to copy
# a file onto itself; into a pipe, a terminal or /dev/null as it is; and a command that
# only reads a journal leaves its directory as it found it.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"
e2e_demo_dir
cd "$E2E_WORK"
mkdir sub
cp DEMO.SFD keep.SFD

# Each export and import onto the file it reads, by each name of that file: exit 2,
# the reason on standard error, the file byte for byte as it was.
ln -s DEMO.SFD link.SFD
ln DEMO.SFD hard.SFD
for command in "model export DEMO.SFD" "edid export DEMO.SFD" "ddc export DEMO.SFD" \
               "model import DEMO.SFD" "edid import DEMO.SFD" "ddc import DEMO.SFD"; do
    for output in DEMO.SFD ./sub/../DEMO.SFD link.SFD hard.SFD "$E2E_WORK/DEMO.SFD"; do
        # shellcheck disable=SC2086
        set +e; "$E2E_BIN" $command "$output" </dev/null >out.txt 2>err.txt; rc=$?; set -e
        [ "$rc" = 2 ] || e2e_fail "'$command $output' gave exit code $rc, not 2"
        grep -qxF "iicadj: 'DEMO.SFD' and '$output' are the same file" err.txt ||
            e2e_fail "'$command $output' said: $(cat err.txt)"
        cmp -s DEMO.SFD keep.SFD || e2e_fail "'$command $output' changed the model file"
        [ -L link.SFD ] || e2e_fail "'$command $output' replaced the symbolic link"
    done
done
# Standard input is the file it was opened on.
set +e; "$E2E_BIN" model import - hard.SFD <DEMO.SFD 2>err.txt; rc=$?; set -e
[ "$rc" = 2 ] && grep -qF "'standard input' and 'hard.SFD' are the same file" err.txt ||
    e2e_fail "model import - onto its own standard input: exit $rc, $(cat err.txt)"
cmp -s DEMO.SFD keep.SFD || e2e_fail "model import - onto its own standard input changed the model file"
# A copy is another file: it is written.
"$E2E_BIN" model export DEMO.SFD sub/DEMO.json && [ -s sub/DEMO.json ] || e2e_fail "an export to another file failed"

# Outputs that are not regular files are written as they are.
"$E2E_BIN" model export DEMO.SFD /dev/null || e2e_fail "model export into /dev/null failed"
"$E2E_BIN" edid export DEMO.SFD /dev/stdout | cmp -s - <("$E2E_BIN" edid export DEMO.SFD) ||
    e2e_fail "edid export into /dev/stdout (a pipe) gave other bytes"
[ "$("$E2E_BIN" model export DEMO.SFD /dev/fd/1 | wc -c)" -gt 1000 ] || e2e_fail "model export into /dev/fd/1 (a pipe)"
mkfifo sub/fifo
cat sub/fifo >fifo.out &
"$E2E_BIN" edid export DEMO.SFD sub/fifo || e2e_fail "edid export into a named pipe failed"
wait
[ "$(stat -c %s fifo.out)" = 128 ] && [ -p sub/fifo ] || e2e_fail "the named pipe did not get the 128 bytes as a pipe"

# The journal's readers: the listing, its check and the report leave no -wal or -shm
# files beside a journal that no program has open.
"$E2E_BIN" vcp 0x10 5 --sim >/dev/null || e2e_fail "vcp on the simulated monitor failed"
before=$(ls -A)
"$E2E_BIN" journal >/dev/null || e2e_fail "journal failed"
"$E2E_BIN" journal --verify >/dev/null || e2e_fail "journal --verify failed"
"$E2E_BIN" journal --journal "$E2E_WORK/iicadj.journal.sqlite" --json >/dev/null || e2e_fail "journal --json failed"
[ "$(ls -A)" = "$before" ] || e2e_fail "the journal's readers left files: $(ls -A)"
# The report: into a pipe by /dev/stdout (the head of the page, then the pipe closed),
# into /dev/null, never over the journal it reads or the journal's side files.
# The pipe may close before the page is all in it: then the report ends on SIGPIPE,
# as any program writing into a pipe does.
set +e; "$E2E_BIN" report -o /dev/stdout 2>err.txt | head -1 >head.txt; rc=${PIPESTATUS[0]}; set -e
[ "$rc" = 0 ] || [ "$rc" = 141 ] || e2e_fail "report -o /dev/stdout | head: exit code $rc, $(cat err.txt)"
[ "$(cat head.txt)" = "<!DOCTYPE html>" ] || e2e_fail "report -o /dev/stdout | head: '$(cat head.txt)'"
rm head.txt
"$E2E_BIN" report -o /dev/null >out.txt || e2e_fail "report -o /dev/null failed"
[ ! -s out.txt ] || e2e_fail "report -o /dev/null said what it wrote: $(cat out.txt)"
[ "$(ls -A)" = "$before" ] || e2e_fail "the report left files: $(ls -A)"
cp iicadj.journal.sqlite journal.keep
for output in iicadj.journal.sqlite ./sub/../iicadj.journal.sqlite iicadj.journal.sqlite-wal; do
    set +e; "$E2E_BIN" report -o "$output" 2>err.txt; rc=$?; set -e
    [ "$rc" = 2 ] || e2e_fail "report -o $output gave exit code $rc, not 2"
    grep -q "same file\|that is the journal's wal file" err.txt || e2e_fail "report -o $output said: $(cat err.txt)"
done
cmp -s iicadj.journal.sqlite journal.keep || e2e_fail "a refused report changed the journal"
# The listing's table fits 80 columns whatever its cells hold; --wide shows them whole.
long_station=$(printf 'S%.0s' $(seq 64))
"$E2E_BIN" vcp 0x10 5 --sim --sim-fault nack:3 --station "$long_station" >/dev/null && e2e_fail "vcp with nack:3 was acknowledged"
wide=$("$E2E_BIN" journal | awk 'length($0) > 80')
[ -z "$wide" ] || e2e_fail "the journal's table is wider than 80 columns: $wide"
"$E2E_BIN" journal | grep -q "  SSSSSSSS*~  .*  not ackn[a-z]*~$" || e2e_fail "the long cells are not cut: $("$E2E_BIN" journal)"
"$E2E_BIN" journal --wide | grep -q "  $long_station  .*  not acknowledged  " || e2e_fail "--wide did not show the cells whole"
echo "PASS: outputs"
