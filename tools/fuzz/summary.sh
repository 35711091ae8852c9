#!/bin/sh
# Prints, for each fuzz target that has run in a build, its runs, cov and ft from libFuzzer's last
# report, how its run ended (by itself, stuck and killed at its outer bound, stopped) and its
# findings; then the targets that were stuck.
#
#   tools/fuzz/summary.sh [build folder]
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-fuzz}
stuck=
printf '%-40s %12s %8s %8s %-8s %s\n' target runs cov ft ended findings
for target in $(cut -d= -f1 "$build/fuzz-targets.txt"); do
    log="$build/work/$target/log.txt"
    [ -f "$log" ] || continue
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    runs=$(echo "$last" | sed -n 's/^#\([0-9]*\).*/\1/p')
    cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
    case $(cat "$build/work/$target/ended.txt" 2>/dev/null) in
    *stuck*) ended=stuck stuck="$stuck $target" ;;
    *stopped*) ended=stopped ;;
    *itself*) ended=itself ;;
    *) ended=- ;;
    esac
    findings=$(ls "$build/work/$target/findings" 2>/dev/null | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | tr '\n' ' ')
    printf '%-40s %12s %8s %8s %-8s %s\n' "$target" "${runs:--}" "${cov:--}" "${ft:--}" "$ended" "${findings:-none}"
done
if [ -n "$stuck" ]; then
    echo "stuck, killed at the outer bound (see each log.txt):$stuck"
fi
