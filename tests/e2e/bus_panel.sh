#!/usr/bin/env bash
# The bus panel in a terminal of 132 x 25: beside the 80 x 25 screen, which stays
# cell for cell what a terminal of 80 x 25 shows; the transfers of a FOS. ADJ step,
# of PRESET EXIT, of a refused byte and of the wait for an absent monitor; a resize
# to 80 columns and back.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"

# Every cell of a screen captured with colours, one line each: "row col fg bg flags
# char". tmux writes only the changes of colour, carried from cell to cell and line
# to line, so the state is followed through the whole capture.
cells() {
    local re=$'^\e\\[([0-9;]*)m' fg=39 bg=49 fl="" row=0 col i n c p line
    local -a ps
    while IFS= read -r line; do
        col=0 i=0 n=${#line}
        while [ "$i" -lt "$n" ]; do
            c=${line:i:1}
            if [ "$c" = $'\e' ] && [[ ${line:i} =~ $re ]]; then
                i=$((i + ${#BASH_REMATCH[0]}))
                IFS=';' read -ra ps <<< "${BASH_REMATCH[1]:-0}"
                for p in "${ps[@]}"; do
                    case $p in
                        0) fg=39 bg=49 fl="" ;;
                        1|2|4|5|7) fl+=$p ;;
                        3[0-9]|9[0-7]) fg=$p ;;
                        4[0-9]|10[0-7]) bg=$p ;;
                        *) fl+=":$p" ;;
                    esac
                done
                continue
            fi
            printf '%d %d %s %s %s %s\n' "$row" "$col" "$fg" "$bg" "${fl:--}" "$c"
            col=$((col + 1)) i=$((i + 1))
        done
        row=$((row + 1))
    done
}

# The cells of the 80 x 25 screen (columns 0 to 79) as they look now: without the
# blanks at the end of a row (a capture leaves out the cells the terminal cleared to
# the end of the line, where the panel's blank column stands instead), and without
# the foreground of a blank, which does not show.
screen_cells() {
    tmux -L "$E2E_SOCK" capture-pane -p -e -N -t e2e | cells | awk '
        $2 < 80 {
            if (NF < 6 && $5 !~ /[47]/) $3 = "*"
            n++; line[n] = $0; row[n] = $1; col[n] = $2; if (NF >= 6) last[$1] = $2
        }
        END { for (i = 1; i <= n; i++) if ((row[i] in last) && col[i] <= last[row[i]]) print line[i] }'
}

# The panel's text: what stands from column 81 on, on each row.
panel() {
    local line
    e2e_screen | while IFS= read -r line; do printf '%s\n' "${line:81}"; done
}

panel_wait_for() {
    local text=$1 i=0
    while [ $i -lt 100 ]; do
        if grep -qF -- "$text" <<< "$(panel)"; then return 0; fi
        sleep 0.1
        i=$((i + 1))
    done
    e2e_fail "the panel never showed '$text'"
}

stop_program() { tmux -L "$E2E_SOCK" kill-session -t e2e; rm -f "$E2E_WORK/exit.code"; }

# From the main bar: FOS. ADJ for mode 1, then one step up on H-POSI.
fos_step() {
    e2e_open_fos_adj
    e2e_keys Right
    e2e_wait_for "129  "
}

# From the main bar: PRESET EXIT, answered Y.
preset_exit() {
    e2e_keys Right Right Enter
    e2e_wait_for "PRESET  EXIT"
    e2e_keys Down Enter
    e2e_wait_for "Do you want to Quit auto adjust"
    e2e_keys y
}

# The reference: the FOS. ADJ step in a terminal of 80 x 25.
e2e_start_at_main_menu --sim
fos_step
sleep 0.3
want=$(screen_cells)
stop_program

# The same at 132 x 25: the screen at the left, the panel beside it.
E2E_COLS=132 e2e_start --sim
e2e_wait_for " DIST. ADJ "
[ "$(panel | sed -n 1p)" = "SIMULATED MONITOR (no real hardware)" ] || e2e_fail "the panel's header: $(panel | sed -n 1p)"
[ "$(panel | sed -n 2p)" = "ready" ] || e2e_fail "the state is not ready: $(panel | sed -n 2p)"
fos_step
panel_wait_for "50 84 03 20 00 81 18 set 0x20 = 129 ok"
sleep 0.3
got=$(screen_cells)
[ "$got" = "$want" ] || e2e_fail "the 80 x 25 screen beside the panel differs from the one at 80 x 25: $(diff <(echo "$want") <(echo "$got") | head -5)"

# Resized to 80 columns: the screen alone, exactly as at 80 x 25; and back.
tmux -L "$E2E_SOCK" resize-window -t e2e -x 80 -y 25
e2e_wait_gone "SIMULATED MONITOR"
sleep 0.3
got=$(screen_cells)
[ "$got" = "$want" ] || e2e_fail "at 80 columns the screen differs: $(diff <(echo "$want") <(echo "$got") | head -5)"
[ "$(tmux -L "$E2E_SOCK" display -p -t e2e '#{pane_width}')" = 80 ] || e2e_fail "the pane is not 80 columns wide"
tmux -L "$E2E_SOCK" resize-window -t e2e -x 132 -y 25
panel_wait_for "set 0x20 = 129 ok"
sleep 0.3
[ "$(screen_cells)" = "$want" ] || e2e_fail "back at 132 columns the screen differs"

# PRESET EXIT: the monitor takes the command at once.
e2e_keys Escape
e2e_wait_gone " H-POSI "
e2e_keys Escape
e2e_wait_gone " FOS.  ADJ "
preset_exit
panel_wait_for "set 0xE2 = 0 (adjust exit) ok"
grep -qF "50 84 03 E2 00 00 5B" <<< "$(panel)" || e2e_fail "no frame 6E 50 84 03 E2 00 00 5B on the panel: $(panel)"
stop_program

# A refused byte: the length byte of every frame. The command is sent again and
# again; the panel folds the repeats, marks the byte and says the check byte is bad.
E2E_COLS=132 e2e_start --sim --sim-fault nack:2
e2e_wait_for " DIST. ADJ "
preset_exit
panel_wait_for "5B expected x"
grep -qF "set 0xE2 = 0 (adjust exit) bad check," <<< "$(panel)" || e2e_fail "no bad check byte on the panel: $(panel)"
grep -qF "6E  50 84-03 E2 00 00 DF" <<< "$(panel)" || e2e_fail "the refused byte is not marked"
[ "$(panel | sed -n 2p)" = "monitor refused byte 2" ] || e2e_fail "the state: $(panel | sed -n 2p)"
[ "$(panel | grep -c "set 0xE2")" = 1 ] || e2e_fail "the repeated command is not folded into one line"
# The refused byte and the wrong check byte stand out, white on red; the bytes taken
# are grey on black.
capture=$(tmux -L "$E2E_SOCK" capture-pane -p -e -N -t e2e | cells)
row=$(panel | grep -n "84-03" | cut -d: -f1)
cell=$(awk -v r=$((row - 1)) '$1 == r && $2 == 97' <<< "$capture")
case $cell in *" 97 41 "*"8") ;; *) e2e_fail "the refused byte is not white on red: $cell" ;; esac
check=$(awk -v r=$((row - 1)) '$1 == r && $2 == 112' <<< "$capture")
case $check in *" 97 41 "*"D") ;; *) e2e_fail "the wrong check byte is not white on red: $check" ;; esac
ok=$(awk -v r=$((row - 1)) '$1 == r && $2 == 94' <<< "$capture")
case $ok in *" 37 40 "*"5") ;; *) e2e_fail "a byte taken is not grey on black: $ok" ;; esac
e2e_keys Escape
stop_program

# No monitor: the probes of the wait fold into one line whose count goes on.
E2E_COLS=132 e2e_start --sim --sim-fault absent
e2e_wait_for " DIST. ADJ "
e2e_keys Enter
e2e_wait_for " FOS.  ADJ "
e2e_keys Enter
e2e_wait_for "Input Mode NO. for Adjust :1"
e2e_keys Enter
panel_wait_for "6E- probe x"
[ "$(panel | sed -n 2p)" = "monitor not answering" ] || e2e_fail "the state: $(panel | sed -n 2p)"
first=$(panel | sed -n 's/.*6E- probe x\([0-9]*\).*/\1/p')
sleep 1
second=$(panel | sed -n 's/.*6E- probe x\([0-9]*\).*/\1/p')
[ "$(panel | grep -c "probe")" = 1 ] || e2e_fail "the probes are not folded into one line"
[ "$second" -gt "$first" ] || e2e_fail "the count of probes stands still ($first, then $second)"
e2e_keys Escape
echo "PASS: bus_panel"
