#!/usr/bin/env bash
# The bash completion of quillnotes: the commands, each command's options, directories
# where a directory is asked for. Run by ctest with the completion file's path.
set -u
source "$1"
failed=0

# Completes the words given (the last one is being typed); the offers are in $got.
complete_words() {
    COMP_WORDS=(quillnotes "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quillnotes
    got=" ${COMPREPLY[*]} "
}

# Checks that each word of the first argument is offered for the words after it.
expect() {
    local want=$1
    shift
    complete_words "$@"
    for word in $want; do
        if [[ $got != *" $word "* ]]; then
            echo "quillnotes $*: '$word' not offered (offered:$got)" >&2
            failed=1
        fi
    done
}

# Checks that none of the words of the first argument is offered.
expect_none() {
    local unwanted=$1
    shift
    complete_words "$@"
    for word in $unwanted; do
        if [[ $got == *" $word "* ]]; then
            echo "quillnotes $*: '$word' offered (offered:$got)" >&2
            failed=1
        fi
    done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/letters" "$work/old letters"
touch "$work/-dash.txt"
cd "$work" || exit 1

expect "find get set export import orphans mv cp rm sync-descript sync-xattr" ""
expect "sync-descript sync-xattr" "sync"
expect "--dos --null --paths" "find" "--"
expect "--json --csv --recursive --all" "export" "--"
expect "--anywhere" "import" "--"
expect "letters" "import" "notes.csv" "let"
expect "--attach --force --dos --recursive" "orphans" "--"
expect "letters" "export" "let"
expect "--no-clobber --force --verbose" "mv" "--"
expect "--recursive --no-clobber --force --verbose" "cp" "--"
expect "--recursive --force --verbose" "rm" "--"
expect_none "--recursive" "mv" "--"
expect "-dash.txt letters" "mv" "-v" "--" ""
expect "letters" "rm" "-r" "let"

# Every command takes --help and "--"; after "--" only operands are offered.
expect "--help --" "get" "-"
expect "--help --" "set" "-"
expect "--help --" "sync-xattr" "-"
expect "-dash.txt" "set" "--" "-"
expect_none "--help --" "set" "--" "-"
expect_none "--dos --null --paths --help" "find" "--" "text" "--"
expect "letters" "find" "--" "text" "let"
# set's note is not completed, "--" being no operand.
expect "letters" "set" "--" "let"
expect_none "letters" "set" "--" "a.txt" "let"

# A name with a blank is one offer.
COMP_WORDS=(quillnotes export old)
COMP_CWORD=2
_quillnotes
[[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == "old letters" ]] ||
    { echo "quillnotes export old: offered ${COMPREPLY[*]}" >&2; failed=1; }
exit $failed
