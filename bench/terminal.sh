#!/usr/bin/env bash
# Benchmark of the terminal driver, in tmux: the bytes quillmar writes to the terminal for
# one Down and for one PageDown in a directory of 10,000 entries, and the time from start
# to the first full screen.
#
#   bench/terminal.sh
#
# Builds the optimised programs (the default preset; with BENCH_BUILD_DIR=DIR, that build
# directory instead), makes BENCH_ENTRIES files (10000 unless told) in a temporary
# directory mapped as drive C:, and runs quillmar there in an 80 by 25 tmux pane on a
# private server. The pane's output is copied to a file (tmux pipe-pane), so the bytes of
# a key are what the file grew by until it stays still. The start time runs from the
# command being started until the pane shows the listing and the scroll bar; BENCH_RUNS
# starts (3 unless told) give the median. The exit code is 0 when every run ended with 0.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
entries=${BENCH_ENTRIES:-10000}
runs=${BENCH_RUNS:-3}
build=${BENCH_BUILD_DIR:-}
if [ -z "$build" ]; then
    (cd "$repo" && scripts/setup && cmake --workflow --preset default >/dev/null)
    build=$repo/build/default
fi
build=$(cd "$build" && pwd)
quillmar=$build/bin/quillmar

work=$(mktemp -d)
# A server of its own for each run: a new one on the socket of a server that is still
# shutting down would not start.
socket=$work/tmux-0.sock
tmux_() { tmux -S "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/c/big" "$work/config/quillmar"
printf '[drives]\nC=%s\n' "$work/c" >"$work/config/quillmar/win.ini"
(cd "$work/c/big" && seq -f "F%05g.TXT" 1 "$entries" | xargs touch)

now_ms() { date +%s%3N; }
screen() { tmux_ capture-pane -p -t main; }
# Waits until the pane shows the text (a fixed string), for at most 60 seconds.
wait_for() {
    local end=$(($(now_ms) + 60000))
    until screen | grep -qF -- "$1"; do
        [ "$(now_ms)" -lt "$end" ] || { echo "timed out waiting for: $1" >&2; screen >&2; exit 1; }
        sleep 0.005
    done
}
size_of() { stat -c %s "$work/out"; }
# Waits until the copied output has grown and then stayed still for 300 ms.
settled_size() {
    local before=$1 last now stable=0 end=$(($(now_ms) + 30000))
    last=$(size_of)
    while [ "$stable" -lt 30 ] || [ "$last" -eq "$before" ]; do
        [ "$(now_ms)" -lt "$end" ] || break
        sleep 0.01
        now=$(size_of)
        if [ "$now" -eq "$last" ]; then stable=$((stable + 1)); else stable=0; last=$now; fi
    done
    echo "$last"
}

start_times=()
failures=0
for run in $(seq 1 "$runs"); do
    socket=$work/tmux-$run.sock
    tmux_ -f /dev/null new-session -d -s main -x 80 -y 25 "sleep 3600"
    tmux_ set -g status off
    : >"$work/out"
    tmux_ pipe-pane -t main -o "cat >> '$work/out'"
    started=$(now_ms)
    tmux_ respawn-pane -k -t main "cd '$work/c/big' && XDG_CONFIG_HOME='$work/config' '$quillmar' 'C:\\BIG'; echo \"exit \$?\" > '$work/exit'; sleep 3600"
    wait_for "$((entries + 1)) files"
    wait_for "▼"
    start_times+=($(($(now_ms) - started)))
    if [ "$run" -eq 1 ]; then
        base=$(settled_size 0)
        tmux_ send-keys -t main Down
        after_down=$(settled_size "$base")
        tmux_ send-keys -t main PageDown
        after_page=$(settled_size "$after_down")
        down_bytes=$((after_down - base))
        page_bytes=$((after_page - after_down))
        first_screen_bytes=$base
    fi
    tmux_ send-keys -t main M-F4
    wait_for_exit_end=$(($(now_ms) + 30000))
    until [ -s "$work/exit" ] || [ "$(now_ms)" -gt "$wait_for_exit_end" ]; do sleep 0.01; done
    [ "$(cat "$work/exit" 2>/dev/null)" = "exit 0" ] || failures=$((failures + 1))
    rm -f "$work/exit" "$work/c/big/QUILLMAR.DAT"
    tmux_ kill-server
done

median=$(printf '%s\n' "${start_times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "quillmar in tmux, 80x25, $entries entries:"
echo "  bytes of the first screen:    $first_screen_bytes"
echo "  bytes for one Down:           $down_bytes"
echo "  bytes for one PageDown:       $page_bytes"
echo "  start to first full screen:   ${median} ms (median of $runs: ${start_times[*]})"
[ "$failures" -eq 0 ] || { echo "$failures run(s) did not end with exit code 0" >&2; exit 1; }
