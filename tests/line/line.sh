#!/usr/bin/env bash
# A production line on this machine: a network namespace per station and one for
# each of the line's two PostgreSQL servers (a primary and its streaming standby),
# joined by a bridge in a namespace of their own. TLS with the line's own CA
# (verify-full), scram-sha-256, one role per station that may only add its own
# events and read the releases, a service file and a password file per station.
# The stations run the real program (iicadj vcp ... --journal service=line, one
# process a command, at an operator's pace), while the faults come on time: a
# partition of some stations (nftables: the link goes silent), delay and jitter on
# some links (vde_switch and wirefilter), and the primary going silent and stopped
# with its standby promoted, after the standby had lost its link to it (so the old
# primary took events the new one never got). Then every station starts once more,
# as a station does at its next command, and the figures are taken.
#
#   tests/line/line.sh --build DIR [--stations N] [--commands K] [--pace-ms MS]
#                      [--partition-share F] [--partition-at S] [--partition-s S]
#                      [--delay-share F] [--delay MS+JITTER] [--failover-at S]
#                      [--probe-keys N] [--keep DIR]
#
# Prints per station and in total: events written, on the server, lost, doubled,
# the longest wait of an event for the server, key-to-frame median and p99 of a
# probe station's screens against the same station with its file only, and the
# verdict of iicadj journal --verify; then the intake, the servers' CPU and the time
# of iicadj report over the line. Exits 1 on any loss, doubling, failed verify,
# station role that may do more than it should, or a silent link not given up
# within 15 s. Root only; traffic stays inside the
# namespaces it makes, and everything it makes goes at the end, also on failure.
set -euo pipefail

build=
stations=10
commands=12
pace_ms=600
partition_share=0.3
partition_at=4
partition_s=12
delay_share=0.1
delay=100+50
failover_at=20
probe_keys=600
keep=
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --stations) stations=$2; shift 2 ;;
    --commands) commands=$2; shift 2 ;;
    --pace-ms) pace_ms=$2; shift 2 ;;
    --partition-share) partition_share=$2; shift 2 ;;
    --partition-at) partition_at=$2; shift 2 ;;
    --partition-s) partition_s=$2; shift 2 ;;
    --delay-share) delay_share=$2; shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --failover-at) failover_at=$2; shift 2 ;;
    --probe-keys) probe_keys=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "line.sh: unknown option $1 (see the head of the script)" >&2; exit 2 ;;
    esac
done
[ -n "$build" ] || { echo "line.sh: --build DIR names the build directory" >&2; exit 2; }
build=$(cd "$build" && pwd)
iicadj=$build/iicadj
probe=$build/bench_journal_latency
[ "$(id -u)" = 0 ] || { echo "line.sh: run as root (namespaces, bridges, nftables)" >&2; exit 2; }
for tool in ip nft openssl vde_switch wirefilter psql runuser; do
    command -v $tool >/dev/null || { echo "line.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$iicadj" ] && [ -x "$probe" ] || { echo "line.sh: build iicadj and bench_journal_latency first" >&2; exit 2; }
[ "$stations" -ge 1 ] && [ "$stations" -le 200 ] || { echo "line.sh: 1 to 200 stations" >&2; exit 2; }
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

# Names of this run's own: several runs (or engineers) on one machine do not meet.
tag=l$(printf '%04x' $(( $$ % 65536 )))
work=$(mktemp -d /tmp/iicadj-line.XXXXXX)
chmod 755 "$work"
hub=$tag-hub
net=10.251
pg_ip=("" $net.0.1 $net.0.2)
started=$(date +%s)

namespaces=()
cleanup() {
    set +e
    # The stations' loops first, so that none starts another command.
    jobs=$(jobs -p)
    [ -n "$jobs" ] && kill $jobs 2>/dev/null
    for ns in "${namespaces[@]}"; do
        # Every process left in the namespace (servers, stations, switches) ends with it.
        pids=$(ip netns pids "$ns" 2>/dev/null)
        [ -n "$pids" ] && kill -9 $pids 2>/dev/null
    done
    sleep 0.3
    for ns in "${namespaces[@]}"; do ip netns delete "$ns" 2>/dev/null; done
    if [ -n "$keep" ]; then mkdir -p "$keep" && cp -a "$work"/. "$keep"/ 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say() { printf '[%5ds] %s\n' $(( $(date +%s) - started )) "$*"; }
in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }
as_postgres() { runuser -u postgres -- "$@"; }
st_name() { printf 's%03d' "$1"; }
mac_of() { printf '02:77:00:00:%02x:%02x' $(( $1 / 256 )) $(( $1 % 256 )); }

# ---- the network: one namespace per host, its veth's other end on the hub's bridge
ip netns add "$hub"; namespaces+=("$hub")
in_ns "$hub" ip link add br0 type bridge
in_ns "$hub" ip link set br0 up
in_ns "$hub" ip link set lo up
host_ns=()   # by host number: 1, 2 the servers, 10 + i the stations
host_ip=()
add_host() {  # number, namespace, address
    local n=$1 ns=$2 addr=$3
    ip netns add "$ns"; namespaces+=("$ns")
    ip link add "v$tag$n" type veth peer name eth0 netns "$ns"
    ip link set "v$tag$n" netns "$hub"
    in_ns "$hub" ip link set "v$tag$n" master br0 up
    in_ns "$ns" ip link set eth0 address "$(mac_of "$n")"
    in_ns "$ns" ip addr add "$addr/16" dev eth0
    in_ns "$ns" ip link set eth0 up
    in_ns "$ns" ip link set lo up
    host_ns[$n]=$ns
    host_ip[$n]=$addr
}
add_host 1 "$tag-pg1" "${pg_ip[1]}"
add_host 2 "$tag-pg2" "${pg_ip[2]}"
for i in $(seq 1 "$stations"); do add_host $(( 10 + i )) "$tag-$(st_name "$i")" "$net.1.$i"; done
# Static neighbours: with many hosts on one bridge, no ARP storms at the start.
for n in 1 2; do
    for m in "${!host_ns[@]}"; do
        [ "$m" = "$n" ] && continue
        in_ns "${host_ns[$m]}" ip neigh replace "${host_ip[$n]}" lladdr "$(mac_of "$n")" dev eth0 nud permanent
        in_ns "${host_ns[$n]}" ip neigh replace "${host_ip[$m]}" lladdr "$(mac_of "$m")" dev eth0 nud permanent
    done
done
say "network: $stations stations and 2 servers on one bridge"

# ---- the line's CA and the servers' certificate (both names, verify-full)
pki=$work/pki
mkdir -p "$pki"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=iicadj line CA" \
    -keyout "$pki/ca.key" -out "$pki/ca.crt" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=pg1.line" -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
printf 'subjectAltName=DNS:pg1.line,DNS:pg2.line\n' >"$pki/san.ext"
openssl x509 -req -in "$pki/server.csr" -CA "$pki/ca.crt" -CAkey "$pki/ca.key" -CAcreateserial -days 2 \
    -extfile "$pki/san.ext" -out "$pki/server.crt" 2>/dev/null
chmod 644 "$pki/ca.crt"

# ---- the primary
owner_pw=$(openssl rand -hex 16)
repl_pw=$(openssl rand -hex 16)
pgdir() { echo "$work/pg$1"; }
for n in 1 2; do mkdir -p "$(pgdir $n)/socket"; done
chown -R postgres: "$work/pg1" "$work/pg2"
printf '%s\n' "$owner_pw" >"$work/pg1/pwfile"
chown postgres: "$work/pg1/pwfile"
as_postgres "$pgbin/initdb" -D "$work/pg1/data" -U postgres --pwfile="$work/pg1/pwfile" \
    --auth-local=peer --auth-host=scram-sha-256 >"$work/pg1/initdb.log"
rm -f "$work/pg1/pwfile"
install -o postgres -m 600 "$pki/server.key" "$work/pg1/data/server.key"
install -o postgres -m 644 "$pki/server.crt" "$work/pg1/data/server.crt"
cat >>"$work/pg1/data/postgresql.conf" <<CONF
listen_addresses = '${pg_ip[1]}'
port = 5432
unix_socket_directories = '$work/pg1/socket'
max_connections = $(( stations * 2 + 20 ))
ssl = on
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'
password_encryption = 'scram-sha-256'
# A station that went silent leaves no session behind for the kernel's two hours.
tcp_keepalives_idle = 10
tcp_keepalives_interval = 5
tcp_keepalives_count = 3
tcp_user_timeout = 15000
wal_level = replica
max_wal_senders = 4
hot_standby = on
fsync = off
CONF
cat >"$work/pg1/data/pg_hba.conf" <<HBA
local   all          postgres                     peer map=admins
hostssl journal      +station     $net.1.0/24     scram-sha-256
hostssl replication  replicator   $net.0.0/24     scram-sha-256
hostssl journal      qa           $net.0.0/16     scram-sha-256
host    all          all          0.0.0.0/0       reject
HBA
printf 'admins root postgres\nadmins postgres postgres\n' >>"$work/pg1/data/pg_ident.conf"
start_pg() {  # number
    in_ns "${host_ns[$1]}" runuser -u postgres -- "$pgbin/pg_ctl" -D "$(pgdir "$1")/data" \
        -l "$(pgdir "$1")/server.log" -w start >/dev/null
}
start_pg 1
# Every station of the line by name, with the host (namespace) it runs on: the
# stations that run commands, and on the first and on a delayed host a second
# station whose screens are timed from key to frame (a station of its own: one
# program per journal file, as on the line).
n_delay=$(awk -v n="$stations" -v f="$delay_share" 'BEGIN { k = int(n * f + 0.5); if (f > 0 && k < 1) k = 1; print k }')
n_part=$(awk -v n="$stations" -v f="$partition_share" 'BEGIN { k = int(n * f + 0.5); if (f > 0 && k < 1) k = 1; print k }')
probes=(1)
[ "$n_delay" -ge 1 ] && [ "$stations" -gt 1 ] && probes+=("$stations")
declare -A host_of st_pw
names=()
for i in $(seq 1 "$stations"); do names+=("$(st_name "$i")"); host_of[$(st_name "$i")]=$i; done
for i in "${probes[@]}"; do names+=("$(st_name "$i")k"); host_of[$(st_name "$i")k]=$i; done

admin() { as_postgres psql -h "$work/pg1/socket" -p 5432 -d "${2:-journal}" -v ON_ERROR_STOP=1 -qAtc "$1"; }
admin "CREATE DATABASE journal" postgres
# The schema, made once by the owner as the first station would.
"$iicadj" journal --journal "host=$work/pg1/socket port=5432 dbname=journal user=postgres" >/dev/null
sql="CREATE ROLE station NOLOGIN;
GRANT CONNECT ON DATABASE journal TO station;
GRANT USAGE ON SCHEMA public TO station;
GRANT SELECT, INSERT ON events TO station;
GRANT SELECT ON journal_schema, models, model_releases TO station;
GRANT SELECT, INSERT ON stations TO station;
ALTER TABLE stations ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_name_in ON stations FOR INSERT TO station WITH CHECK (name = current_user);
CREATE POLICY own_name_out ON stations FOR SELECT TO station USING (name = current_user);
ALTER TABLE events ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_rows_in ON events FOR INSERT TO station WITH CHECK (station = current_user);
CREATE POLICY own_rows_out ON events FOR SELECT TO station USING (station = current_user);
CREATE ROLE replicator LOGIN REPLICATION PASSWORD '$repl_pw';
CREATE ROLE qa LOGIN PASSWORD '$owner_pw';
GRANT SELECT ON ALL TABLES IN SCHEMA public TO qa;
CREATE POLICY qa_reads ON events FOR SELECT TO qa USING (true);
ALTER TABLE events ADD COLUMN arrived TIMESTAMPTZ NOT NULL DEFAULT clock_timestamp();"
for s in "${names[@]}"; do
    st_pw[$s]=$(openssl rand -hex 16)
    sql+="
CREATE ROLE $s LOGIN PASSWORD '${st_pw[$s]}' IN ROLE station;"
done
admin "$sql"
say "primary up: TLS, scram-sha-256, ${#names[@]} station roles"

# ---- the standby, from a base backup over the network (TLS, its own role)
printf '*:*:*:replicator:%s\n' "$repl_pw" >"$work/pg2/pgpass"
chown postgres: "$work/pg2/pgpass"; chmod 600 "$work/pg2/pgpass"
in_ns "${host_ns[2]}" runuser -u postgres -- env PGPASSFILE="$work/pg2/pgpass" \
    "$pgbin/pg_basebackup" -d "host=pg1.line hostaddr=${pg_ip[1]} user=replicator sslmode=verify-full sslrootcert=$pki/ca.crt passfile=$work/pg2/pgpass" \
    -D "$work/pg2/data" -R -X stream -c fast >/dev/null
sed -i "s/^listen_addresses = .*/listen_addresses = '${pg_ip[2]}'/; s#^unix_socket_directories = .*#unix_socket_directories = '$work/pg2/socket'#" \
    "$work/pg2/data/postgresql.conf"
start_pg 2
say "standby up (streaming, asynchronous)"

# ---- the stations: a directory each, with the model files, a service file and a
# password file (mode 0600), the journal file made at the first command.
service="host=pg1.line,pg2.line hostaddr=${pg_ip[1]},${pg_ip[2]} port=5432,5432 dbname=journal target_session_attrs=read-write sslmode=verify-full connect_timeout=3"
for s in "${names[@]}"; do
    d=$work/$s
    mkdir -p "$d"
    cp "$build"/demo/* "$d"/
    printf '[line]\n' >"$d/pg_service.conf"
    for kv in $service "user=$s" "sslrootcert=$pki/ca.crt" "passfile=$d/pgpass"; do printf '%s\n' "$kv"; done >>"$d/pg_service.conf"
    printf '*:5432:journal:%s:%s\n' "$s" "${st_pw[$s]}" >"$d/pgpass"
    chmod 600 "$d/pgpass"
done
in_station() {  # station name, command...: in its directory, on its host, with its service file
    local s=$1; shift
    (cd "$work/$s" && in_ns "${host_ns[$(( 10 + ${host_of[$s]} ))]}" env "PGSERVICEFILE=$work/$s/pg_service.conf" "$@")
}

# ---- least privilege: what a station's role may not do
failures=0
role_check() {  # what, sql, expected: "denied" or a value
    local out
    out=$(in_station s001 psql "service=line" -v ON_ERROR_STOP=1 -qAtc "$2" 2>&1) && out="allowed: $out" || out=denied
    if [ "$out" = "$3" ] || { [ "$3" != denied ] && [ "$out" = "allowed: $3" ]; }; then
        say "role: $1: as it should ($out)"
    else
        say "role: $1: WRONG ($out)"
        failures=$(( failures + 1 ))
    fi
}
role_check "UPDATE" "UPDATE events SET outcome = 'x'" denied
role_check "DELETE" "DELETE FROM events" denied
role_check "read the roles' passwords" "SELECT rolpassword FROM pg_authid" denied
role_check "another station's event" "INSERT INTO events (session, event_id, time, station, model_file, work_name, backend, event, subject, outcome, detail) VALUES ('x', 'x-1', now(), 's999', '', '', '', 'store', '', '', '{}')" denied
role_check "read the releases" "SELECT count(*) FROM model_releases" 0
role_check "connect with TLS and its password file" "SELECT 1" 1
role_check "read other stations' events" "SELECT count(*) FROM events WHERE station <> current_user" 0
if in_ns "${host_ns[11]}" env PGPASSFILE="$work/s001/pgpass" psql "host=${pg_ip[1]} dbname=journal user=s001 sslmode=disable" -qAtc "SELECT 1" >/dev/null 2>&1; then
    say "role: a plain (no TLS) connection: WRONG (allowed)"; failures=$(( failures + 1 ))
else
    say "role: a plain (no TLS) connection: as it should (refused)"
fi

# ---- delay and jitter on a share of the links: the station's link moves to a
# bridge of its own with tap A; vde_switch on A, wirefilter between it and tap B,
# which is on the line's bridge.
delayed=()
for k in $(seq 1 "$n_delay"); do
    i=$(( stations - k + 1 ))
    delayed+=("$i")
    n=$(( 10 + i ))
    vd=$work/vde$i
    mkdir -p "$vd"
    in_ns "$hub" ip link add "b$tag$n" type bridge
    in_ns "$hub" ip tuntap add "a$tag$n" mode tap
    in_ns "$hub" ip tuntap add "t$tag$n" mode tap
    in_ns "$hub" ip link set "v$tag$n" nomaster
    in_ns "$hub" ip link set "v$tag$n" master "b$tag$n"
    in_ns "$hub" ip link set "a$tag$n" master "b$tag$n"
    in_ns "$hub" ip link set "t$tag$n" master br0
    for l in "b$tag$n" "a$tag$n" "t$tag$n"; do in_ns "$hub" ip link set "$l" up; done
    in_ns "$hub" vde_switch --daemon --hub --tap "a$tag$n" --sock "$vd/sw" </dev/null >"$vd/switch.log" 2>&1
    for _ in $(seq 1 50); do [ -e "$vd/sw/ctl" ] && break; sleep 0.1; done
    in_ns "$hub" setsid -f sh -c "sleep infinity | wirefilter -v $vd/sw:tap://t$tag$n -d $delay" </dev/null >"$vd/wirefilter.log" 2>&1
done
partitioned=$(seq 1 "$n_part" | tr '\n' ' ')
say "delay $delay ms each way on stations ${delayed[*]:-none}; partition of stations $partitioned at ${partition_at} s for ${partition_s} s"


# ---- the shift
say "shift: $stations stations, $commands commands each, one every $pace_ms ms"
t0=$(date +%s.%N)
pids=()
for i in $(seq 1 "$stations"); do
    (
        s=$(st_name "$i")
        # The commands, and on at the same pace until the failover is over: a station
        # works through the whole shift.
        c=0
        while [ -d "$work/$s" ] && [ "$c" -lt $(( commands * 10 )) ] &&
            { [ "$c" -lt "$commands" ] || [ ! -e "$work/failover.done" ]; }; do
            c=$(( c + 1 ))
            in_station "$s" "$iicadj" vcp 0x10 $(( c % 64 )) --sim --journal service=line --station "$s" \
                >>"$work/$s/run.log" 2>&1 || true
            sleep "$(awk -v ms="$pace_ms" -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.3f", ms * (0.5 + rand()) / 1000 }')"
        done
        # The station's next start sends what it kept; one that could not give the
        # server everything in its time leaves the rest for the one after.
        for _ in 1 2 3 4 5 6; do
            in_station "$s" "$iicadj" vcp 0x10 0 --sim --journal service=line --station "$s" >"$work/$s/last.log" 2>&1 || true
            cat "$work/$s/last.log" >>"$work/$s/run.log"
            grep -q "kept in" "$work/$s/last.log" || break
        done
    ) &
    pids+=($!)
done
# The key-to-frame probes: a station's screens on the line, and beside them, on the
# same host and at the same time (the same machine's load), the same screens with
# a journal file only.
probe_pids=()
for i in "${probes[@]}"; do
    k=$(st_name "$i")k
    in_station "$k" "$probe" --only service=line --station "$k" --keys "$probe_keys" --dir "$work/$k" \
        >"$work/probe-line-$i.txt" 2>&1 &
    probe_pids+=($!)
    mkdir -p "$work/alone-$i"
    in_station "$k" "$probe" --only "" --station "$k-alone" --keys "$probe_keys" --dir "$work/alone-$i" \
        >"$work/probe-alone-$i.txt" 2>&1 &
    probe_pids+=($!)
done

# Server CPU: the postmaster's own time and its children's, live and ended.
cpu_of() {  # postmaster pid: clock ticks used so far by the cluster
    local pm=$1 total=0 pid
    total=$(awk '{ print $14 + $15 + $16 + $17 }' "/proc/$pm/stat" 2>/dev/null || echo 0)
    for pid in $(pgrep -P "$pm" 2>/dev/null); do
        total=$(( total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0) ))
    done
    echo "$total"
}
pm_pid() { head -n 1 "$(pgdir "$1")/data/postmaster.pid"; }
cpu1_last=0

partition() {  # on|off for the partitioned stations: every packet dropped, no reset
    for i in $partitioned; do
        if [ "$1" = on ]; then
            in_ns "${host_ns[$(( 10 + i ))]}" nft -f - <<NFT
table inet iicadj_partition {
    chain in { type filter hook input priority 0; policy drop; iif lo accept; }
    chain out { type filter hook output priority 0; policy drop; oif lo accept; }
}
NFT
        else
            in_ns "${host_ns[$(( 10 + i ))]}" nft delete table inet iicadj_partition
        fi
    done
}
# A half-open link noticed: the time until the probe station's session to the
# server is gone (the kernel gave up on it) after its link went silent.
half_open() {
    local t=$1 ns=${host_ns[11]}
    while [ "$(awk -v a="$(date +%s.%N)" -v b="$t" 'BEGIN { print (a - b < 30) }')" = 1 ]; do
        if ! in_ns "$ns" ss -Htn state established '( dport = :5432 )' | grep -q .; then
            awk -v a="$(date +%s.%N)" -v b="$t" 'BEGIN { printf "%.1f\n", a - b }'
            return
        fi
        sleep 0.2
    done
    echo "more than 30"
}

elapsed() { awk -v a="$(date +%s.%N)" -v b="$t0" 'BEGIN { printf "%d", a - b }'; }
until_s() { while [ "$(elapsed)" -lt "$1" ]; do sleep 0.2; done; }

until_s "$partition_at"
partition on
part_t=$(date +%s.%N)
say "partition: stations $partitioned cut off"
noticed=$(half_open "$part_t")
say "partition: the probe station's silent session given up after $noticed s"
until_s $(( partition_at + partition_s ))
partition off
heal_t=$(date +%s.%N)
say "partition healed"

until_s "$failover_at"
cpu1_last=$(cpu_of "$(pm_pid 1)")
# The standby loses the primary first: what the primary takes from now on, it
# never gets.
in_ns "${host_ns[2]}" nft -f - <<NFT
table inet iicadj_cut {
    chain in { type filter hook input priority 0; ip saddr ${pg_ip[1]} drop; }
}
NFT
sleep 2
# The primary goes silent (no reset for the stations), then down.
in_ns "${host_ns[1]}" nft -f - <<NFT
table inet iicadj_silent {
    chain in { type filter hook input priority 0; policy drop; iif lo accept; }
}
NFT
only_old=$(admin "SELECT count(*) FROM events WHERE arrived > now() - interval '2.5 seconds'" || echo "?")
in_ns "${host_ns[1]}" runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/pg1/data" -m immediate -w stop >/dev/null
fail_t=$(date +%s.%N)
in_ns "${host_ns[2]}" nft delete table inet iicadj_cut
in_ns "${host_ns[2]}" runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/pg2/data" -w promote >/dev/null
promoted_t=$(date +%s.%N)
# The old primary's machine answers again, its server stays down: a station's
# connection to it is refused at once, the next host is tried.
in_ns "${host_ns[1]}" nft delete table inet iicadj_silent
say "failover: the primary silent and stopped (about $only_old events of its last 2.5 s were never streamed), the standby promoted"
admin2() { as_postgres psql -h "$work/pg2/socket" -p 5432 -d journal -v ON_ERROR_STOP=1 -qAtc "$1"; }
# The first event on the new primary after its promotion.
first_after=
for _ in $(seq 1 150); do
    first_after=$(admin2 "SELECT extract(epoch FROM min(arrived)) FROM events WHERE arrived > to_timestamp($promoted_t)" 2>/dev/null || true)
    [ -n "$first_after" ] && break
    sleep 0.2
done
sleep 5
touch "$work/failover.done"

wait "${pids[@]}" "${probe_pids[@]}" 2>/dev/null || true
t_end=$(date +%s.%N)
say "shift over"

# ---- the figures
cpu2=$(cpu_of "$(pm_pid 2)")
hz=$(getconf CLK_TCK)
printf '\n%-6s %8s %8s %6s %8s %12s %s\n' station written server lost doubled longest_wait verify
tot_w=0; tot_s=0; tot_l=0; tot_d=0; worst=0; bad_verify=0
for s in "${names[@]}"; do
    d=$work/$s
    "$iicadj" journal --journal "$d/iicadj.journal.sqlite" --csv --station "$s" | tail -n +2 | cut -d, -f2 | sort >"$d/ids.file"
    admin2 "SELECT event_id FROM events WHERE station = '$s'" | sort >"$d/ids.server"
    w=$(wc -l <"$d/ids.file")
    on=$(wc -l <"$d/ids.server")
    lost=$(comm -23 "$d/ids.file" "$d/ids.server" | wc -l)
    dbl=$(( on - $(sort -u "$d/ids.server" | wc -l) ))
    wait_s=$(admin2 "SELECT coalesce(round(extract(epoch FROM max(arrived - time))::numeric, 1), 0) FROM events WHERE station = '$s'")
    if in_station "$s" "$iicadj" journal --journal service=line --verify >"$d/verify.txt" 2>&1; then v=holds; else v=BROKEN; bad_verify=$(( bad_verify + 1 )); fi
    printf '%-6s %8d %8d %6d %8d %11ss %s\n' "$s" "$w" "$on" "$lost" "$dbl" "$wait_s" "$v"
    tot_w=$(( tot_w + w )); tot_s=$(( tot_s + on )); tot_l=$(( tot_l + lost )); tot_d=$(( tot_d + dbl ))
    worst=$(awk -v a="$worst" -v b="$wait_s" 'BEGIN { print (b > a) ? b : a }')
done
all_verify=holds
"$iicadj" journal --journal "host=$work/pg2/socket port=5432 dbname=journal user=postgres" --verify >"$work/verify-all.txt" 2>&1 || all_verify=BROKEN
printf '%-6s %8d %8d %6d %8d %11ss %s\n' total "$tot_w" "$tot_s" "$tot_l" "$tot_d" "$worst" "$all_verify"

shift_s=$(awk -v a="$t_end" -v b="$t0" 'BEGIN { printf "%.1f", a - b }')
peak=$(admin2 "SELECT max(n) FROM (SELECT count(*) AS n FROM events GROUP BY date_trunc('second', arrived)) x")
cpu_s=$(awk -v a="$cpu1_last" -v b="$cpu2" -v hz="$hz" 'BEGIN { printf "%.1f", (a + b) / hz }')
echo
echo "shift: $shift_s s, $tot_s events on the server: $(awk -v n="$tot_s" -v t="$shift_s" 'BEGIN { printf "%.1f", n / t }') events/s on average, $peak in the busiest second"
echo "servers' CPU: $cpu_s s in all ($(awk -v c="$cpu_s" -v t="$shift_s" 'BEGIN { printf "%.1f", 100 * c / t }') % of one core over the shift)"
echo "half-open link: the probe station's silent session given up after $noticed s"
echo "failover: first event on the promoted standby $(awk -v a="${first_after:-0}" -v b="$promoted_t" 'BEGIN { if (a == 0) print "never"; else printf "%.1f s", a - b }') after the promotion"
for i in "${probes[@]}"; do
    alone=$(sed -n 's/^probe: //p' "$work/probe-alone-$i.txt")
    line=$(sed -n 's/^probe: //p' "$work/probe-line-$i.txt")
    echo "key to frame, $(st_name "$i") on the line:    ${line%% problem=*}"
    echo "key to frame, $(st_name "$i") file only:      ${alone%% problem=*}"
done

# The line report over the new primary, as QA reads it.
t_r0=$(date +%s.%N)
if in_station s001 env PGPASSFILE= "$iicadj" report --journal "host=pg2.line hostaddr=${pg_ip[2]} dbname=journal user=qa sslmode=verify-full sslrootcert=$pki/ca.crt password=$owner_pw" \
    -o "$work/report.html" >"$work/report.log" 2>&1; then
    echo "iicadj report over the line: $(awk -v a="$(date +%s.%N)" -v b="$t_r0" 'BEGIN { printf "%.2f", a - b }') s, $(stat -c %s "$work/report.html") bytes"
else
    echo "iicadj report over the line FAILED: $(grep -v warning "$work/report.log" | head -n 3)"
    failures=$(( failures + 1 ))
fi

verdict=0
[ "$tot_l" = 0 ] || { echo "LOST: $tot_l events"; verdict=1; }
[ "$tot_d" = 0 ] || { echo "DOUBLED: $tot_d events"; verdict=1; }
[ "$bad_verify" = 0 ] && [ "$all_verify" = holds ] || { echo "VERIFY FAILED"; verdict=1; }
[ "$failures" = 0 ] || { echo "$failures checks failed"; verdict=1; }
[ "$tot_w" -gt 0 ] || { echo "no events written"; verdict=1; }
# A link that went silent without a reset is noticed within 15 s.
awk -v s="$noticed" 'BEGIN { exit !(s ~ /^[0-9.]+$/ && s <= 15) }' ||
    { echo "HALF-OPEN LINK not given up within 15 s: $noticed"; verdict=1; }
[ "$verdict" = 0 ] && echo "PASS: the line lost nothing and doubled nothing"
exit "$verdict"
