#!/bin/sh
# Runs one fuzz target for a while on a working copy of its seed corpus, so the seeds in the
# repository stay small; the long seeds of tools/fuzz/seeds.py are added to the copy. Findings
# (crash-*, leak-*, timeout-*, oom-*) land in the working folder's findings/, and the run goes on
# after one, so a target known to fail still gets its time.
#
#   tools/fuzz/run.sh <target> [seconds, default 180] [build folder]
#
# An input may be up to FUZZ_MAX_LEN bytes (default 1 MiB, enough to show work growing faster
# than the input) and may take FUZZ_TIMEOUT seconds (default 10) before it counts as a finding.
#
# libFuzzer can hang for good (its time-out handler, run on a signal, may wait for a lock that the
# interrupted code holds), so the run as a whole, with every job it started, is ended after
# FUZZ_BOUND seconds (default twice its time, ten time-outs and two minutes more): first asked,
# then killed 30 s later. A run ended so says "stuck" on its last line and in <work>/ended.txt.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
target=$1
seconds=${2:-180}
build=${3:-$root/build-fuzz}
if [ -z "$target" ]; then
    echo "usage: $0 <target> [seconds] [build folder]" >&2
    exit 2
fi
build=$(cd "$build" && pwd)
seeds=$(grep "^$target=" "$build/fuzz-targets.txt" | cut -d= -f2)
work="$build/work/$target"
mkdir -p "$work/corpus" "$work/findings"
if [ -d "$seeds" ]; then
    cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
fi
python3 "$root/tools/fuzz/seeds.py" --long "$target" "$work/corpus"
# Stacks of findings name their functions only through a symbolizer the sanitizers can find.
if [ -z "$ASAN_SYMBOLIZER_PATH" ]; then
    for symbolizer in llvm-symbolizer-16 llvm-symbolizer; do
        if command -v "$symbolizer" >/dev/null 2>&1; then
            export ASAN_SYMBOLIZER_PATH=$(command -v "$symbolizer")
            break
        fi
    done
fi
cd "$work/findings"
timeout=${FUZZ_TIMEOUT:-10}
bound=${FUZZ_BOUND:-$((2 * seconds + 10 * timeout + 120))}
rm -f "$work/ended.txt"
started=$(date +%s)
# timeout runs the fuzzer in a process group of its own and signals the whole group; a signal that
# ends this script is passed on to it.
timeout --kill-after=30 "$bound" "$build/$target" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 -max_len="${FUZZ_MAX_LEN:-1048576}" \
    -timeout="$timeout" -artifact_prefix="$work/findings/" "$work/corpus" &
job=$!
stopped=
trap 'stopped=1; kill -TERM "$job" 2>/dev/null' HUP INT TERM
status=0
wait "$job" || status=$?
if [ -n "$stopped" ]; then
    status=0
    wait "$job" || status=$?
    echo "$target: stopped" | tee "$work/ended.txt" >&2
    exit "$status"
fi
# 124: asked to end at the bound, and it did; 137: killed 30 s later (or by another, before it).
if [ "$status" -eq 124 ] || { [ "$status" -eq 137 ] && [ $(($(date +%s) - started)) -ge "$bound" ]; }; then
    echo "$target: stuck: ended by the outer bound of $bound s (fuzzing time $seconds s)" | tee "$work/ended.txt" >&2
    exit 124
fi
echo "$target: ended by itself, status $status" >"$work/ended.txt"
exit "$status"
