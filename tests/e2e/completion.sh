#!/usr/bin/env bash
# The bash completion offers what the program takes: the simulated monitor's faults
# and the devices of --port and --i2c. The helpers of the bash-completion package it
# uses are stood in for by the few lines they need here.
set -uo pipefail
bin=${1:?iicadj binary}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

_init_completion() {
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${words[cword]}
    prev=${words[cword - 1]}
}
# As bash-completion's: the files ending in the extension pattern given, or all.
shopt -s extglob
_filedir() {
    local x=()
    [ -n "${1:-}" ] && x=(-X "!*.$1")
    COMPREPLY=($(compgen -f "${x[@]}" -- "$cur"))
}
compopt() { :; }
source "$here/../../completion/iicadj.bash"

fail=0
# Completes the words (the last one is the one being typed) and checks the answer.
expect() {
    local want=$1
    shift
    COMP_WORDS=("$bin" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _iicadj
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    if [ "$got" != "$want " ]; then
        echo "FAIL: completing '$*': '$got', not '$want '"
        fail=1
    fi
}

expect "stretch stretch: stuck-scl stuck-sda" --sim --sim-fault st
expect "slow" scan --sim --sim-fault sl
expect "fixed" --eeprom-pace f
expect "--eeprom-pace" --eep
touch "$work/i2c-3" "$work/i2c-12" "$work/parport0"
expect "$work/i2c-12 $work/i2c-3" --i2c "$work/i2c"
expect "$work/i2c-12 $work/i2c-3" scan --i2c "$work/i2c"
expect "$work/parport0" --port "$work/par"
# The options: the program's alone at the start, a command's after the command.
expect "--sim --sim-eeprom-cycle --sim-fault --sim-state --station" --s
expect "--fix-checksum" edid import --f
expect "--csv" report --journal x --c
expect "" --fix
# An export's output is JSON or a block (or a new name), never a model file; an
# import's input likewise; the model file is the other argument.
touch "$work/M.SFD" "$work/m.json" "$work/m.bin" "$work/N.sfd"
expect "$work/m.json" model export "$work/M.SFD" "$work/"
expect "$work/m.bin" edid export "$work/M.SFD" "$work/"
expect "$work/m.bin" ddc export --sim "$work/M.SFD" "$work/"
expect "$work/M.SFD $work/N.sfd" model export "$work/"
expect "$work/m.json" model import "$work/"
expect "$work/M.SFD $work/N.sfd" edid import "$work/m.bin" "$work/"
expect "" model export "$work/M.SFD" out.json "$work/"

# Sourced where bash-completion is not loaded: no error on TAB, and file names still.
plain=$(env -i PATH="$PATH" bash --norc --noprofile -c '
    source "$1/../../completion/iicadj.bash"
    COMP_WORDS=("$2" model export "$3/M.SFD" "$3/"); COMP_CWORD=4; _iicadj
    echo "${COMPREPLY[*]}"
    COMP_WORDS=("$2" --sim-f); COMP_CWORD=1; _iicadj
    echo "${COMPREPLY[*]}"' _ "$here" "$bin" "$work" 2>&1)
if [ "$plain" != "$work/m.json
--sim-fault" ]; then
    echo "FAIL: without bash-completion: '$plain'"
    fail=1
fi
[ "$fail" = 0 ] && echo "PASS: completion"
exit "$fail"
