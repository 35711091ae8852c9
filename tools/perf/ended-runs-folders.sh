#!/usr/bin/env bash
# Times whole warm runs of norvane with and without the folders that killed runs left in the
# temporary folder, each run on a fresh copy of one warm home:
#   tools/perf/ended-runs-folders.sh NORVANE [RUNS]      (RUNS rounds, default 3)
# Each round runs each kind once, each round starting with the next kind, so that no kind always
# runs on the disk and caches that another left.
# A run "with" finds ENDED_FOLDERS folders (default 1000) of ENDED_FILES files (default 40) of 1 KiB,
# named as a run names the folder of its own files and held by no one, as a killed run leaves them,
# and written to the disk (sync) before it starts. A run "elsewhere" starts after the same folders were
# made and written, outside its temporary folder, where no sweep looks: what it costs beside a run
# "without" is the cost of making them just before, not of the sweep, which a run "with" adds.
# Every run has a temporary folder of its own (TMPDIR), so no other process sweeps or adds to it.
# Prints each run's seconds, the seconds to its first line and to its first weather report, its
# status, pictures and the folders it left (a run's end stops the sweep, and the next run takes the
# rest), then the medians and their ratios. WORK_DIR names where the homes and folders are made
# (default: the temporary folder); they are removed at the end.
# HOME_FAULT=ro runs on a warm home that refuses writes: a small tmpfs, filled by a warm run and
# remounted read-only, the same home for every run (none can change it). Those are the runs that
# leave such folders. Needs root, for the mount.
# LOAD=N loads the machine while each timed run runs: N busy loops at the run's own priority, on
# the cores of PIN (a taskset list, e.g. PIN=5 or PIN=4-5) when it is given, where the run is pinned
# too, else anywhere. Each run's line tells the load average as it started. STDERR_DIR=DIR keeps
# each run's standard error there as KIND-ROUND.stderr.
set -eu

norvane=$(realpath "${1:?usage: tools/perf/ended-runs-folders.sh NORVANE [RUNS]}")
runs=${2:-3}
folders=${ENDED_FOLDERS:-1000}
files=${ENDED_FILES:-40}
fault=${HOME_FAULT:-}
load=${LOAD:-0}
pin=${PIN:-}
keep=${STDERR_DIR:-}
case $fault in
'' | ro) ;;
*) echo "HOME_FAULT is ro or unset"; exit 2 ;;
esac
case $load in
'' | *[!0-9]*) echo "LOAD is a number of busy loops"; exit 2 ;;
esac
pinned=()
[ -z "$pin" ] || pinned=(taskset -c "$pin")
[ -z "$keep" ] || mkdir -p "$keep"
work=$(mktemp -d "${WORK_DIR:-${TMPDIR:-/tmp}}/nrv-ended-runs.XXXXXX")
loops=()
stopLoops() {
    [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true
    [ ${#loops[@]} -eq 0 ] || wait "${loops[@]}" 2>/dev/null || true
    loops=()
}
trap 'stopLoops; umount "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT

leave() {
    python3 - "$1" "$folders" "$files" <<'PY'
import os, secrets, sys
temporary, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(folders):
    folder = os.path.join(temporary, "norvane-run-%d-%s" % (100000 + i, secrets.token_hex(3)))
    os.mkdir(folder)
    for j in range(files):
        with open(os.path.join(folder, "file%03d" % j), "wb") as out:
            out.write(b"x" * 1024)
PY
}

# Runs the program with its standard output read as it comes: prints the seconds to its end, to its
# first line and to its first weather report (a line "PLACE (Updated ...)"), and its status.
timedRun() {
    python3 - "$@" <<'PY'
import subprocess, sys, time
out, err, command = sys.argv[1], sys.argv[2], sys.argv[3:]
first = report = None
start = time.monotonic()
with open(out, "wb") as kept, open(err, "wb") as errors:
    run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=errors)
    for line in run.stdout:
        now = time.monotonic() - start
        first = now if first is None else first
        if report is None and b"(Updated" in line:
            report = now
        kept.write(line)
    status = run.wait()
end = time.monotonic() - start
print("%.3f %.3f %.3f %d" % (end, first if first is not None else -1, report if report is not None else -1, status))
PY
}

mkdir -p "$work/tmp"
if [ "$fault" = ro ]; then
    mkdir -p "$work/disk"
    mount -t tmpfs -o size=64m tmpfs "$work/disk" || { echo "no tmpfs can be mounted here"; exit 2; }
    warm=$work/disk/home
else
    warm=$work/warm
fi
echo "\$ TMPDIR=$work/tmp $norvane --home $warm --output $work/cold   (fills the warm home)"
TMPDIR="$work/tmp" "$norvane" --home "$warm" --output "$work/cold" >/dev/null 2>&1 \
    || { echo "the cold run failed"; exit 1; }
[ "$fault" = ro ] && mount -o remount,ro "$work/disk"

declare -A seconds firsts reports
timed() {
    local kind=$1 round=$2
    local run=$work/$kind-$round home=$warm
    mkdir -p "$run/tmp"
    if [ "$fault" != ro ]; then
        home=$run/home
        cp -a "$warm" "$home"
    fi
    case $kind in
    with) leave "$run/tmp" ;;
    elsewhere) mkdir -p "$run/elsewhere" && leave "$run/elsewhere" ;;
    esac
    sync
    for ((loop = 0; loop < load; ++loop)); do
        "${pinned[@]}" bash -c 'while :; do :; done' &
        loops+=($!)
    done
    local end first report status average
    read -r average _ </proc/loadavg
    read -r end first report status < <(TMPDIR="$run/tmp" timedRun "$run/stdout" "$run/stderr" \
        "${pinned[@]}" "$norvane" --home "$home" --output "$run/out")
    stopLoops
    seconds[$kind]+="$end "
    firsts[$kind]+="$first "
    reports[$kind]+="$report "
    printf '%-9s run %d: %6.2f s, first line %6.3f s, first report %6.3f s, status %d, %d pictures, %d of %d folders left, load %s\n' \
        "$kind" "$round" "$end" "$first" "$report" "$status" "$(find "$run/out" -name '*.png' | wc -l)" \
        "$(find "$run/tmp" -mindepth 1 -maxdepth 1 -name 'norvane-run-*' | wc -l)" \
        "$([ "$kind" = with ] && echo "$folders" || echo 0)" "$average"
    [ -z "$keep" ] || cp "$run/stderr" "$keep/$kind-$round.stderr"
    rm -rf "$run"
}

echo "\$ TMPDIR=RUN/tmp ${pinned[*]}${pinned[*]:+ }$norvane --home HOME --output RUN/out   (HOME $([ "$fault" = ro ] && echo "the warm home, read-only" || echo "RUN/home, a copy of the warm home"))$([ "$load" = 0 ] || echo ", beside $load busy loops${pin:+ on cores $pin}")"
kinds=(without with elsewhere)
for round in $(seq 1 "$runs"); do
    for ((at = 0; at < ${#kinds[@]}; ++at)); do
        timed "${kinds[(round - 1 + at) % ${#kinds[@]}]}" "$round"
    done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for what in seconds firsts reports; do
    declare -n values=$what
    without=$(echo "${values[without]}" | median)
    case $what in
    seconds) label="the run" ;;
    firsts) label="the first line" ;;
    reports) label="the first report" ;;
    esac
    for kind in with elsewhere; do
        median=$(echo "${values[$kind]}" | median)
        printf 'median of %s: without %.3f s, %-9s (%d folders of %d files) %.3f s: %.3fx, %+.3f s\n' "$label" \
            "$without" "$kind" "$folders" "$files" "$median" "$(awk "BEGIN { print $median / $without }")" \
            "$(awk "BEGIN { print $median - $without }")"
    done
    unset -n values
done
