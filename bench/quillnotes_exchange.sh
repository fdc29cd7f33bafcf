#!/usr/bin/env bash
# Benchmark of `quillnotes export` and `quillnotes import`, each against a floor of the reads
# and writes it cannot do without, timed in the same run.
#
#   bench/quillnotes_exchange.sh [--files N] [--tree-dirs N] [--small-tree-dirs N]
#                                [--tree-entries N] [--runs N]
#
# Builds the optimised programs (as bench/quillnotes.sh does; BENCH_BUILD_DIR=DIR for another
# build directory) and generates, in a temporary directory (TMPDIR):
#
#   one  a directory of --files files (BENCH_FILES, 100,000 unless told) with a note file,
#        by make_notes_dir;
#   tree a tree of --tree-dirs directories (BENCH_TREE_DIRS, 15,000) of --tree-entries
#        entries (BENCH_TREE_ENTRIES, 15) with a note file each, by make_tree, the files its
#        notes name made;
#   small a tree like it of --small-tree-dirs directories (BENCH_SMALL_TREE_DIRS, a quarter
#        of the tree's), for the peak memory of an import at two sizes.
#
# Each is exported (`export`, and `export -r` for the tree) and the export imported back
# into it after its note files were removed, so that every note is written anew. The jobs
# and their floors, each run once to warm the page cache and then BENCH_RUNS times (5) in
# turn with its floor, the floor right after it:
#
#   export one   quillnotes export DIR         ls -f DIR, cat of its note file, cat of the
#                                              export's bytes
#   import one   quillnotes import FILE DIR    import_floor: the input read, each directory
#   import tree  quillnotes import FILE ROOT   listed once, each note file the import leaves
#                                              written beside it, synced, renamed, the
#                                              directory synced (import_floor.cpp)
#
# It prints for each job the median of its runs, of the floor's, and the median of the
# ratios of each pair (--runs, BENCH_RUNS). Then the peak memory (maximum resident set size)
# of the import of each tree, and how much it grows from the small tree to the large one
# beside how much the input grows: an import holds one directory's entries at a time, so it
# should grow with the largest directory, not with the file. It checks that each import exits with 0, writes nothing on standard
# error, and leaves notes whose export is the file imported, byte for byte. The exit code
# is 0 when every check passed. BENCH_QUILLNOTES=PROGRAM times another quillnotes (an
# older build) against the same floors.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
runs=${BENCH_RUNS:-5}
files=${BENCH_FILES:-100000}
tree_dirs=${BENCH_TREE_DIRS:-15000}
small_tree_dirs=${BENCH_SMALL_TREE_DIRS:-}
tree_entries=${BENCH_TREE_ENTRIES:-15}
while [ $# -gt 0 ]; do
    case $1 in
    --files) files=$2 ;;
    --tree-dirs) tree_dirs=$2 ;;
    --small-tree-dirs) small_tree_dirs=$2 ;;
    --tree-entries) tree_entries=$2 ;;
    --runs) runs=$2 ;;
    *)
        echo "usage: $0 [--files N] [--tree-dirs N] [--small-tree-dirs N] [--tree-entries N]" \
            "[--runs N]" >&2
        exit 2
        ;;
    esac
    shift 2
done
small_tree_dirs=${small_tree_dirs:-$((tree_dirs / 4))}

# shellcheck source=common.sh
source "$here/common.sh"
bench_prepare "$repo"
quillnotes=${BENCH_QUILLNOTES:-$bin/quillnotes}
floor=$bin/import_floor

work=$(mktemp -d "${TMPDIR:-/tmp}/quillnotes-exchange.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/quillmar"
printf '[drives]\nC=%s\n' "$work" >"$work/config/quillmar/win.ini"
export XDG_CONFIG_HOME=$work/config
export LC_ALL=C.UTF-8

# The seconds a command takes, its output thrown away, in `seconds`.
timed() {
    local start end
    start=$(now)
    "$@" >/dev/null 2>"$work/err.txt" || fail "$1 exited with $?: $(head -c 300 "$work/err.txt")"
    end=$(now)
    seconds=$(elapsed "$start" "$end")
}

forget_notes() {
    find "$1" \( -iname quillmar.dat -o -name .floor \) -delete
}

# A job: its name, a preparation run before each timing of either command, the command and
# its floor (as words of one string each, split by the shell).
rows=()
job() {
    local name=$1 prepare=$2 command=$3 floor_command=$4
    local times=() floors=() ratios=()
    for ((i = 0; i <= runs; i++)); do
        $prepare
        # shellcheck disable=SC2086
        timed $command
        local a=$seconds
        $prepare
        # shellcheck disable=SC2086
        timed $floor_command
        local b=$seconds
        ((i == 0)) && continue
        times+=("$a") floors+=("$b") ratios+=("$(ratio "$a" "$b")")
    done
    echo "  $name: runs (s) ${times[*]}; floor (s) ${floors[*]}; ratios ${ratios[*]}"
    rows+=("$(printf '%-12s %10s %10s %10s' "$name" "$(median "${times[@]}")" \
        "$(median "${floors[@]}")" "$(median "${ratios[@]}")")")
}

nothing() { :; }

# Imports the file into the directory its notes came from, its note files removed, and
# checks the notes it leaves: their export is the file.
check_import() {
    local file=$1 dir=$2 recursive=$3
    forget_notes "$dir"
    (cd "$dir" && "$quillnotes" import "$file" >"$work/out.txt" 2>"$work/err.txt") ||
        fail "import of $file exited with $?"
    [ -s "$work/err.txt" ] && fail "import of $file said: $(head -c 300 "$work/err.txt")"
    # shellcheck disable=SC2086
    (cd "$dir" && "$quillnotes" export $recursive) | cmp -s - "$file" ||
        fail "the notes imported from $file do not export as it"
}

# The note files the import leaves, where import_floor finds them.
save_notes() {
    local root=$1 saved=$2
    (cd "$root" && find . -name QUILLMAR.DAT -print0 | xargs -0 -r cp --parents -t "$saved")
}

echo "Generating a directory of $files files..."
one=$work/one
"$bin/make_notes_dir" "$one" "$files" >/dev/null
(cd "$one" && "$quillnotes" export) >"$work/one.jsonl"
cp "$one/QUILLMAR.DAT" "$work/one.dat"
echo "  $(wc -l <"$work/one.jsonl") notes exported"

# A tree of notes and its export: its name and its number of directories.
make_tree() {
    local name=$1 dirs=$2
    echo "Generating a tree of $dirs directories of $tree_entries entries..."
    "$bin/make_tree" "$work/$name" "$dirs" "$dirs" 0 "$tree_entries" >/dev/null
    (cd "$work/$name" && "$quillnotes" orphans -r) | awk -F'\t' '{ print $1 "/" $2 }' |
        tr '\n' '\0' | xargs -0 -r touch
    (cd "$work/$name" && "$quillnotes" export -r) >"$work/$name.jsonl"
    echo "  $(wc -l <"$work/$name.jsonl") notes exported"
}
make_tree tree "$tree_dirs"
make_tree small "$small_tree_dirs"
tree=$work/tree

check_import "$work/one.jsonl" "$one" ""
check_import "$work/tree.jsonl" "$tree" "-r"
check_import "$work/small.jsonl" "$work/small" "-r"
mkdir -p "$work/saved-one" "$work/saved-tree"
save_notes "$one" "$work/saved-one"
save_notes "$tree" "$work/saved-tree"

export_floor() {
    ls -f "$one" >/dev/null
    cat "$one/QUILLMAR.DAT" >/dev/null
    cat "$work/one.jsonl"
}
export_one() { (cd "$one" && exec "$quillnotes" export); }
import_one() { (cd "$one" && exec "$quillnotes" import "$work/one.jsonl"); }
import_tree() { (cd "$tree" && exec "$quillnotes" import "$work/tree.jsonl"); }
forget_one() { forget_notes "$one"; }
forget_tree() { forget_notes "$tree"; }

echo "Timing..."
job "export one" nothing export_one export_floor
job "import one" forget_one import_one "$floor $work/one.jsonl $work/saved-one $one"
job "import tree" forget_tree import_tree "$floor $work/tree.jsonl $work/saved-tree $tree"
check_import "$work/one.jsonl" "$one" ""

# The peak memory of an import of a tree, in KiB, in `peak`, the tree's note files removed.
peak_of_import() {
    local name=$1
    forget_notes "$work/$name"
    (cd "$work/$name" && /usr/bin/time -f '%M' -o "$work/peak.txt" "$quillnotes" import \
        "$work/$name.jsonl" >/dev/null 2>"$work/err.txt") || fail "import of $name exited with $?"
    peak=$(tail -n 1 "$work/peak.txt")
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
peak_of_import small
small_peak=$peak
peak_of_import tree
tree_peak=$peak
small_bytes=$(wc -c <"$work/small.jsonl")
tree_bytes=$(wc -c <"$work/tree.jsonl")

echo
echo "Medians of $runs runs on $(df -T "$work" | awk 'NR == 2 { print $2 }'), page cache warm:"
printf '%-12s %10s %10s %10s\n' job "seconds" "floor s" "x floor"
printf '%s\n' "${rows[@]}"
echo "(goals: export x floor <= 1.5, import x floor <= 2)"
echo
echo "Peak memory (max RSS) of import:"
printf '%-12s %12s %14s\n' tree "input MiB" "peak MiB"
printf '%-12s %12s %14s\n' "$small_tree_dirs dirs" "$(mib $((small_bytes / 1024)))" "$(mib "$small_peak")"
printf '%-12s %12s %14s\n' "$tree_dirs dirs" "$(mib $((tree_bytes / 1024)))" "$(mib "$tree_peak")"
echo "growth: the input by $(mib $(((tree_bytes - small_bytes) / 1024))) MiB, the peak by" \
    "$(mib $((tree_peak - small_peak))) MiB (goal: the peak grows with the largest directory," \
    "not with the input)"
echo
[ "$failed" -eq 0 ] && echo "All checks passed." || echo "Some checks FAILED." >&2
exit "$failed"
