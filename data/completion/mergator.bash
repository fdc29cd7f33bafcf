# bash completion for mergator                                       -*- shell-script -*-
# Installed as bash-completion/completions/mergator; source it to try it out.

# The directories that the word being typed begins, one a line so that names with blanks stay
# whole. A relative name below another (letters/2024) goes out as ./letters/2024: without the
# ./ it would be a DOS path, where the / begins an option (letters /2024, an unknown one, or
# letters/sub, which is letters /S and walks the whole drive).
_mergator_directories() {
    local directory
    while IFS= read -r directory; do
        [[ $directory == */* && $directory != [/.~]* ]] && directory=./$directory
        COMPREPLY+=("$directory")
    done < <(compgen -d -- "$1")
}

_mergator() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    # The filenames option quotes what the shell would change (the ? of /?) and marks
    # directories with a /.
    compopt -o filenames 2>/dev/null
    if [[ $COMP_CWORD -eq 1 ]]; then
        mapfile -t COMPREPLY < <(compgen -W '/S /? --help --version' -- "$cur")
        _mergator_directories "$cur"
        return
    fi
    # After a directory, only /S; an option first takes nothing after it.
    case ${COMP_WORDS[1]} in
    /[sS?] | -[sS] | --help | --version) return ;;
    esac
    [[ $COMP_CWORD -eq 2 ]] && mapfile -t COMPREPLY < <(compgen -W '/S' -- "$cur")
}
complete -F _mergator mergator
