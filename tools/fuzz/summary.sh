#!/bin/sh
# Prints, for each fuzz target that has run in a build, its runs, cov and ft from libFuzzer's last
# report, and its findings.
#
#   tools/fuzz/summary.sh [build folder]
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-fuzz}
printf '%-40s %12s %8s %8s  %s\n' target runs cov ft findings
for target in $(cut -d= -f1 "$build/fuzz-targets.txt"); do
    log="$build/work/$target/log.txt"
    [ -f "$log" ] || continue
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    runs=$(echo "$last" | sed -n 's/^#\([0-9]*\).*/\1/p')
    cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
    findings=$(ls "$build/work/$target/findings" 2>/dev/null | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | tr '\n' ' ')
    printf '%-40s %12s %8s %8s  %s\n' "$target" "${runs:--}" "${cov:--}" "${ft:--}" "${findings:-none}"
done
