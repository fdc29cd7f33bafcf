#!/usr/bin/env bash
# Benchmark of `quillnotes find`: a search of a whole tree of 20,000 directories, against
# `grep -r` over the same note files.
#
#   bench/quillnotes.sh
#
# Builds the optimised programs (the default preset; with BENCH_BUILD_DIR=DIR, that build
# directory instead, so as not to disturb a build in progress) and generates a tree with
# make_tree in a temporary directory (DIRS BOTH ONE ENTRIES from BENCH_TREE, "20000 10000
# 10000 20" unless told: 20,000 directories, 15,000 of them with a note file of about 20
# records). make_tree writes notes for files it does not make; the files that
# `quillnotes orphans -r` names are then made, so every note has its entry and the search
# has entries to find, and a second `orphans -r` must find none.
#
# Drive C: is mapped to the tree through a win.ini of its own. After one warm-up run of
# each (page cache warm) it times BENCH_RUNS runs (5 unless told) of
#
#   quillnotes find TEXT C:\                       (every entry: a listing of every
#                                                   directory, every note file read once)
#   grep -r -i -F -c --include=quillmar.dat TEXT   (every note file read, in the same
#                                                   UTF-8 locale)
#
# with TEXT "in dir 123" (BENCH_TEXT), and prints the medians and their ratio. It checks
# that quillnotes exits with 0 and prints one line for each note that holds the text, as
# counted from the note files themselves. The exit code is 0 when every check passed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
runs=${BENCH_RUNS:-5}
tree=${BENCH_TREE:-"20000 10000 10000 20"}
text=${BENCH_TEXT:-"in dir 123"}

# shellcheck source=common.sh
source "$here/common.sh"
bench_prepare "$repo"
quillnotes=$bin/quillnotes
make_tree=$bin/make_tree

work=$(mktemp -d "${TMPDIR:-/tmp}/quillnotes-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/tree
mkdir -p "$work/config/quillmar"
printf '[drives]\nC=%s\n' "$root" >"$work/config/quillmar/win.ini"
export XDG_CONFIG_HOME=$work/config
# grep folds case by the locale; both search UTF-8 text.
export LC_ALL=C.UTF-8

read -r dirs both one entries <<<"$tree"
echo "Generating the tree: $dirs directories, $both with both files, $one with one, $entries entries each..."
"$make_tree" "$root" "$dirs" "$both" "$one" "$entries" >/dev/null
(cd "$root" && "$quillnotes" orphans -r) | awk -F'\t' '{ print $1 "/" $2 }' | tr '\n' '\0' |
    xargs -0 -r touch
left=$(cd "$root" && "$quillnotes" orphans -r | wc -l)
[ "$left" -eq 0 ] || fail "$left notes still without their entry after making the files"
files=$(find "$root" -type f | wc -l)
notefiles=$(find "$root" -iname quillmar.dat | wc -l)
echo "  $files files, $notefiles note files"

# One line for each note holding the text: a record is a name and a note, each ended by NUL.
expected=$(find "$root" -iname quillmar.dat -print0 | xargs -0 cat | tr '\0' '\n' |
    grep -ciF -e "$text" || true)

run_quillnotes() {
    local start end rc=0
    start=$(now)
    (cd "$root" && "$quillnotes" find "$text" 'C:\' >"$work/out.txt" 2>"$work/err.txt") || rc=$?
    end=$(now)
    quillnotes_seconds=$(elapsed "$start" "$end")
    [ "$rc" -eq 0 ] || fail "quillnotes exited with $rc: $(head -c 300 "$work/err.txt")"
    local found
    found=$(wc -l <"$work/out.txt")
    [ "$found" -eq "$expected" ] || fail "quillnotes found $found entries, not $expected"
}

run_grep() {
    local start end
    start=$(now)
    grep -r -i -F -c --include=quillmar.dat --include=QUILLMAR.DAT -e "$text" "$root" \
        >/dev/null || true
    end=$(now)
    grep_seconds=$(elapsed "$start" "$end")
}

run_quillnotes
run_grep
quillnotes_times=() grep_times=()
for ((i = 1; i <= runs; i++)); do
    run_quillnotes
    quillnotes_times+=("$quillnotes_seconds")
    run_grep
    grep_times+=("$grep_seconds")
done
q=$(median "${quillnotes_times[@]}")
g=$(median "${grep_times[@]}")
ratio=$(awk -v q="$q" -v g="$g" 'BEGIN { if (g > 0) printf "%.2f", q / g; else print "-" }')

echo "  quillnotes runs (s): ${quillnotes_times[*]}; grep runs (s): ${grep_times[*]}"
echo
echo "Medians of $runs runs, page cache warm, searching \"$text\" ($expected entries found):"
printf '%-8s %8s %12s %8s %8s\n' dirs "notes" "quillnotes s" "grep s" ratio
printf '%-8s %8s %12s %8s %8s\n' "$dirs" "$notefiles" "$q" "$g" "$ratio"
echo
[ "$failed" -eq 0 ] && echo "All checks passed." || echo "Some checks FAILED." >&2
exit "$failed"
