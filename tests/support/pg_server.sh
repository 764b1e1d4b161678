#!/usr/bin/env bash
# A PostgreSQL server of the tests' own, on a private socket directory (no TCP port):
#   pg_server.sh DIR init     make the cluster in DIR and start it; prints the URI
#   pg_server.sh DIR start    start it again
#   pg_server.sh DIR stop     stop it (fast: open sessions are ended)
# Run as root, the server runs as the postgres user, as PostgreSQL insists.
set -euo pipefail
cd /
dir=$1
what=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/pg_ctl" ] || { echo "pg_server.sh: no PostgreSQL server installed" >&2; exit 1; }
as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
port=54329
case $what in
init)
    rm -rf "$dir"
    mkdir -p "$dir/data" "$dir/socket"
    [ "$(id -u)" = 0 ] && chown -R postgres: "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U postgres -A trust >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir/socket'
port = $port
fsync = off
CONF
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w start >/dev/null
    echo "postgresql:///postgres?host=$dir/socket&port=$port&user=postgres"
    ;;
start) as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w start >/dev/null ;;
stop) as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null ;;
*) echo "pg_server.sh: DIR init|start|stop" >&2; exit 2 ;;
esac
