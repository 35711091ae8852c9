#!/usr/bin/env bash
# Whole runs on a starved machine, each on a fresh home: every run at `nice -n 19` pinned to a core
# of its own beside two busy loops at `nice -n 10` pinned to the same core, and at the same moment
# one idle run on a core without busy loops, so that each loaded run's pictures can be compared with
# an idle run's of the same few minutes (tools/checks/same_pictures.py). Prints each run's exit
# status, pictures and seconds, and the lines of its run.log that gave up on anything; exits 0 when
# every run exited 0.
#   pinned_runs.sh PROGRAM OUTPUT IDLE_CORE CORE...
# OUTPUT/idle holds the idle run's pictures, OUTPUT/core<N> those of the run on core N.
set -uo pipefail
program=$(realpath "$1")
output=$2
idleCore=$3
shift 3
mkdir -p "$output"
work=$(mktemp -d "${TMPDIR:-/tmp}/pinned-runs-XXXXXX")
loops=()
cleanup() {
    for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf -- "$work"
}
trap cleanup EXIT

for core in "$@"; do
    for _ in 1 2; do
        taskset -c "$core" nice -n 10 bash -c 'while :; do :; done' &
        loops+=($!)
    done
done

run() { # NAME CORE NICENESS
    local name=$1 core=$2 niceness=$3 start
    start=$(date +%s.%N)
    mkdir -p "$work/$name"
    taskset -c "$core" nice -n "$niceness" "$program" --home "$work/$name" --output "$output/$name" \
        >"$output/$name.stdout" 2>"$output/$name.stderr"
    echo "$? $(echo "$(date +%s.%N) - $start" | bc)" >"$output/$name.status"
}

pids=()
run idle "$idleCore" 0 &
pids+=($!)
for core in "$@"; do
    run "core$core" "$core" 19 &
    pids+=($!)
done
wait "${pids[@]}"

failed=0
for name in idle $(printf 'core%s ' "$@"); do
    read -r status seconds <"$output/$name.status"
    [ "$status" = 0 ] || failed=1
    printf '%s: exit %s, %s pictures, %.0f s\n' "$name" "$status" \
        "$(ls "$output/$name" 2>/dev/null | grep -c '\.png$')" "$seconds"
    grep -h "gave up\|taken without\|without its\|never came" "$output/$name/run.log" 2>/dev/null | sed 's/^/  /' | head -10 || true
done
exit "$failed"
