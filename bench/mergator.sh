#!/usr/bin/env bash
# Benchmark of `mergator 'C:\' /S`, a walk of a whole drive, against the least work such a
# walk can do, measured beside it in the same run: mergator_floor (mergator_floor.cpp) walks
# the same tree with one listing and one status of each directory and reads the two note
# files of each; with --write it also makes the writes a merge of that tree needs, synced as
# mergator syncs them. `find ROOT -type f` is timed beside them too.
#
#   bench/mergator.sh [--large]
#
# Builds the optimised programs (the default preset; with BENCH_BUILD_DIR=DIR, that
# build directory instead, so as not to disturb a build in progress; BENCH_MERGATOR=PROGRAM
# measures another mergator, an older build say, against the same floor). On tmpfs
# (BENCH_TMPFS, /dev/shm unless told) and on the disk the bench runs from (BENCH_DISK, the
# repository's build directory unless told) it generates with make_tree a tree of
# each size of BENCH_SIZES directories ("2000 20000" unless told), eight in ten holding both
# note files and one in ten one of them, of BENCH_FILES entries each (50 unless told), and
# puts an empty file in each directory for each entry. Drive C: maps to the tree through a
# win.ini of its own.
#
# --large adds 200,000 directories, on tmpfs only (synced on the disk, one run there takes
# far longer than the whole bench). 200,000 directories of 50 files are ten million files,
# and /dev/shm holds about three million inodes, shared with whatever else runs: with
# --large every size gets BENCH_LARGE_FILES (4 unless told) empty files a directory, so that
# the sizes compare like with like, while the note files keep their BENCH_FILES entries.
# Check `df -i` first: the large tree takes about 1.4 million inodes.
#
# Each size's tree is made once in each place. make_tree writes its note files once, into
# a tree of its own on the disk (made of directories and note files alone, a twentieth of
# the inodes); the tree the programs walk is a copy of it with the empty files added. A run
# that needs the tree as generated gets it back: every file but the empty ones goes, and
# the note files are copied in anew from the generated tree (new files, as a fresh tree
# has them), which touches a few files a directory instead of every one.
# Then, after one warm-up run of each program, it times BENCH_RUNS paired runs (5 unless
# told) of:
#
# - in agreement: the tree once merged, so that no file changes: mergator against
#   mergator_floor and against find. The run must leave every file as it was (its inode
#   and its modification time);
# - changed: a fresh copy of the tree as generated, each of its directories with files to
#   merge: mergator against mergator_floor --write, each on a copy of its own. On the disk
#   each such run syncs two or three files a directory (about a minute for 20,000
#   directories, whatever the program), so there the changed job is timed only at the sizes
#   of BENCH_DISK_CHANGED ("2000" unless told; "2000 20000" adds half an hour, and the
#   growth on the disk).
#
# It prints for each the medians and the median of the ratios of the pairs, how each ratio
# grows from one size to the next, the system
# calls per directory of each program (strace -c, where strace is installed, at the sizes of
# BENCH_TRACED, "2000 20000" unless told: a traced run of 200,000 changed directories takes
# longer than the rest of the bench, and the calls a directory are the same at every size), and
# mergator's peak memory on trees of BENCH_MEMORY directories ("200 2000 20000" unless
# told), which must not grow by more than a quarter from the smallest to the largest. Each
# mergator run must exit with 0 and report the directories synchronized. The exit code is
# 0 when every check passed; the ratios are measured, never checked.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
runs=${BENCH_RUNS:-5}
read -r -a disk_changed <<<"${BENCH_DISK_CHANGED:-2000}"
read -r -a traced <<<"${BENCH_TRACED:-2000 20000}"
read -r -a sizes <<<"${BENCH_SIZES:-2000 20000}"
files=${BENCH_FILES:-50}
listed=$files
large=no
if [ "${1:-}" = --large ]; then
    sizes+=(200000)
    large=yes
    listed=${BENCH_LARGE_FILES:-4}
fi
read -r -a memory_sizes <<<"${BENCH_MEMORY:-200 2000 20000}"

# shellcheck source=common.sh
source "$here/common.sh"
bench_prepare "$repo"
mergator=${BENCH_MERGATOR:-$bin/mergator}
floor=$bin/mergator_floor
make_tree=$bin/make_tree
places=("${BENCH_TMPFS:-/dev/shm}" "${BENCH_DISK:-$repo/build}")

works=()
trap 'rm -rf "${works[@]}"' EXIT

# A tree as make_tree makes it, of `entries` entries in each note file.
generate() {
    local root=$1 count=$2 entries=$3
    rm -rf "$root"
    "$make_tree" "$root" "$count" $((count * 8 / 10)) $((count / 10)) "$entries" >/dev/null
}

# The empty files of a tree: `listed` in each directory, F0001.TXT and on.
listed_pattern='F[0-9][0-9][0-9][0-9].TXT'
add_listed() {
    local root=$1 listed=$2
    find "$root" -mindepth 1 -type d |
        awk -v n="$listed" '{ for (i = 1; i <= n; i++) printf "%s/F%04d.TXT\n", $0, i }' |
        xargs -d '\n' -r touch
}

# The tree at $work/tree as generated: its note files (and whatever a run made beside
# them) removed and copied in anew from $generated, written out so that the journal
# commits of making it are not paid by the first fsync of the run that follows.
fresh_tree() {
    find "$work/tree" -type f ! -name "$listed_pattern" -delete
    cp -a "$generated/." "$work/tree/"
    sync -f "$work/tree"
}

# Runs mergator over the drive whose root is the tree at $1 (drive C: of the win.ini in
# $config); sets seconds and checks the report.
run_mergator() {
    local tree=$1 label=$2 start end rc=0 reported
    start=$(now)
    (cd "$tree" && XDG_CONFIG_HOME="$config" "$mergator" "C:\\" /S >"$work/out.txt" \
        2>"$work/err.txt") || rc=$?
    end=$(now)
    seconds=$(elapsed "$start" "$end")
    reported=$(sed -n 's/^\([0-9]*\) director\(y\|ies\) synchronized\.$/\1/p' "$work/out.txt")
    [ "$rc" -eq 0 ] || fail "$label: mergator exited with $rc: $(head -c 300 "$work/err.txt")"
    [ "$reported" = "$synced" ] ||
        fail "$label: mergator reported '${reported:-nothing}' directories synchronized, not $synced"
}

run_floor() {
    local start end
    start=$(now)
    # In a subshell, as mergator is started: the launch costs both the same.
    ("$floor" "$@" >/dev/null)
    end=$(now)
    seconds=$(elapsed "$start" "$end")
}

run_find() {
    local start end
    start=$(now)
    (find "$1" -type f >/dev/null)
    end=$(now)
    seconds=$(elapsed "$start" "$end")
}

# Every file of a tree with its inode and its modification time.
snapshot() { (cd "$1" && find . -printf '%i %T@ %s %p\n' | sort -k4); }

# The calls of a traced run per directory: "all (name count, ...)" of those made at least
# once every two directories, the most frequent first.
calls_per_dir() {
    awk -v d="$dirs" '
        $1 ~ /^[0-9.]+$/ && $NF == "total" { total = $4 }
        $1 ~ /^[0-9.]+$/ && $NF != "total" { calls[$NF] = $4; names[++n] = $NF }
        END {
            for (i = 1; i <= n; i++)
                for (j = i + 1; j <= n; j++)
                    if (calls[names[j]] > calls[names[i]]) {
                        t = names[i]; names[i] = names[j]; names[j] = t
                    }
            line = ""
            for (i = 1; i <= n && calls[names[i]] / (d + 1) >= 0.5; i++)
                line = line (line == "" ? "" : ", ") sprintf("%s %.1f", names[i], calls[names[i]] / (d + 1))
            printf "%.1f (%s)", total / (d + 1), line
        }' "$1"
}

# Whether this size's runs are traced too (see the header).
traced_here() {
    command -v strace >/dev/null && [ "$where" = tmpfs ] && [[ " ${traced[*]} " == *" $dirs "* ]]
}

trace() {
    local log=$1
    shift
    strace -f -c -o "$log" "$@" >/dev/null 2>&1
}

rows=()
strace_rows=()
wheres=()
declare -A ratio_of
for dirs in "${sizes[@]}"; do
synced=$((dirs * 8 / 10 + dirs / 10))
echo "Generating $dirs directories of $files entries..."
generated_work=$(mktemp -d "${places[1]}/mergator-bench.XXXXXX")
works+=("$generated_work")
generated=$generated_work/tree
generate "$generated" "$dirs" "$files"
for place in "${places[@]}"; do
    # A large tree on the disk is passed over: see the header.
    if [ "$large" = yes ] && [ "$dirs" -ge 200000 ] && [ "$place" != "${places[0]}" ]; then
        continue
    fi
    work=$(mktemp -d "$place/mergator-bench.XXXXXX")
    works+=("$work")
    kind=$(stat -f -c %T "$work")
    where=disk
    if [ "$place" = "${places[0]}" ]; then where=tmpfs; fi
    [ "$dirs" = "${sizes[0]}" ] && wheres+=("$where: $place ($kind)")
    config=$work/config
    mkdir -p "$config/quillmar"
    printf '[drives]\nC=%s\n' "$work/tree" >"$config/quillmar/win.ini"
    echo "On $kind ($place): $dirs directories of $files entries, $listed files each..."

    # The tree in agreement: merged until nothing changes; the timed runs must change nothing.
    # (A directory that held one file is merged a second time: the file made from the other
    # one comes in that one's order.)
    mkdir "$work/tree"
    cp -a "$generated/." "$work/tree/"
    add_listed "$work/tree" "$listed"
    sync -f "$work/tree"
    run_mergator "$work/tree" "$where: first merge"
    run_mergator "$work/tree" "$where: second merge"
    before=$(snapshot "$work/tree")
    run_mergator "$work/tree" "$where: warm-up"
    run_floor "$work/tree"
    run_find "$work/tree"
    agree_m=() agree_f=() agree_r=() find_s=() find_r=()
    for ((i = 1; i <= runs; i++)); do
        run_floor "$work/tree"
        f=$seconds
        run_mergator "$work/tree" "$where: in agreement, run $i"
        m=$seconds
        run_find "$work/tree"
        agree_m+=("$m") agree_f+=("$f") find_s+=("$seconds")
        agree_r+=("$(ratio "$m" "$f")") find_r+=("$(ratio "$m" "$seconds")")
    done
    [ "$(snapshot "$work/tree")" = "$before" ] ||
        fail "$where: a run over a tree in agreement changed a file, its inode or its time"
    if traced_here; then
        (cd "$work/tree" && XDG_CONFIG_HOME="$config" trace "$work/m.strace" "$mergator" "C:\\" /S)
        trace "$work/f.strace" "$floor" "$work/tree"
        strace_rows+=("$dirs, in agreement: mergator $(calls_per_dir "$work/m.strace"); floor $(calls_per_dir "$work/f.strace")")
        changing=$(awk '$NF ~ /^(fsync|rename|renameat|renameat2|link|linkat|unlink|unlinkat)$/ { n += $4 } END { print n + 0 }' \
            "$work/m.strace")
        [ "$changing" -eq 0 ] || fail "$where: mergator made $changing syncs, renames, links or unlinks in a tree in agreement"
    fi

    # The tree as generated: every directory with files has something to merge.
    changed=yes
    if [ "$where" = disk ] && [[ " ${disk_changed[*]} " != *" $dirs "* ]]; then changed=no; fi
    change_m=() change_f=() change_r=()
    if [ "$changed" = yes ]; then
        fresh_tree
        run_mergator "$work/tree" "$where: changed, warm-up"
        for ((i = 1; i <= runs; i++)); do
            fresh_tree
            run_floor "$work/tree" --write
            f=$seconds
            fresh_tree
            run_mergator "$work/tree" "$where: changed, run $i"
            change_m+=("$seconds") change_f+=("$f") change_r+=("$(ratio "$seconds" "$f")")
        done
        if traced_here; then
            fresh_tree
            (cd "$work/tree" && XDG_CONFIG_HOME="$config" trace "$work/m.strace" "$mergator" "C:\\" /S)
            fresh_tree
            trace "$work/f.strace" "$floor" "$work/tree" --write
            strace_rows+=("$dirs, changed:      mergator $(calls_per_dir "$work/m.strace"); floor $(calls_per_dir "$work/f.strace")")
        fi
    fi
    rm -rf "$work/tree"

    ratio_of["agree $where $dirs"]=$(median "${agree_r[@]}")
    if [ "$changed" = yes ]; then ratio_of["change $where $dirs"]=$(median "${change_r[@]}"); fi
    rows+=("$(printf '%-8s %-14s %-6s %10s %10s %8s %10s %8s' "$dirs" "in agreement" "$where" \
        "$(median "${agree_m[@]}")" "$(median "${agree_f[@]}")" "$(median "${agree_r[@]}")" \
        "$(median "${find_s[@]}")" "$(median "${find_r[@]}")")")
    if [ "$changed" = yes ]; then
        rows+=("$(printf '%-8s %-14s %-6s %10s %10s %8s %10s %8s' "$dirs" "changed" "$where" \
            "$(median "${change_m[@]}")" "$(median "${change_f[@]}")" "$(median "${change_r[@]}")" \
            "-" "-")")
    fi
done
rm -rf "$generated_work"
done

# Peak memory, on trees without the entries' files: only the note files' size counts.
work=$(mktemp -d "${places[0]}/mergator-bench.XXXXXX")
works+=("$work")
config=$work/config
mkdir -p "$config/quillmar"
printf '[drives]\nC=%s\n' "$work/tree" >"$config/quillmar/win.ini"
kibs=()
for size in "${memory_sizes[@]}"; do
    echo "Peak memory: $size directories..."
    generate "$work/tree" "$size" 100
    synced=$((size * 8 / 10 + size / 10))
    (cd "$work/tree" && XDG_CONFIG_HOME="$config" /usr/bin/time -f '%M' -o "$work/time.txt" \
        "$mergator" "C:\\" /S >"$work/out.txt" 2>&1) || fail "memory, $size: mergator failed"
    kibs+=("$(tail -1 "$work/time.txt")")
    rm -rf "$work/tree"
done

echo
echo "mergator /S over ${sizes[*]} directories of $files entries and $listed files; medians of $runs paired runs, seconds:"
printf '%-8s %-14s %-6s %10s %10s %8s %10s %8s\n' dirs job where mergator floor "x floor" find "x find"
printf '%s\n' "${rows[@]}"
printf '(%s)\n' "${wheres[@]}"
echo "(goals: in agreement x floor <= 1.5 and x find <= 2.5 on tmpfs, at every size; changed"
echo " x floor <= 1.5 on tmpfs and <= 1.1 on disk)"
if [ "${#sizes[@]}" -gt 1 ]; then
    echo
    echo "Growth of x floor from one size to the next:"
    for job in agree change; do
        for where in tmpfs disk; do
            line=""
            for ((i = 1; i < ${#sizes[@]}; i++)); do
                a=${ratio_of["$job $where ${sizes[i - 1]}"]:-} b=${ratio_of["$job $where ${sizes[i]}"]:-}
                [ -n "$a" ] && [ -n "$b" ] || continue
                line="$line ${sizes[i - 1]} -> ${sizes[i]}: $a -> $b (x$(ratio "$b" "$a"));"
            done
            # A job timed at one size only in a place (changed, on the disk) has no growth.
            if [ -n "$line" ]; then echo "  $job, $where:${line%;}"; fi
        done
    done
fi
if [ "${#strace_rows[@]}" -gt 0 ]; then
    echo
    echo "System calls per directory (strace -c, on tmpfs):"
    printf '  %s\n' "${strace_rows[@]}"
fi
echo
line="Peak memory of mergator:"
for i in "${!memory_sizes[@]}"; do
    line="$line ${memory_sizes[$i]} directories ${kibs[$i]} KiB;"
done
echo "${line%;}."
smallest=${kibs[0]} largest=${kibs[${#kibs[@]} - 1]}
if [ $((largest * 4)) -gt $((smallest * 5)) ]; then
    fail "peak memory grows with the tree: $smallest KiB -> $largest KiB"
else
    echo "Memory does not grow with the tree."
fi
[ "$failed" -eq 0 ] && echo "All checks passed." || echo "Some checks FAILED." >&2
exit "$failed"
