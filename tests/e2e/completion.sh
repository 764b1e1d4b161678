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
_filedir() { COMPREPLY=($(compgen -f -- "$cur")); }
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

expect "stretch stuck-scl stuck-sda" --sim --sim-fault st
expect "slow" scan --sim --sim-fault sl
expect "fixed" --eeprom-pace f
expect "--eeprom-pace" --eep
touch "$work/i2c-3" "$work/i2c-12" "$work/parport0"
expect "$work/i2c-12 $work/i2c-3" --i2c "$work/i2c"
expect "$work/i2c-12 $work/i2c-3" scan --i2c "$work/i2c"
expect "$work/parport0" --port "$work/par"
[ "$fail" = 0 ] && echo "PASS: completion"
exit "$fail"
