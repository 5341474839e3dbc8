# Sourced by run.sh, display.sh and wine.sh (POSIX sh, set -eu), which set
# `root` to the repository: the tools check, the Release build into
# build-bench, CPU ticks and the game's window, the rows of the figures
# table and their verdicts, and the private X server (tests/procs.sh).
build="$root/build-bench"
. "$root/tests/procs.sh"

# need_tools TOOL...: stop with status 2, naming the first tool missing.
need_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || {
            echo "${0##*/} needs $tool (./deps.sh test installs it)" >&2
            exit 2
        }
    done
}

# build_release TARGET...: the Release configuration, with the symbols
# that callgrind reads, built into build-bench.
build_release() {
    echo "Building the Release configuration into build-bench ..."
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
        -DTUMBRIK_SANITIZE=OFF >/dev/null
    cmake --build "$build" -j2 --target "$@" >/dev/null
}

hz=$(getconf CLK_TCK)
# CPU ticks (user + system) that process $1 has used so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now_ns() { date +%s%N; }

# window SECONDS: the game's window id once it is named, or fail.
window() {
    for _ in $(seq $(($1 * 10))); do
        w=$(xdotool search --name '^Tumbrik$' 2>/dev/null | head -n 1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# end_game LABEL: Esc to the game in $game, killed after ten seconds if it
# goes on (saying so under LABEL); $game is cleared.
end_game() {
    xdotool key Escape
    for _ in $(seq 100); do
        kill -0 "$game" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$game" 2>/dev/null && echo "$1: the game did not end on Escape" >&2
    wait "$game" || true
    game=
}

# One line of the table: measure, figure, budget, verdict.
row() { printf '%-44s %-34s %-18s %s\n' "$1" "$2" "$3" "$4"; }

# check A OP B: sets v to ok or MISSED (and remembers the miss in missed).
missed=0
check() {
    if awk -v a="$1" -v b="$3" "BEGIN { exit !(a $2 b) }"; then v=ok; else v=MISSED; missed=1; fi
}
