#!/bin/sh
# Runs one fuzz target for a while on a working copy of its seed corpus, so the seeds in the
# repository stay small. Findings (crash-*, leak-*, timeout-*) land in the working folder.
#
#   tools/fuzz/run.sh <target> [seconds, default 180] [build folder]
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
target=$1
seconds=${2:-180}
build=${3:-$root/build-fuzz}
if [ -z "$target" ]; then
    echo "usage: $0 <target> [seconds] [build folder]" >&2
    exit 2
fi
seeds=$(grep "^$target=" "$build/fuzz-targets.txt" | cut -d= -f2)
work="$build/work/$target"
mkdir -p "$work/corpus" "$work/findings"
if [ -d "$seeds" ]; then
    cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
fi
cd "$work/findings"
exec "$build/$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 -max_len=65536 \
    "$work/corpus"
