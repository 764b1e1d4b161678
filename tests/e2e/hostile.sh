#!/usr/bin/env bash
# Hostile and careless input through the real program: files in the way of the ones
# it reads and writes, paths it cannot use, recordings aimed at model data, files the
# user may not write, stale temporary files of a killed save, a disk that fills up.
# Each gets its message, or exit code 2 with a reason, and every file is byte for
# byte as it was.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"
[ -f "$E2E_BUILD/demo/DEMO.SFD" ] || e2e_fail "no demo model in $E2E_BUILD/demo"
cd "$E2E_WORK"

# Every entry (hidden ones too) with its type and mode, and the bytes of every regular
# file; the test's own files left out.
# (The station journal is left out: every session adds its events to it.)
snapshot() {
    find . -mindepth 1 -not -name stderr.txt -not -name exit.code -not -name err.txt -not -name out.txt \
        -not -name 'iicadj.journal.sqlite*' -printf '%p %y %m\n' | sort
    find . -type f -not -name stderr.txt -not -name exit.code -not -name err.txt -not -name out.txt \
        -not -name 'iicadj.journal.sqlite*' -exec md5sum {} + | sort
}

# A fresh tmux server for the next case.
restart() {
    e2e_new_server
    rm -f exit.code stderr.txt
}

# ---- refused before anything runs: exit 2 and the reason, no terminal needed

e2e_demo_dir
mkdir adir closed
chmod 700 closed
mkfifo pipe.json
ln DEMO.SFD other.bin
ln -s loop loop
head -c 2000000 /dev/zero | tr '\0' ' ' > big.json
long=$(printf 'x%.0s' $(seq 300))

refused=(
    "--sim --trace DEMO.SFD|model data"
    "--sim --trace demo.sfd|model data"
    "--sim --vcd MNT.WRK|model data"
    "--sim --trace NEW.SFD|model data"
    "--sim --trace other.bin|model data"
    "--sim --trace t.txt --vcd ./t.txt|name the same file"
    "--sim --sim-state s.json --vcd s.json|that is the state file"
    "--sim --sim-state DEMO.SFD|model data"
    "--sim --trace nodir/t.txt|nodir: No such file or directory"
    "--sim --vcd adir|adir is a directory"
    "--sim --sim-state nodir/s.json|nodir: No such file or directory"
    "--sim --sim-state adir|adir is a directory"
    "--sim --sim-state $long|File name too long"
    "--sim --sim-state loop|its symbolic links go round in a loop"
    "--sim --sim-state big.json|--sim-state: big.json is too large"
    "--sim --sim-state pipe.json|not a regular file"
)
before=$(snapshot)
for c in "${refused[@]}"; do
    args=${c%%|*} says=${c#*|}
    set +e
    # shellcheck disable=SC2086
    timeout 10 "$E2E_BIN" $args </dev/null >out.txt 2>err.txt
    rc=$?
    set -e
    [ "$rc" -eq 2 ] || e2e_fail "'${args:0:60}' gave exit code $rc, not 2: $(cat err.txt)"
    grep -qF -- "$says" err.txt || e2e_fail "'${args:0:60}' did not say '$says': $(cat err.txt)"
    [ "$(snapshot)" = "$before" ] || e2e_fail "'${args:0:60}' changed a file"
done

# A directory the user cannot enter, as an ordinary user.
chmod 755 "$E2E_WORK"
set +e
setpriv --reuid=nobody --regid=nogroup --clear-groups "$E2E_BIN" --sim --sim-state closed/s.json \
    </dev/null >out.txt 2>err.txt
rc=$?
set -e
[ "$rc" -eq 2 ] && grep -q "closed/s.json.*Permission denied" err.txt ||
    e2e_fail "a directory that cannot be entered: exit code $rc: $(cat err.txt)"
rm -rf ./* .[!.]*

# ---- in the terminal

# A pipe as the work file, then as the model file it names: the program does not wait
# for a writer; it says it cannot open the file and goes on.
e2e_demo_dir
mv MNT.WRK MNT.TXT
mkfifo MNT.WRK
before=$(snapshot)
e2e_start --sim
e2e_wait_for "Can't Open Model File"
e2e_keys Enter
e2e_wait_for " DIST. ADJ "
[ "$(e2e_quit)" -eq 1 ] || e2e_fail "QUIT after a pipe as the work file"
[ "$(snapshot)" = "$before" ] || e2e_fail "a pipe as the work file: a file changed"

restart
rm MNT.WRK && mv MNT.TXT MNT.WRK
mv DEMO.SFD DEMO.BIN
mkfifo DEMO.SFD
before=$(snapshot)
e2e_start --sim
# (" Can't Open File " stands for only a second: the main bar with the work name read
# shows that the start went on past it.)
e2e_wait_for " DIST. ADJ "
e2e_screen | head -1 | grep -q "    DEMO.DAT  >>" || e2e_fail "the work name was not read: $(e2e_screen | head -1)"
[ "$(e2e_quit)" -eq 1 ] || e2e_fail "QUIT after a pipe as the model file"
[ "$(snapshot)" = "$before" ] || e2e_fail "a pipe as the model file: a file changed"
rm DEMO.SFD && mv DEMO.BIN DEMO.SFD

# A recording that cannot be written at all: refused before the screens start.
restart
before=$(snapshot)
e2e_start --sim --vcd /dev/full
[ "$(e2e_wait_exit)" -eq 2 ] || e2e_fail "--vcd /dev/full did not end with exit code 2"
grep -q "cannot write the VCD file /dev/full" stderr.txt || e2e_fail "--vcd /dev/full: $(cat stderr.txt)"
[ "$(snapshot)" = "$before" ] || e2e_fail "--vcd /dev/full changed a file"

# Stale temporary files of killed saves (the model's, the work file's, the state
# file's) go at start; other dot-files and the state file itself stay.
restart
mkdir st
echo stale > .DEMO.SFD.abc123
echo stale > .MNT.WRK.Zz9Yy8
echo stale > st/.state.json.AbC123
for f in .keep.abc123 .DEMO.SFD.orig .bashrc st/.other.json.AbC123; do echo keep > "$f"; done
e2e_start --sim --sim-state st/state.json
e2e_wait_for " DIST. ADJ "
for f in .DEMO.SFD.abc123 .MNT.WRK.Zz9Yy8 st/.state.json.AbC123; do
    [ ! -e "$f" ] || e2e_fail "the stale $f is still there"
done
for f in .keep.abc123 .DEMO.SFD.orig .bashrc st/.other.json.AbC123; do
    [ "$(cat "$f")" = keep ] || e2e_fail "$f was touched"
done
[ "$(e2e_quit)" -eq 1 ] || e2e_fail "QUIT with a state file"
[ -s st/state.json ] || e2e_fail "the state file was not written"
rm -rf st .keep.abc123 .DEMO.SFD.orig .bashrc

# Read-only model files, as an ordinary user in a directory that user may write:
# FOS. ADJ + Enter and MODEL SAVE over RO.SFD both say " Can't Save File " and leave
# the files (and the model in use) as they were.
restart
cp DEMO.SFD RO.SFD
chmod 444 DEMO.SFD RO.SFD
chmod 777 "$E2E_WORK"
before=$(snapshot)
E2E_PREFIX="setpriv --reuid=nobody --regid=nogroup --clear-groups " e2e_start --sim
e2e_wait_for " DIST. ADJ "
e2e_open_fos_adj
e2e_keys Right Enter
e2e_wait_for " Can't Save File "
e2e_wait_gone " Can't Save File "
e2e_keys Escape Right Right Right Enter
e2e_wait_for " MODEL SAVE "
e2e_keys Enter
e2e_wait_for "Please Input the New Model Name:"
e2e_keys r o Enter
e2e_wait_for "Overwrite the Old Model ?"
e2e_keys y
e2e_wait_for " Can't Save File "
e2e_wait_gone " Can't Save File "
e2e_screen | head -1 | grep -q "    DEMO.DAT  >>" || e2e_fail "the model in use changed: $(e2e_screen | head -1)"
e2e_keys Escape Left Left Left
# The station journal, made by root in the earlier cases, cannot take this user's
# events either: they are lost, which QUIT says with 4.
[ "$(e2e_quit)" -eq 4 ] || e2e_fail "QUIT as an ordinary user"
grep -q "^iicadj: journal iicadj.journal.sqlite: " stderr.txt || e2e_fail "the journal's reason: $(cat stderr.txt)"
[ "$(snapshot)" = "$before" ] || e2e_fail "a read-only model file changed"
chmod 644 DEMO.SFD && rm -f RO.SFD
chmod 755 "$E2E_WORK"

# The disk fills up during the session (here a file size limit): the trace stops, the
# screen says so once after the operation, and standard error names the file at the end.
restart
E2E_PREFIX="prlimit --fsize=3000 " e2e_start --sim --trace t.txt
e2e_wait_for " DIST. ADJ "
e2e_open_fos_adj
for _ in $(seq 10); do e2e_keys Right Left; done
e2e_keys Escape
e2e_wait_for " Can't Write Bus Recording "
e2e_keys Enter
e2e_wait_gone " Can't Write Bus Recording "
e2e_keys Escape
[ "$(e2e_quit)" -eq 4 ] || e2e_fail "QUIT after the trace stopped"
[ "$(stat -c %s t.txt)" -le 3000 ] || e2e_fail "the trace went past the limit"
grep -q "writing t.txt failed: File too large" stderr.txt || e2e_fail "standard error: $(cat stderr.txt)"
[ "$(grep -c "t.txt" stderr.txt)" -eq 1 ] || e2e_fail "said more than once: $(cat stderr.txt)"
echo "PASS: hostile"
