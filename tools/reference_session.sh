#!/usr/bin/env bash
# A scripted session over every screen and tool the menus reach, on the simulated
# monitor in tmux (132 x 25, so the bus panel shows beside the screen), with a bus
# trace and a VCD for each tool; and the commands of the command line. Meant for a
# change that must leave the bytes on the bus, the screens and the files as they
# were: record before, record after, compare.
#
#   tools/reference_session.sh IICADJ MAKE_DEMO OUTDIR      record into OUTDIR
#   tools/reference_session.sh --compare DIR1 DIR2          compare two recordings
#
# Each step leaves OUTDIR/NAME.NN.screen (capture-pane -e, once the screen has been
# still for half a second). Traces are compared without their times and with a run
# of polls folded, VCDs as the edges in order without their times, screens without
# the bus panel's times.
set -uo pipefail

# Times aside; a run of refused address polls (the 24C21's write cycle, whose
# length is real time) counts as one poll.
normal_trace() { sed -E 's/^ *[0-9]+\.[0-9]+ ms  //' "$1" | awk '/^S  [0-9A-F][0-9A-F]- P/ && $0 == prev { next } { print; prev = $0 }'; }
normal_vcd() { grep -v '^#' "$1"; }
# The bus panel's time column counts real milliseconds since the start, right-aligned
# (so its padding changes with the number's width).
# Its folded count of refused 24C21 polls is as real-time as the trace's run of them.
normal_screen() { sed -E $'s/ *(\x1b\\[[0-9;]*m) *[0-9]+ ((\x1b\\[[0-9;]*m)+[0-9A-F]{2}([ -]|\x1b))/\\1T \\2/g; s/(probe(\x1b\\[[0-9;]*m| )*x)[0-9]+/\\1N/g' "$1"; }
# A hang-up that reaches the program as the terminal closing or as SIGHUP, whichever
# comes first when tmux goes, ends it the same way.
normal_stderr() { sed -E 's/^iicadj: ended: the terminal hung up$/iicadj: ended by SIGHUP/' "$1"; }

if [ "${1:-}" = "--compare" ]; then
    a=$2 b=$3 bad=0 n=0
    for f in "$a"/*; do
        name=$(basename "$f")
        g=$b/$name
        n=$((n + 1))
        if [ ! -e "$g" ]; then echo "only in $a: $name"; bad=1; continue; fi
        case $name in
            *.trace) cmp -s <(normal_trace "$f") <(normal_trace "$g") || { echo "differs: $name"; bad=1; } ;;
            *.vcd) cmp -s <(normal_vcd "$f") <(normal_vcd "$g") || { echo "differs: $name"; bad=1; } ;;
            *.screen) cmp -s <(normal_screen "$f") <(normal_screen "$g") || { echo "differs: $name"; bad=1; } ;;
            *.stderr.txt) cmp -s <(normal_stderr "$f") <(normal_stderr "$g") || { echo "differs: $name"; bad=1; } ;;
            *) cmp -s "$f" "$g" || { echo "differs: $name"; bad=1; } ;;
        esac
    done
    for g in "$b"/*; do [ -e "$a/$(basename "$g")" ] || { echo "only in $b: $(basename "$g")"; bad=1; }; done
    echo "$n files compared: $([ $bad = 0 ] && echo identical || echo DIFFERENT)"
    exit $bad
fi

bin=$(realpath "${1:?path to iicadj}")
make_demo=$(realpath "${2:?path to make_demo}")
out=$(realpath -m "${3:?output directory}")
mkdir -p "$out"
sock="iicadj-ref-$$"
work=$(mktemp -d /tmp/iicadj-ref-XXXXXX)
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT

capture() { tmux -L "$sock" capture-pane -p -e -t ref; }

# Waits until the screen has not changed for half a second (at most 20 s), then
# keeps it as the next step of NAME.
step=0
settle_and_keep() {
    local name=$1 prev="" cur i=0
    while [ $i -lt 80 ]; do
        sleep 0.25
        cur=$(capture)
        if [ "$cur" = "$prev" ]; then
            sleep 0.25
            [ "$(capture)" = "$cur" ] && break
        fi
        prev=$cur
        i=$((i + 1))
    done
    printf '%s\n' "$cur" > "$out/$(printf '%s.%02d.screen' "$name" "$step")"
    step=$((step + 1))
}

# One program run: a fresh directory with the demo model, the keys of the menu item,
# a capture after each key; then the trace and the VCD of the run.
run() {
    local name=$1
    shift
    step=0
    tmux -L "$sock" kill-server 2>/dev/null
    rm -rf "$work"/*
    "$make_demo" "$work" >/dev/null
    tmux -L "$sock" -f /dev/null new-session -d -s ref -x 132 -y 25 \
        "cd $work && TERM=xterm-256color $bin --sim --no-journal --trace bus.trace --vcd bus.vcd 2>stderr.txt; echo \$? > exit.code; sleep 30"
    settle_and_keep "$name"
    for k in "$@"; do
        tmux -L "$sock" send-keys -t ref "$k"
        settle_and_keep "$name"
    done
    tmux -L "$sock" kill-server 2>/dev/null
    sleep 0.2
    cp "$work/bus.trace" "$out/$name.trace" 2>/dev/null
    cp "$work/bus.vcd" "$out/$name.vcd" 2>/dev/null
    for f in MNT.WRK DEMO.SFD exit.code stderr.txt; do
        [ -e "$work/$f" ] && cp "$work/$f" "$out/$name.$f"
    done
}

# The keys that walk into an item and about in it: Enter for the prompts, steps to
# the right and up, a Y for a question, and Esc until the main bar.
explore=(Enter Enter Right Right Up Down Enter y Escape Escape Escape)

items=(3 3 9 9 9)
for m in 0 1 2 3 4; do
    for ((i = 0; i < items[m]; i++)); do
        keys=()
        for ((r = 0; r < m; r++)); do keys+=(Right); done
        keys+=(Enter)
        for ((d = 0; d < i; d++)); do keys+=(Down); done
        run "menu$m-item$i" "${keys[@]}" "${explore[@]}"
    done
done
run quit Left Enter Enter y

# The command line.
cd "$work" || exit 1
rm -rf "$work"/*
"$make_demo" "$work" >/dev/null
cli() {
    local name=$1
    shift
    "$bin" "$@" >"$out/cli-$name.out" 2>"$out/cli-$name.err"
    echo $? >>"$out/cli-$name.out"
}
cli model-show model show DEMO.SFD
cli model-export model export DEMO.SFD
cli scan scan --sim
cli scan-absent scan --sim --sim-fault absent
cli vcp vcp 0x10 5 --sim --trace vcp.trace --vcd vcp.vcd
cli vcp-nack vcp 0x10 5 --sim --sim-fault nack:3 --trace vcp-nack.trace
cli vcp-stuck vcp 0x10 5 --sim --sim-fault stuck-sda --trace vcp-stuck.trace
cli edid-write edid write DEMO.SFD --sim --trace edid.trace --vcd edid.vcd
cli edid-write-absent edid write DEMO.SFD --sim --sim-fault no-2421 --wait 1 --trace edid-absent.trace
for f in vcp.trace vcp.vcd vcp-nack.trace vcp-stuck.trace edid.trace edid.vcd edid-absent.trace; do
    [ -e "$f" ] && cp "$f" "$out/cli-$f"
done
echo "recorded into $out"
