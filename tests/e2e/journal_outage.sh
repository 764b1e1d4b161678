#!/usr/bin/env bash
# The line's server stops in the middle of a session: the events are kept in the
# station's file, and " Journal server unreachable! Events kept locally " shows in
# the wait after the store that found the server gone, without another key.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

if ! ls /usr/lib/postgresql/*/bin/pg_ctl >/dev/null 2>&1; then
    echo "SKIP: journal_outage (no PostgreSQL server installed)"
    exit 0
fi
# A directory the server's own user may reach (run as root, it runs as postgres).
pg=$(mktemp -d /tmp/iicadj-e2e-pg-XXXXXX)
chmod 755 "$pg"
stop_pg() { bash "$here/../support/pg_server.sh" "$pg/c" stop >/dev/null 2>&1 || true; }
trap 'stop_pg; rm -rf "$pg"; e2e_cleanup' EXIT
uri=$(bash "$here/../support/pg_server.sh" "$pg/c" init) || e2e_fail "the test's server did not start"

e2e_demo_dir
e2e_start --sim --journal "$uri" --station e2e-outage
e2e_wait_for " DIST. ADJ "
# FOS. ADJ, mode 1, H-POSI one step, stored with Enter.
store() {
    e2e_open_fos_adj
    e2e_keys Right
    sleep 0.2
    e2e_keys Enter
    e2e_wait_gone "<< FOS  ADJUSTMENT >>"
    e2e_keys Escape
    e2e_wait_for " DIST. ADJ "
}
store
store
pending() { sqlite3 "$E2E_WORK/iicadj.journal.sqlite" "SELECT count(*) FROM pending"; }
for _ in $(seq 50); do [ "$(pending)" = 0 ] && break; sleep 0.1; done
[ "$(pending)" = 0 ] || e2e_fail "the server did not get the first stores"

stop_pg
e2e_open_fos_adj
e2e_keys Right
sleep 0.2
e2e_keys Enter
# No key now: the note comes into the wait in progress.
seen=""
for _ in $(seq 40); do
    if e2e_screen | grep -qF "Journal server unreachable! Events kept locally"; then seen=1; break; fi
    sleep 0.1
done
[ -n "$seen" ] || e2e_fail "the note never showed"
[ "$(pending)" -ge 1 ] || e2e_fail "the store after the outage is not kept for the server"
echo "PASS: journal_outage"
