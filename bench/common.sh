# Shared by the benchmark scripts: sourced, never run.
#
# Installs /usr/bin/time (the peak resident set size) when it is missing, builds the
# optimised programs (the default preset; with BENCH_BUILD_DIR=DIR, that build directory
# instead, so as not to disturb a build in progress) and sets `bin` to where they are.
bench_prepare() {
    local repo=$1
    if [ ! -x /usr/bin/time ]; then
        echo "Installing: time"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        export DEBIAN_FRONTEND=noninteractive
        $sudo apt-get update -qq
        $sudo apt-get install -y -qq time
    fi
    echo "Building the optimised programs..."
    if [ -n "${BENCH_BUILD_DIR:-}" ]; then
        cmake -S "$repo" -B "$BENCH_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DQUILLMAR_TESTS=OFF >/dev/null
        cmake --build "$BENCH_BUILD_DIR" >/dev/null
        bin=$(cd "$BENCH_BUILD_DIR" && pwd)/bin
    else
        (cd "$repo" && cmake --workflow --preset default >/dev/null)
        bin=$repo/build/default/bin
    fi
}

# Timing and the figures of several runs.
now() { echo "${EPOCHREALTIME/,/.}"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# A failed check is told on standard error and makes the script's exit code 1.
failed=0
fail() {
    echo "FAILED: $*" >&2
    failed=1
}
