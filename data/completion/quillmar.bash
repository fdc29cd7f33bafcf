# bash completion for quillmar                                       -*- shell-script -*-
# Installed as bash-completion/completions/quillmar; source it to try it out.

_quillmar() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    [[ $COMP_CWORD -eq 1 ]] || return
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
        return
    fi
    # One name a line, so that names with blanks stay whole.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}
complete -F _quillmar quillmar
