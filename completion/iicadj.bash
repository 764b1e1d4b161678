# bash completion for iicadj. The commands, their actions and their options come
# from the program's own usage, so they are always those of the installed program.
_iicadj() {
    local cur prev words cword
    _init_completion || return
    local prog=${words[0]}

    case $prev in
        --port)
            COMPREPLY=($(compgen -f -- "${cur:-/dev/parport}"))
            return ;;
        --i2c)
            COMPREPLY=($(compgen -f -- "${cur:-/dev/i2c-}"))
            return ;;
        --sim-state | --trace | --vcd | -o | --output)
            _filedir
            return ;;
        --csv)
            [[ ${words[1]} == report ]] && { _filedir -d; return; } ;;
        --journal)
            _filedir sqlite
            return ;;
        --sim-fault)
            COMPREPLY=($(compgen -W "absent nack: stuck-sda stuck-scl stretch slow no-2421" -- "$cur"))
            [[ ${COMPREPLY[*]} == nack: ]] && compopt -o nospace
            return ;;
        --eeprom-pace)
            COMPREPLY=($(compgen -W "paged fixed" -- "$cur"))
            return ;;
        --event)
            COMPREPLY=($(compgen -W "session-start session-end store command tool model-save model-select editor-save chip-write abandoned model-pull" -- "$cur"))
            return ;;
        --bus-unit-ns | --wait | --sim-eeprom-cycle | --since | --until | --shift | --station | --unit | --model | --operator | --note)
            return ;;
        --models | --to | --from)
            COMPREPLY=($(compgen -W "postgresql://" -- "$cur"))
            compopt -o nospace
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

    if [[ $cur == -* ]]; then
        local opts
        opts=$("$prog" $cmd $action --help 2>/dev/null | sed -n '/^Options/,$p' | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    elif [[ -z $cmd ]]; then
        ((cword == 1)) && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    elif [[ $cmd/$action == model/import ]] && ((cword == first_arg)); then
        _filedir json
    elif [[ $action == import ]] && ((cword == first_arg)); then
        _filedir
    elif [[ $cmd == model && $action =~ ^(history|diff|release|pull)$ ]]; then
        # A model of the repository by its name: the model files here name the likely ones.
        if ((cword == first_arg)); then
            local f names=()
            for f in $(compgen -G '*.[Ss][Ff][Dd]'); do names+=("${f%.*}"); done
            COMPREPLY=($(compgen -W "${names[*]^^}" -- "${cur^^}"))
        fi
    elif [[ -n $action ]]; then
        _filedir '@(SFD|sfd)'
    fi
} &&
    complete -F _iicadj iicadj
