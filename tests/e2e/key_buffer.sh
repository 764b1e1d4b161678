#!/usr/bin/env bash
# The keyboard buffer holds 15 keys, as the PC's did: 40 Right keys arriving at once in
# FOS. ADJ step H-POSI at most 16 times (the key taken at once, then the 15 waiting);
# the rest are dropped with the bell, so a held key stops stepping soon after it is let go.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

e2e_demo_dir
before=$(od -An -tu1 -j1223 -N1 "$E2E_WORK/DEMO.SFD" | tr -d ' ')
e2e_start --sim
e2e_wait_for " DIST. ADJ "
e2e_open_fos_adj
e2e_wait_for "$(printf '%3d' "$before")  "
[ "$(tmux -L "$E2E_SOCK" display -p -t e2e '#{window_bell_flag}')" = 0 ] || e2e_fail "the bell rang before the keys"

rights=()
for _ in $(seq 40); do rights+=(Right); done
e2e_keys "${rights[@]}"

# Wait until the value stops moving.
last="" value=""
for _ in $(seq 50); do
    sleep 0.2
    value=$(e2e_screen | sed -n 9p | grep -o '[0-9]\+' | head -1 || true)
    [ -n "$value" ] && [ "$value" = "$last" ] && break
    last=$value
done
steps=$((value - before))
[ "$steps" -ge 15 ] || e2e_fail "only $steps steps were taken of 40 keys"
[ "$steps" -le 16 ] || e2e_fail "$steps steps were taken: more than 15 keys waited"
[ "$(tmux -L "$E2E_SOCK" display -p -t e2e '#{window_bell_flag}')" = 1 ] || e2e_fail "the dropped keys did not ring the bell"
echo "PASS: key_buffer ($steps steps of 40 keys)"
