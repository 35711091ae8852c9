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
exec "$build/$target" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 -max_len="${FUZZ_MAX_LEN:-1048576}" \
    -timeout="${FUZZ_TIMEOUT:-10}" -artifact_prefix="$work/findings/" "$work/corpus"
