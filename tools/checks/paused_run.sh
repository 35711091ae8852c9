#!/usr/bin/env bash
# Runs the program on a fresh home and stops it (SIGTSTP, as Ctrl-Z does) for a while at a chosen
# point, then continues it, as a person who pauses a run in a terminal would; prints the run's exit
# status, its pictures and the lines of its run.log that gave up on anything.
#   paused_run.sh PROGRAM WHEN [SECONDS] [OUTPUT]
# WHEN: "start" (1 s after the start) or a number of pictures the output must hold first.
# The pause counts from when the system shows the program stopped, and only if it still is at the
# pause's end: a run started where nothing has job control (setsid, some CI runners) may take no
# notice of SIGTSTP, and then the check fails (status 3) rather than report a run that never paused.
set -uo pipefail
program=$1
when=$2
seconds=${3:-45}
output=${4:-$(mktemp -d "${TMPDIR:-/tmp}/paused-run-XXXXXX")}
home=$(mktemp -d "${TMPDIR:-/tmp}/paused-home-XXXXXX")
trap 'rm -rf -- "$home"' EXIT
mkdir -p "$output"

# The process's state as the system tells it: the field after the name in /proc/PID/stat, which
# follows the name's last ')' (a name may hold spaces and parentheses). "T" is stopped.
state() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || { echo gone; return; }
    stat=${stat##*) }
    echo "${stat%% *}"
}
# Ends the check without its pause counted: the run is let go on and ended, and the status says so.
unpaused() {
    echo "the pause does not count: $1"
    kill -CONT "$pid" 2>/dev/null
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    exit 3
}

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
kill -TSTP "$pid" 2>/dev/null || unpaused "the run had ended before it could be stopped"
# A stop takes effect once the signal is delivered: a few milliseconds, longer on a starved machine.
sent=${EPOCHREALTIME/./}
while seen=$(state "$pid") && [ "$seen" != T ] && [ $((${EPOCHREALTIME/./} - sent)) -lt 5000000 ]; do
    sleep 0.01
done
case $seen in
T) ;;
gone | Z) unpaused "the run did not stop on SIGTSTP, and it has ended" ;;
*) unpaused "the run did not stop on SIGTSTP (its state in /proc/$pid/stat is $seen 5 s after it)" ;;
esac
echo "stopped at $(ls "$output/pictures" | grep -c '\.png$') pictures for $seconds s"
sleep "$seconds"
seen=$(state "$pid")
[ "$seen" = T ] || unpaused "the run went on during the pause (its state in /proc/$pid/stat is $seen)"
kill -CONT "$pid" 2>/dev/null
wait "$pid"
status=$?
echo "exit $status, $(ls "$output/pictures" | grep -c '\.png$') pictures, output in $output"
grep -h "gave up\|taken without\|without its\|no frames" "$output/pictures/run.log" | head -20
cat "$output/stderr"
