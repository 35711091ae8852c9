#!/bin/sh
# Runs every fuzz target of a build for a while, a few at a time at the lowest priority, then
# prints for each its runs, coverage (cov and ft of libFuzzer's last report) and findings.
#
#   tools/fuzz/run-all.sh [seconds a target, default 60] [targets at once, default 3] [build folder]
#
# Each target's output is in <build>/work/<target>/log.txt, its findings in .../findings/. A target
# that hangs is killed at its outer bound (FUZZ_BOUND, see run.sh), so the sweep always ends.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
parallel=${2:-3}
build=${3:-$root/build-fuzz}
if [ ! -f "$build/fuzz-targets.txt" ]; then
    echo "no fuzz build in $build: run tools/fuzz/build.sh first" >&2
    exit 2
fi
cut -d= -f1 "$build/fuzz-targets.txt" | xargs -P "$parallel" -I{} sh -c \
    'mkdir -p "$3/work/$1" && nice -n 19 "$0" "$1" "$2" "$3" >"$3/work/$1/log.txt" 2>&1 || true' \
    "$root/tools/fuzz/run.sh" {} "$seconds" "$build"
"$root/tools/fuzz/summary.sh" "$build"
