#!/usr/bin/env bash
# Benchmark of `mergator 'C:\' /S`: a walk of a whole drive, on a small and a large
# generated tree, against `find ROOT -type d` over the same tree.
#
#   bench/mergator.sh
#
# Builds the optimised programs (the default preset; with BENCH_BUILD_DIR=DIR, that
# build directory instead, so as not to disturb a build in progress), generates the
# trees with make_tree in a temporary directory, maps drive C: to each through a
# win.ini of its own and, after one warm-up run of each program, times BENCH_RUNS runs
# (3 unless told) of mergator, each on a fresh copy of the tree since mergator rewrites
# its files, and of find. It prints the medians, mergator's peak memory, and checks
# that each run exits with 0 and reports BOTH + ONE directories synchronized, and that
# the peak memory of the large tree is not above the small tree's by more than a
# quarter. The exit code is 0 when every check passed.
#
# The trees, as DIRS BOTH ONE ENTRIES (see make_tree.cpp), can be changed with
# BENCH_SMALL and BENCH_LARGE, e.g. BENCH_LARGE="50000 5000 5000 100".
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
runs=${BENCH_RUNS:-3}
small=${BENCH_SMALL:-"2000 200 200 100"}
large=${BENCH_LARGE:-"20000 2000 2000 100"}

# shellcheck source=common.sh
source "$here/common.sh"
bench_prepare "$repo"
mergator=$bin/mergator
make_tree=$bin/make_tree

work=$(mktemp -d "${TMPDIR:-/tmp}/mergator-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
run=$work/run # the copy mergator works on; drive C: maps to it
mkdir -p "$work/config/quillmar"
printf '[drives]\nC=%s\n' "$run" >"$work/config/quillmar/win.ini"

now() { echo "${EPOCHREALTIME/,/.}"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

failed=0
fail() {
    echo "FAILED: $*" >&2
    failed=1
}

# A fresh copy of the master tree, written out so that the journal commits of the copy
# are not paid by the first fsync of the run that follows.
fresh_copy() {
    rm -rf "$run"
    cp -a "$1" "$run"
    sync
}

# Runs mergator over drive C: once; sets run_seconds and run_kib and checks the result.
run_mergator() {
    local expected=$1 label=$2 start end rc=0
    start=$(now)
    (cd "$run" && XDG_CONFIG_HOME="$work/config" /usr/bin/time -f '%e %M' -o "$work/time.txt" \
        "$mergator" "C:\\" /S >"$work/out.txt" 2>"$work/err.txt") || rc=$?
    end=$(now)
    run_seconds=$(elapsed "$start" "$end")
    run_kib=$(awk 'END { print $2 }' "$work/time.txt")
    local reported
    reported=$(sed -n 's/^\([0-9]*\) director\(y\|ies\) synchronized\.$/\1/p' "$work/out.txt")
    [ "$rc" -eq 0 ] || fail "$label: mergator exited with $rc: $(head -c 300 "$work/err.txt")"
    [ "$reported" = "$expected" ] ||
        fail "$label: mergator reported '${reported:-nothing}' directories synchronized, not $expected"
    if [ -s "$work/err.txt" ]; then
        echo "note: $label: mergator wrote to stderr: $(head -c 300 "$work/err.txt")" >&2
    fi
}

run_find() {
    local start end
    start=$(now)
    find "$run" -type d >/dev/null
    end=$(now)
    find_seconds=$(elapsed "$start" "$end")
}

rows=()
declare -A peak
for tree in small large; do
    read -r dirs both one entries <<<"${!tree}"
    expected=$((both + one))
    master=$work/master-$tree
    echo "Generating the $tree tree: $dirs directories, $both with both files, $one with one," \
        "$entries entries each..."
    "$make_tree" "$master" "$dirs" "$both" "$one" "$entries" >/dev/null

    # Warm-up: the programs and the tree in the page cache.
    fresh_copy "$master"
    run_mergator "$expected" "$tree warm-up"
    fresh_copy "$master"
    run_find

    merge_times=() find_times=() kibs=()
    for ((i = 1; i <= runs; i++)); do
        fresh_copy "$master"
        run_find
        find_times+=("$find_seconds")
        run_mergator "$expected" "$tree run $i"
        merge_times+=("$run_seconds")
        kibs+=("$run_kib")
    done
    m=$(median "${merge_times[@]}")
    f=$(median "${find_times[@]}")
    k=$(printf '%s\n' "${kibs[@]}" | sort -g | tail -1)
    peak[$tree]=$k
    ratio=$(awk -v m="$m" -v f="$f" 'BEGIN { if (f > 0) printf "%.0f", m / f; else print "-" }')
    per_dir=$(awk -v m="$m" -v d="$expected" 'BEGIN { printf "%.2f", m * 1000 / d }')
    rows+=("$(printf '%-6s %7s %7s %12s %10s %8s %12s %14s' "$tree" "$dirs" "$expected" "$m" "$f" \
        "$ratio" "$per_dir" "$k")")
    echo "  mergator runs (s): ${merge_times[*]}; find runs (s): ${find_times[*]}"
done

echo
echo "Medians of $runs runs, page cache warm:"
printf '%-6s %7s %7s %12s %10s %8s %12s %14s\n' tree dirs synced "mergator s" "find s" ratio \
    "ms/synced" "mergator KiB"
printf '%s\n' "${rows[@]}"
echo
echo "Peak memory of mergator: small tree ${peak[small]} KiB, large tree ${peak[large]} KiB."
if [ $((peak[large] * 4)) -gt $((peak[small] * 5)) ]; then
    fail "peak memory grows with the tree: ${peak[small]} KiB -> ${peak[large]} KiB"
else
    echo "Memory does not grow with the tree."
fi
[ "$failed" -eq 0 ] && echo "All checks passed." || echo "Some checks FAILED." >&2
exit "$failed"
