#!/usr/bin/env bash
# Benchmark of quillmar on directories of many files that all have notes: start-up to the
# first painted screen, and saving the notes, against floors run on the same directory.
#
#   bench/quillmar.sh [--large]
#
# Builds the optimised programs (the default preset; with BENCH_BUILD_DIR=DIR, that
# build directory instead, so as not to disturb a build in progress), generates with
# make_notes_dir, in a temporary directory, one directory of each size in BENCH_SIZES
# (1000 and 100000 files unless told; --large adds 1000000, which takes minutes), each with
# a QUILLMAR.DAT holding a record for every listed line, maps drive C: to the parent of those
# directories through a win.ini of its own, and runs quillmar in scripted mode (headless) on
# each:
#
# - start-up: the input is only `screen`; quillmar lists the directory, loads the notes,
#   paints, writes the screen and ends with its input, saving nothing. The screen must
#   show "Current directory=> C:\DIR" and the count of files plus QUILLMAR.DAT and [..].
# - save: the input is `text x`; quillmar types one character into the first note and,
#   as its input ends, saves the whole QUILLMAR.DAT. The saved file must be the old one
#   with that character in front of the first note, and hold as many records. Before
#   each run the old QUILLMAR.DAT is put back.
# - the floors, each run beside quillmar's run in the same round: `ls -f` (one listing) and
#   `ls` (a sorted listing) for the plain start-up, `find DIR -maxdepth 1 -printf '%s %T@ %p\n'`
#   (a listing with one status per entry) and `ls -l` for the start-up with size and time,
#   and for the save `ls -f` with a copy of the note file written and synced (`cp`, `sync`).
#
# It runs twice: on tmpfs (BENCH_TMPFS, /dev/shm unless told), where the disk does not enter
# the figures, and on the disk the bench runs from (BENCH_DISK, the repository's build
# directory unless told), page cache warm on both.
#
# After one warm-up run of each (page cache warm), it times BENCH_RUNS rounds (5 unless told):
# in each, every floor and then quillmar, so that each ratio is taken of runs made side by
# side, and a machine whose speed drifts moves both. Each figure is the median of those
# paired ratios; the times and the peak resident memory (from /usr/bin/time) are medians of
# the runs. For each size after the first it prints the growth of each time from the size
# before, and the peak memory an entry adds: the growth of the peak over the entries added.
# The start-up "with size and time" runs with the option on from quillmar.ini, so the size
# and last-write time of every file is shown. Each floor is started as quillmar is (from a
# subshell, under /usr/bin/time and timeout), so that only the programs differ. A run that
# takes longer than BENCH_LIMIT seconds (120 unless told) is stopped, and with it that size
# and any larger. The exit code is 0 when every check passed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)

# The whole bench once in each place, each as a run of its own.
if [ -z "${BENCH_PLACE:-}" ]; then
    status=0
    for place in "${BENCH_TMPFS:-/dev/shm}" "${BENCH_DISK:-$repo/build}"; do
        mkdir -p "$place"
        echo "=== In $place ($(stat -f -c %T "$place")) ==="
        BENCH_PLACE=$place "$0" "$@" || status=1
        echo
    done
    exit "$status"
fi
runs=${BENCH_RUNS:-5}
read -r -a sizes <<<"${BENCH_SIZES:-1000 100000}"
if [ "${1:-}" = --large ]; then sizes+=(1000000); fi
limit=${BENCH_LIMIT:-120}

# shellcheck source=common.sh
source "$here/common.sh"
bench_prepare "$repo"
quillmar=$bin/quillmar
make_notes_dir=$bin/make_notes_dir

work=$(mktemp -d "$BENCH_PLACE/quillmar-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root # drive C:
mkdir -p "$root" "$work/config/quillmar"
printf '[drives]\nC=%s\n' "$root" >"$work/config/quillmar/win.ini"
# A second system directory, the same drive, with the size and time columns switched on.
mkdir -p "$work/config-sizes/quillmar"
cp "$work/config/quillmar/win.ini" "$work/config-sizes/quillmar/"
printf '[options]\nsize=1\n' >"$work/config-sizes/quillmar/quillmar.ini"
printf 'screen\n' >"$work/startup.in"
printf 'text x\n' >"$work/save.in"

# The number of records of a note file: its NULs, two a record.
records() { tr -cd '\0' <"$1" | wc -c | awk '{ print int($1 / 2) }'; }

# Runs quillmar on C:\$1 with the input file $2; sets run_seconds, run_kib and run_rc
# (124 when stopped after $limit seconds). The screen goes to $work/screen.txt.
run_quillmar() {
    local dir=$1 input=$2 label=$3 config=${4:-$work/config} start end
    rm -f "$work/screen.txt"
    run_rc=0
    start=$(now)
    (cd "$root" && XDG_CONFIG_HOME="$config" QUILLMAR_DRIVER=headless \
        QUILLMAR_INPUT="$input" QUILLMAR_SCREEN="$work/screen.txt" \
        /usr/bin/time -f '%e %M' -o "$work/time.txt" \
        timeout "$limit" "$quillmar" "C:\\$dir" >"$work/out.txt" 2>"$work/err.txt") ||
        run_rc=$?
    end=$(now)
    run_seconds=$(elapsed "$start" "$end")
    run_kib=$(awk 'END { print $2 }' "$work/time.txt")
    if [ "$run_rc" -eq 124 ]; then
        fail "$label: stopped after $limit s"
    elif [ "$run_rc" -ne 0 ]; then
        fail "$label: quillmar exited with $run_rc: $(head -c 300 "$work/err.txt")"
    elif [ -s "$work/err.txt" ]; then
        echo "note: $label: quillmar wrote to stderr: $(head -c 300 "$work/err.txt")" >&2
    fi
}

# The screen of a start-up run names the directory and counts its lines.
check_screen() {
    local dir=$1 expected=$2 label=$3 header
    header=$(grep -m1 'Current directory=>' "$work/screen.txt" 2>/dev/null || true)
    if ! [[ "$header" =~ Current\ directory=\>\ C:\\$dir\ +$expected\ files ]]; then
        fail "$label: the screen's header is '${header:-missing}', not C:\\$dir with $expected files"
    fi
}

# A save run leaves the old note file with an x in front of the first note.
check_saved() {
    local dat=$1 original=$2 label=$3 name_bytes before after
    name_bytes=$(($(head -c 300 "$original" | tr '\0' '\n' | head -1 | wc -c)))
    if ! cmp -s <(head -c "$name_bytes" "$original"; printf x; tail -c "+$((name_bytes + 1))" "$original") \
        "$dat"; then
        fail "$label: the saved QUILLMAR.DAT is not the old one with 'x' in front of the first note;" \
            "its first record: $(head -c 120 "$dat" | tr '\0' '|')"
    fi
    before=$(records "$original")
    after=$(records "$dat")
    [ "$before" = "$after" ] || fail "$label: the saved QUILLMAR.DAT has $after records, not $before"
}

restore_notes() {
    cp "$2" "$root/$1/QUILLMAR.DAT"
    sync
}

# Times one floor command on the directory; sets floor_seconds.
run_floor() {
    local dir=$root/$1 start end
    shift
    local command=(ls "$@" "$dir")
    [ "${1:-}" = find ] && command=(find "$dir" -maxdepth 1 -printf '%s %T@ %p\n')
    [ "${1:-}" = save ] &&
        command=(sh -c 'ls -f "$1" >/dev/null && cp "$1/QUILLMAR.DAT" "$2" && sync "$2"' sh
            "$dir" "$work/floor-copy.dat")
    # Started as quillmar is, so that the launch costs both the same.
    start=$(now)
    (cd "$root" && /usr/bin/time -f '%e %M' -o "$work/floor-time.txt" \
        timeout "$limit" "${command[@]}" >/dev/null)
    end=$(now)
    floor_seconds=$(elapsed "$start" "$end")
    rm -f "$work/floor-copy.dat"
}
# Here a figure is told as how many times its floor the program took.
times_floor() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print 0 }'; }
shown() { awk -v r="$1" 'BEGIN { printf "x%.2f", r }'; }

# Per size: the medians of the times (s), the peaks (KiB) and the paired ratios.
declare -A start_s start_k sizes_s sizes_k save_s save_k
declare -A r_f r_ls r_find r_lsl r_save
stopped=""
for files in "${sizes[@]}"; do
    dir=F$files
    echo "Generating a directory of $files files with notes..."
    count=$("$make_notes_dir" "$root/$dir" "$files")
    expected=$((files + 2)) # and QUILLMAR.DAT and [..]
    [ "$count" -eq "$expected" ] || fail "$files files: make_notes_dir wrote $count records"
    original=$work/notes-$files.dat
    cp "$root/$dir/QUILLMAR.DAT" "$original"
    sync

    # Warm-up: the program and the directory in the page cache.
    run_floor "$dir" -l
    run_quillmar "$dir" "$work/startup.in" "$files files, warm-up"
    [ "$run_rc" -eq 124 ] && { stopped=$files; break; }
    check_screen "$dir" "$expected" "$files files, warm-up"
    run_quillmar "$dir" "$work/startup.in" "$files files, size and time warm-up" "$work/config-sizes"
    restore_notes "$dir" "$original"
    run_quillmar "$dir" "$work/save.in" "$files files, save warm-up"
    check_saved "$root/$dir/QUILLMAR.DAT" "$original" "$files files, save warm-up"
    restore_notes "$dir" "$original"

    st=() sk=() zt=() zk=() vt=() vk=() rf=() rls=() rfind=() rlsl=() rsave=()
    for ((i = 1; i <= runs; i++)); do
        run_floor "$dir" -f
        f=$floor_seconds
        run_floor "$dir"
        plain=$floor_seconds
        run_quillmar "$dir" "$work/startup.in" "$files files, start-up run $i"
        [ "$run_rc" -eq 124 ] && { stopped=$files; break 2; }
        check_screen "$dir" "$expected" "$files files, start-up run $i"
        cmp -s "$original" "$root/$dir/QUILLMAR.DAT" ||
            fail "$files files, start-up run $i: QUILLMAR.DAT changed though nothing was typed"
        st+=("$run_seconds") sk+=("$run_kib")
        rf+=("$(times_floor "$run_seconds" "$f")") rls+=("$(times_floor "$run_seconds" "$plain")")

        run_floor "$dir" find
        found=$floor_seconds
        run_floor "$dir" -l
        long=$floor_seconds
        run_quillmar "$dir" "$work/startup.in" "$files files, size and time run $i" "$work/config-sizes"
        [ "$run_rc" -eq 124 ] && { stopped=$files; break 2; }
        check_screen "$dir" "$expected" "$files files, size and time run $i"
        zt+=("$run_seconds") zk+=("$run_kib")
        rfind+=("$(times_floor "$run_seconds" "$found")") rlsl+=("$(times_floor "$run_seconds" "$long")")

        run_floor "$dir" save
        copy=$floor_seconds
        run_quillmar "$dir" "$work/save.in" "$files files, save run $i"
        [ "$run_rc" -eq 124 ] && { stopped=$files; break 2; }
        check_saved "$root/$dir/QUILLMAR.DAT" "$original" "$files files, save run $i"
        vt+=("$run_seconds") vk+=("$run_kib")
        rsave+=("$(times_floor "$run_seconds" "$copy")")
        restore_notes "$dir" "$original"
    done
    start_s[$files]=$(median "${st[@]}") start_k[$files]=$(median "${sk[@]}")
    sizes_s[$files]=$(median "${zt[@]}") sizes_k[$files]=$(median "${zk[@]}")
    save_s[$files]=$(median "${vt[@]}") save_k[$files]=$(median "${vk[@]}")
    r_f[$files]=$(median "${rf[@]}") r_ls[$files]=$(median "${rls[@]}")
    r_find[$files]=$(median "${rfind[@]}") r_lsl[$files]=$(median "${rlsl[@]}")
    r_save[$files]=$(median "${rsave[@]}")
    echo "  start-up / ls -f: ${rf[*]}; size and time / ls -l: ${rlsl[*]}; save / its floor: ${rsave[*]}"
    rm -rf "${root:?}/$dir" "$original"
done

measured=()
for files in "${sizes[@]}"; do
    [ "$files" = "$stopped" ] && break
    [ -n "${start_s[$files]:-}" ] || break
    measured+=("$files")
done
echo
echo "Medians of $runs rounds, page cache warm; each ratio the median of the rounds' ratios of"
echo "quillmar's run to the floor's run beside it:"
format='%9s %9s %8s %8s %9s %10s %9s %9s %9s %10s\n'
printf "$format" files "start s" "/ ls -f" "/ ls" "peak KiB" "size,time s" "/ find" "/ ls -l" "save s" "/ floor"
for files in "${measured[@]}"; do
    printf "$format" "$files" "${start_s[$files]}" "$(shown "${r_f[$files]}")" \
        "$(shown "${r_ls[$files]}")" "${start_k[$files]}" "${sizes_s[$files]}" \
        "$(shown "${r_find[$files]}")" "$(shown "${r_lsl[$files]}")" "${save_s[$files]}" \
        "$(shown "${r_save[$files]}")"
done
[ -n "$stopped" ] && printf '%9s %s\n' "$stopped" "stopped: a run took over $limit s"
if [ "${#measured[@]}" -ge 2 ]; then
    echo
    echo "Growth from each size to the next (the times' growth; the peak memory an entry adds):"
    grow='%22s %10s %12s %8s %12s %12s %10s\n'
    printf "$grow" sizes "start-up" "size, time" "save" "start-up B" "size, time B" "save B"
    growth() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "x%.1f", b / a; else print "-" }'; }
    per_entry() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.0f", (b - a) * 1024 / n }'; }
    for ((k = 1; k < ${#measured[@]}; k++)); do
        a=${measured[k - 1]} b=${measured[k]} n=$((measured[k] - measured[k - 1]))
        printf "$grow" "$a -> $b" "$(growth "${start_s[$a]}" "${start_s[$b]}")" \
            "$(growth "${sizes_s[$a]}" "${sizes_s[$b]}")" "$(growth "${save_s[$a]}" "${save_s[$b]}")" \
            "$(per_entry "${start_k[$a]}" "${start_k[$b]}" "$n")" \
            "$(per_entry "${sizes_k[$a]}" "${sizes_k[$b]}" "$n")" \
            "$(per_entry "${save_k[$a]}" "${save_k[$b]}" "$n")"
    done
fi
echo
[ "$failed" -eq 0 ] && echo "All checks passed." || echo "Some checks FAILED." >&2
exit "$failed"
