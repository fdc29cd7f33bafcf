# Drives a bash completion function as bash would, for the completion tests: source it, set
# PROGRAM and COMPLETE (the program's name and its completion function), then expect offers.

failed=0

# Completes the words given after the program's name (the last one is being typed).
complete_words() {
    COMP_WORDS=("$PROGRAM" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$COMPLETE"
}

# Checks that each word of WANT is offered for the words given.
expect() {
    local want=$1
    shift
    complete_words "$@"
    local got=" ${COMPREPLY[*]} " word
    for word in $want; do
        if [[ $got != *" $word "* ]]; then
            echo "$PROGRAM $*: '$word' not offered (offered:$got)" >&2
            failed=1
        fi
    done
}

# Checks that the offers are exactly the ones given, one argument each, in any order.
expect_only() {
    local -a want=()
    while [[ $1 != -- ]]; do
        want+=("$1")
        shift
    done
    shift
    complete_words "$@"
    local wanted got
    wanted=$(printf '%s\n' "${want[@]}" | sort)
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    if [[ $got != "$wanted" ]]; then
        echo "$PROGRAM $*: offered [${got//$'\n'/, }], not [${wanted//$'\n'/, }]" >&2
        failed=1
    fi
}

# A working directory of its own, gone at the end, with the directories named.
work_in_directories() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cd "$work" || exit 1
    mkdir -p "$@"
}
