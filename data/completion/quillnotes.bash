# bash completion for quillnotes                                     -*- shell-script -*-
# Installed as bash-completion/completions/quillnotes; source it to try it out.

_quillnotes() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local commands="find get set export import orphans mv cp rm sync-descript sync-xattr"
    if [[ $COMP_CWORD -eq 1 ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
        return
    fi
    local command=${COMP_WORDS[1]} options="" operands=directories
    case $command in
    find) options="-0 -l --null --paths --dos" ;;
    get | set) operands=files ;;
    export) options="--json --csv -r --recursive -a --all" ;;
    import) options="--anywhere" operands=files ;;
    orphans) options="--dos -r --recursive --attach --force" ;;
    sync-descript | sync-xattr) options="-r --recursive" ;;
    mv) options="-n --no-clobber -f --force -v --verbose" operands=files ;;
    cp) options="-r --recursive -n --no-clobber -f --force -v --verbose" operands=files ;;
    rm) options="-r --recursive -f --force -v --verbose" operands=files ;;
    *) return ;;
    esac
    # The operands of --attach: a record name and an entry, neither completed as a path.
    local i
    for ((i = COMP_CWORD - 2; i < COMP_CWORD; i++)); do
        [[ $i -ge 2 && ${COMP_WORDS[i]} == --attach ]] && return
    done
    # "--" ends the options and is no operand.
    local ended="" before=0
    for ((i = 2; i < COMP_CWORD; i++)); do
        if [[ -z $ended && ${COMP_WORDS[i]} == -- ]]; then
            ended=1
        else
            ((before++))
        fi
    done
    # One name a line, so that names with blanks stay whole.
    compopt -o filenames 2>/dev/null
    if [[ $cur == -* && -z $ended ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options --help --" -- "$cur")
        # A name of get and set may begin with "-".
        [[ -n $options ]] && return
    fi
    # set's second operand is the note, and find's first the text: nothing to offer.
    if [[ $command == set && $before -ge 1 ]]; then
        return
    fi
    if [[ $operands == files ]]; then
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
    else
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -d -- "$cur")
    fi
}
complete -F _quillnotes quillnotes
