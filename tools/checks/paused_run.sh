#!/usr/bin/env bash
# Runs the program on a fresh home and stops it (SIGTSTP, as Ctrl-Z does) for a while at a chosen
# point, then continues it, as a person who pauses a run in a terminal would; prints the run's exit
# status, its pictures and the lines of its run.log that gave up on anything.
#   paused_run.sh PROGRAM WHEN [SECONDS] [OUTPUT]
# WHEN: "start" (1 s after the start) or a number of pictures the output must hold first.
set -uo pipefail
program=$1
when=$2
seconds=${3:-45}
output=${4:-$(mktemp -d "${TMPDIR:-/tmp}/paused-run-XXXXXX")}
home=$(mktemp -d "${TMPDIR:-/tmp}/paused-home-XXXXXX")
trap 'rm -rf -- "$home"' EXIT
mkdir -p "$output"
"$program" --home "$home" --output "$output/pictures" >"$output/stdout" 2>"$output/stderr" &
pid=$!
if [ "$when" = start ]; then
    sleep 1
else
    # Pictures may come a few within a few milliseconds: the count is looked at often, and cheaply.
    shopt -s nullglob
    while kill -0 "$pid" 2>/dev/null; do
        pictures=("$output/pictures"/*.png)
        [ "${#pictures[@]}" -ge "$when" ] && break
        sleep 0.002
    done
fi
kill -TSTP "$pid" 2>/dev/null && echo "stopped at $(ls "$output/pictures" | grep -c '\.png$') pictures for $seconds s"
sleep "$seconds"
kill -CONT "$pid" 2>/dev/null
wait "$pid"
status=$?
echo "exit $status, $(ls "$output/pictures" | grep -c '\.png$') pictures, output in $output"
grep -h "gave up\|taken without\|without its\|no frames" "$output/pictures/run.log" | head -20
cat "$output/stderr"
