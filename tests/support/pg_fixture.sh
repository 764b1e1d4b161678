#!/usr/bin/env bash
# The PostgreSQL server that ctest starts for the tests that need one, and stops
# after them (the fixture "pg"):
#   pg_fixture.sh setup BUILD_DIR     start a private server; write its URI to BUILD_DIR/pg/uri
#   pg_fixture.sh cleanup BUILD_DIR   stop it
# With IICADJ_TEST_PG set the tests use that server and nothing is started. On a
# machine without the PostgreSQL server the URI file says so and the tests skip.
# A watcher stops the server also when ctest itself is interrupted and the cleanup
# never runs.
set -euo pipefail
what=${1:?setup or cleanup}
build=$(cd "${2:?build directory}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
state=$build/pg
uri_file=$state/uri

# Run as root, the server runs as the postgres user, who must be able to reach the
# build tree (a build below /root or in a private temporary directory is out of its
# reach).
postgres_reaches() { [ "$(id -u)" != 0 ] || runuser -u postgres -- test -x "$1" 2>/dev/null; }

# The server's directory: in the build tree, unless its socket's path would pass
# the 107 bytes a socket address holds or the server's user cannot reach the tree;
# then a directory of this build's own in /tmp.
server_dir() {
    local d=$state/server
    if [ $(( ${#d} + 30 )) -gt 100 ] || ! postgres_reaches "$state"; then
        d=/tmp/iicadj-pg-$(printf '%s' "$build" | sha256sum | cut -c1-16)
    fi
    printf '%s\n' "$d"
}

running_pid() {  # the postmaster of this directory, if it runs
    local pid
    pid=$(head -n 1 "$1/data/postmaster.pid" 2>/dev/null) || return 1
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && printf '%s\n' "$pid"
}

case $what in
setup)
    mkdir -p "$state"
    rm -f "$uri_file"
    if [ -n "${IICADJ_TEST_PG:-}" ]; then
        echo "the tests use the server IICADJ_TEST_PG names"
        exit 0
    fi
    if ! ls /usr/lib/postgresql/*/bin/pg_ctl >/dev/null 2>&1; then
        echo "skip: no PostgreSQL server installed (Debian package postgresql)" >"$uri_file"
        cat "$uri_file"
        exit 0
    fi
    dir=$(server_dir)
    # A server left by an interrupted run is stopped first.
    if running_pid "$dir" >/dev/null; then "$here/pg_server.sh" "$dir" stop || true; fi
    uri=$("$here/pg_server.sh" "$dir" init)
    pid=$(running_pid "$dir")
    printf '%s\n' "$uri" >"$uri_file"
    echo "server: $uri"
    # ctest runs this script; when ctest is gone, so is the server this run started
    # (and not one a later run started in the same directory).
    ctest_pid=$PPID
    setsid -f bash -c '
        while kill -0 "$1" 2>/dev/null; do sleep 1; done
        [ "$(head -n 1 "$2/data/postmaster.pid" 2>/dev/null)" = "$3" ] && "$4" "$2" stop
        exit 0' watcher "$ctest_pid" "$dir" "$pid" "$here/pg_server.sh" </dev/null >/dev/null 2>&1
    ;;
cleanup)
    [ -n "${IICADJ_TEST_PG:-}" ] && exit 0
    dir=$(server_dir)
    if running_pid "$dir" >/dev/null; then "$here/pg_server.sh" "$dir" stop; fi
    rm -f "$uri_file"
    ;;
*) echo "pg_fixture.sh: setup|cleanup BUILD_DIR" >&2; exit 2 ;;
esac
