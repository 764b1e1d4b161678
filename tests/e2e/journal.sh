#!/usr/bin/env bash
# The station journal from end to end: a store on FOS. ADJ reaches the journal file
# while the program waits; kill -9 then leaves a file that opens and holds every event
# written before; the listing in its three forms and with its filters; a journal that
# cannot be written shows its note once and the alignment goes on.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_demo_dir
cd "$E2E_WORK"
# The start names the model record as it was loaded; the store names it as stored.
demo_sha=$(sha256sum DEMO.SFD | cut -c1-64)
e2e_start --sim --station e2e-st4
e2e_wait_for " DIST. ADJ "
e2e_open_fos_adj
e2e_keys Right Enter
e2e_wait_gone "<< FOS  ADJUSTMENT >>"

# Written while the program waits at its menu: the listing finds the store.
for _ in $(seq 50); do
    "$E2E_BIN" journal --event store 2>/dev/null | grep -q "FOS ADJUSTMENT" && break
    sleep 0.1
done
"$E2E_BIN" journal --event store | grep -q "FOS ADJUSTMENT" || e2e_fail "the store is not in the journal"

kill -9 "$(e2e_program_pid)"
sleep 0.2
table=$("$E2E_BIN" journal) || e2e_fail "the journal does not open after kill -9"
lines=$(printf '%s\n' "$table" | wc -l)
[ "$lines" -eq 3 ] || e2e_fail "after kill -9 the table has $lines lines, not a header and 2 events: $table"
# The table fits the station's 80 columns; --wide has every column as stored.
printf '%s\n' "$table" | head -1 | grep -q "^TIME (UTC)  *STATION  *MODEL  *EVENT  *SUBJECT  *OUTCOME$" ||
    e2e_fail "the table's header: $table"
printf '%s\n' "$table" | sed -n 3p | grep -q '^20[0-9-]* [0-9:]*  e2e-st4  DEMO   store  *FOS ADJUSTMENT  stored$' ||
    e2e_fail "the table's store: $table"
[ -z "$(printf '%s\n' "$table" | awk 'length($0) > 80')" ] || e2e_fail "the table is wider than 80 columns: $table"
table=$("$E2E_BIN" journal --wide)
printf '%s\n' "$table" | head -1 | grep -q "^TIME  *STATION  *MODEL  *SHA-256  *EVENT  *SUBJECT  *OUTCOME  *DETAIL$" ||
    e2e_fail "the table's header: $table"
printf '%s\n' "$table" | sed -n 2p | grep -q "e2e-st4  *DEMO.SFD  *${demo_sha:0:12}  *session-start  *iicadj 1.0.0" ||
    e2e_fail "the table's first event: $table"
printf '%s\n' "$table" | sed -n 3p | grep -q 'store  *FOS ADJUSTMENT  *stored  *{"mode":1,"values":\[{"item":"H-POSI"' ||
    e2e_fail "the table's store: $table"

# CSV: a header and one quoted line per event; JSON: one object per line.
csv=$("$E2E_BIN" journal --csv)
[ "$(printf '%s\n' "$csv" | head -1 | tr -d '\r')" = "id,event_id,session,time,station,model_file,work_name,model_sha256,backend,event,subject,outcome,detail,unit,operator,release_name,release_version,release_sha256,hash" ] ||
    e2e_fail "the CSV header: $csv"
printf '%s\n' "$csv" | sed -n 3p | grep -q ",DEMO.SFD,DEMO.DAT,$(sha256sum DEMO.SFD | cut -c1-64),simulated,store,FOS ADJUSTMENT,stored,\"{\"\"mode\"\":1," ||
    e2e_fail "the CSV store line: $csv"
json=$("$E2E_BIN" journal --json --event store --model demo)
[ "$(printf '%s\n' "$json" | wc -l)" -eq 1 ] || e2e_fail "the JSON lines: $json"
case $json in
    '{"id":2,"event_id":"'*'"station":"e2e-st4","model_file":"DEMO.SFD","work_name":"DEMO.DAT","model_sha256":"'*'","backend":"simulated","event":"store","subject":"FOS ADJUSTMENT","outcome":"stored","detail":{"mode":1,"values":[{"item":"H-POSI",'*'}],"model_file":"saved"},"unit":"","operator":"","release_name":"","release_version":"","release_sha256":"","hash":"'*'"}') ;;
    *) e2e_fail "the JSON store: $json" ;;
esac
[ "$("$E2E_BIN" journal --since 2099-01-01 | wc -l)" -eq 1 ] || e2e_fail "--since in the future is not just the header"
[ "$("$E2E_BIN" journal --model K17 --csv | wc -l)" -eq 1 ] || e2e_fail "--model of another model is not just the header"
set +e
"$E2E_BIN" journal --since yesterday >out.txt 2>err.txt
rc=$?
set -e
[ "$rc" -eq 2 ] && grep -q "since needs a UTC time" err.txt || e2e_fail "a bad --since: exit code $rc, $(cat err.txt)"
set +e
"$E2E_BIN" journal --journal missing.sqlite >out.txt 2>err.txt
rc=$?
set -e
[ "$rc" -eq 2 ] && grep -q "missing.sqlite: no such file" err.txt && [ ! -e missing.sqlite ] ||
    e2e_fail "a missing journal: exit code $rc, $(cat err.txt)"

# A journal that cannot be written: the note once, the alignment as ever, and at the
# end the reason with every event on standard error.
e2e_new_server
rm -f exit.code stderr.txt
before=$(od -An -tu1 -j1223 -N1 DEMO.SFD | tr -d ' ')
# A target that is no journal, no file that can be made and no server is refused
# before anything starts.
set +e
"$E2E_BIN" vcp 0x10 1 --sim --journal no-such-dir/j.sqlite >out.txt 2>err.txt
rc=$?
set -e
[ "$rc" -eq 2 ] && grep -q "^iicadj: --journal no-such-dir/j.sqlite: neither a journal file, nor a file that can be made (no directory no-such-dir), nor a server's connection string" err.txt ||
    e2e_fail "a journal in a missing directory: exit code $rc, $(cat err.txt)"
# A journal file that breaks in use: SQLite's header over garbage.
{ printf 'SQLite format 3\0'; head -c 4080 /dev/zero | tr '\0' x; } >broken.sqlite
e2e_start --sim --journal broken.sqlite
e2e_wait_for "Journal can't be written! Events kept in memory"
e2e_wait_gone "Journal can't be written!"
e2e_open_fos_adj
e2e_keys Right Enter
e2e_wait_gone "<< FOS  ADJUSTMENT >>"
sleep 0.5
e2e_screen | grep -q "Journal can't be written" && e2e_fail "the note came a second time"
[ "$(e2e_quit)" -eq 4 ] || e2e_fail "QUIT with a journal that cannot be written"
grep -q "^iicadj: journal broken.sqlite: file is not a database$" stderr.txt ||
    e2e_fail "no reason on standard error: $(cat stderr.txt)"
grep -q "^iicadj: 3 events could not be recorded:" stderr.txt || e2e_fail "no count: $(cat stderr.txt)"
grep -q '"event":"store","subject":"FOS ADJUSTMENT","outcome":"stored"' stderr.txt ||
    e2e_fail "the store is not on standard error: $(cat stderr.txt)"
[ "$(od -An -tu1 -j1223 -N1 DEMO.SFD | tr -d ' ')" = $((before + 1)) ] || e2e_fail "the store did not reach the model file"
# A journal this user may not make or write: the cause and the way out.
mkdir -p closed && chmod 755 . && chmod 555 closed && cp DEMO.SFD closed/
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups); else as_user=(); fi
# The frame is sent all the same; the events lost make it exit 4.
rc=0
(cd closed && "${as_user[@]}" "$E2E_BIN" vcp 0x10 1 --sim >/dev/null 2>../err.txt) || rc=$?
[ "$rc" -eq 4 ] || e2e_fail "vcp with a journal that cannot be made: exit code $rc: $(cat err.txt)"
grep -qx "iicadj: journal iicadj.journal.sqlite: cannot be opened: permission denied (the directory . cannot be written); --journal FILE names another journal, --no-journal keeps none" err.txt ||
    e2e_fail "a directory the user may not write: $(head -1 err.txt)"
chmod 755 closed && (cd closed && "$E2E_BIN" vcp 0x10 1 --sim >/dev/null 2>&1) && chmod 644 closed/iicadj.journal.sqlite
rc=0
(cd closed && "${as_user[@]}" "$E2E_BIN" vcp 0x10 1 --sim >/dev/null 2>../err.txt) || rc=$?
[ "$rc" -eq 4 ] || e2e_fail "vcp with a journal file it may not write: exit code $rc: $(cat err.txt)"
grep -qx "iicadj: journal iicadj.journal.sqlite: cannot be written: permission denied; --journal FILE names another journal, --no-journal keeps none" err.txt ||
    e2e_fail "a journal file the user may not write: $(head -1 err.txt)"

# A password given in a server URI is not left for every user of the machine to read
# in the process list: the program's command line shows it as stars.
e2e_new_server
rm -f exit.code stderr.txt
e2e_start --sim --journal 'postgresql://line:s3cret@127.0.0.1:1/j' --journal='postgres://qa:hunter22@127.0.0.1:1/j?password=pw2'
e2e_wait_for " DIST. ADJ "
cmdline=$(tr '\0' ' ' < "/proc/$(e2e_program_pid)/cmdline")
case $cmdline in
    *s3cret* | *hunter22* | *pw2*) e2e_fail "the password is in the process list: $cmdline" ;;
esac
case $cmdline in
    *"--journal postgresql://line:******@127.0.0.1:1/j --journal=postgres://qa:********@127.0.0.1:1/j?password=*** "*) ;;
    *) e2e_fail "the command line is not the one given with the passwords hidden: $cmdline" ;;
esac
[ "$(e2e_quit)" -eq 1 ] || e2e_fail "QUIT with an unreachable server"
echo "PASS: journal"
