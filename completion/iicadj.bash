# bash completion for iicadj. The commands, their actions and their options come
# from the program's own usage, so they are always those of the installed program.
# It uses the bash-completion package's helpers where they are loaded, and does with
# plain compgen where they are not (the file sourced by hand).

# File names (and directories) for the word being typed, those ending in one of the
# extensions given (any case) when there are any.
_iicadj_files() {
    if declare -F _filedir >/dev/null; then
        local e both=()
        for e; do both+=("${e,,}" "${e^^}"); done
        if (($#)); then _filedir "@($(IFS='|'; echo "${both[*]}"))"; else _filedir; fi
        return
    fi
    local f ext keep
    COMPREPLY=()
    while IFS= read -r f; do
        keep=$((!$#))
        [[ -d $f ]] && keep=1
        for ext in "$@"; do [[ ${f,,} == *.${ext,,} ]] && keep=1; done
        ((keep)) && COMPREPLY+=("$f")
    done < <(compgen -f -- "$cur")
}

_iicadj() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${words[cword]}
        prev=${words[cword - 1]}
    fi
    local prog=${words[0]}

    case $prev in
        --port)
            COMPREPLY=($(compgen -f -- "${cur:-/dev/parport}"))
            return ;;
        --i2c)
            COMPREPLY=($(compgen -f -- "${cur:-/dev/i2c-}"))
            return ;;
        --sim-state | --trace | --vcd | -o | --output)
            _iicadj_files
            return ;;
        --csv)
            [[ ${words[1]} == report ]] && { COMPREPLY=($(compgen -d -- "$cur")); return; } ;;
        --journal)
            _iicadj_files sqlite
            return ;;
        --sim-fault)
            COMPREPLY=($(compgen -W "absent nack: stuck-sda stuck-scl stretch stretch: slow no-2421" -- "$cur"))
            [[ ${COMPREPLY[*]} == nack: ]] && compopt -o nospace 2>/dev/null
            return ;;
        --eeprom-pace)
            COMPREPLY=($(compgen -W "paged fixed" -- "$cur"))
            return ;;
        --event)
            COMPREPLY=($(compgen -W "session-start session-end store command tool model-save model-select editor-save chip-write abandoned model-pull gap" -- "$cur"))
            return ;;
        --bus-unit-ns | --wait | --sim-eeprom-cycle | --since | --until | --shift | --baseline | --station | --unit | --model | --operator | --note)
            return ;;
        --models | --to | --from)
            COMPREPLY=($(compgen -W "postgresql://" -- "$cur"))
            compopt -o nospace 2>/dev/null
            return ;;
    esac

    # The commands of the usage: "  model show FILE.SFD   ..." under "Commands".
    local usage commands
    usage=$("$prog" --help 2>/dev/null | sed -n '/^Commands/,/^$/p')
    commands=$(sed -n 's/^  \([a-z][a-z]*\).*/\1/p' <<<"$usage" | sort -u | tr '\n' ' ')

    local cmd="" action="" first_arg=1
    if ((cword > 1)) && [[ " $commands " == *" ${words[1]} "* ]]; then
        cmd=${words[1]}
        first_arg=2
        local actions
        actions=$(sed -n "s/^  $cmd \\([a-z][a-z]*\\) .*/\\1/p; s/^  $cmd \\([a-z][a-z]*\\)\$/\\1/p" <<<"$usage")
        if [[ -n $actions ]]; then
            if ((cword == 2)); then
                COMPREPLY=($(compgen -W "$actions" -- "$cur"))
                return
            fi
            action=${words[2]}
            first_arg=3
        fi
    fi

    # The words before this one that are not options (nor their values): which
    # argument of the command this is.
    local i arg=0
    for ((i = first_arg; i < cword; i++)); do
        [[ ${words[i]} == -* ]] && continue
        [[ ${words[i - 1]} == --@(port|i2c|sim-state|sim-fault|sim-eeprom-cycle|trace|vcd|bus-unit-ns|eeprom-pace|wait|journal|station|operator|serial|models|to|from|note|since|until|unit|model|event|shift|baseline|output) || ${words[i - 1]} == -o ]] && continue
        [[ ${words[i - 1]} == --csv && $cmd == report ]] && continue
        ((arg++))
    done

    if [[ $cur == -* ]]; then
        # The options of the usage's first "Options" list: the program's, or the
        # command's after a command.
        local opts
        opts=$("$prog" $cmd $action --help 2>/dev/null | sed -n '/^Options:$/,/^$/p' | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    elif [[ -z $cmd ]]; then
        ((cword == 1)) && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    elif [[ $cmd == help ]]; then
        ((cword == 2)) && COMPREPLY=($(compgen -W "${commands/help/}" -- "$cur"))
    elif [[ $action == import ]] && ((arg == 0)); then
        # What comes in: JSON for a model, a 128-byte block for the EDID or 24C21.
        if [[ $cmd == model ]]; then _iicadj_files json; else _iicadj_files bin; fi
    elif [[ $action == export ]] && ((arg == 1)); then
        # Where an export goes: JSON or a block, or a new name; never a model file.
        if [[ $cmd == model ]]; then _iicadj_files json; else _iicadj_files bin; fi
    elif [[ $action == export || $action == import || $action == show || $action == publish || $action == write ]] && ((arg > 1)); then
        :
    elif [[ $cmd == model && $action =~ ^(history|diff|release|pull)$ ]]; then
        # A model of the repository by its name: the model files here name the likely ones.
        if ((cword == first_arg)); then
            local f names=()
            for f in $(compgen -G '*.[Ss][Ff][Dd]'); do names+=("${f%.*}"); done
            COMPREPLY=($(compgen -W "${names[*]^^}" -- "${cur^^}"))
        fi
    elif [[ -n $action ]]; then
        _iicadj_files sfd
    fi
} &&
    complete -F _iicadj iicadj
