#!/usr/bin/env bash
# Times whole warm runs of norvane with and without the folders that killed runs left in the
# temporary folder, one run of each kind after the other, each on a fresh copy of one warm home:
#   tools/perf/ended-runs-folders.sh NORVANE [RUNS]      (RUNS of each kind, default 3)
# A run "with" finds ENDED_FOLDERS folders (default 1000) of ENDED_FILES files (default 40) of 1 KiB,
# named as a run names the folder of its own files and held by no one, as a killed run leaves them.
# Every run has a temporary folder of its own (TMPDIR), so no other process sweeps or adds to it.
# Prints each run's seconds, status, pictures and the folders it left (a run's end stops the sweep,
# and the next run takes the rest), then the medians and their ratio. WORK_DIR names where the
# homes and folders are made (default: the temporary folder); they are removed at the end.
set -eu

norvane=$(realpath "${1:?usage: tools/perf/ended-runs-folders.sh NORVANE [RUNS]}")
runs=${2:-3}
folders=${ENDED_FOLDERS:-1000}
files=${ENDED_FILES:-40}
work=$(mktemp -d "${WORK_DIR:-${TMPDIR:-/tmp}}/nrv-ended-runs.XXXXXX")
trap 'rm -rf "$work"' EXIT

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

echo "\$ TMPDIR=$work/tmp $norvane --home $work/warm --output $work/cold   (fills the warm home)"
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" "$norvane" --home "$work/warm" --output "$work/cold" >/dev/null 2>&1 \
    || { echo "the cold run failed"; exit 1; }

declare -A seconds
timed() {
    local kind=$1 round=$2
    local run=$work/$kind-$round
    mkdir -p "$run/tmp"
    cp -a "$work/warm" "$run/home"
    [ "$kind" = without ] || leave "$run/tmp"
    local status=0 start end
    start=$(date +%s.%N)
    TMPDIR="$run/tmp" "$norvane" --home "$run/home" --output "$run/out" >"$run/stdout" 2>"$run/stderr" || status=$?
    end=$(date +%s.%N)
    seconds[$kind]+="$(awk "BEGIN { print $end - $start }") "
    printf '%-8s run %d: %6.2f s, status %d, %d pictures, %d of %d folders left\n' "$kind" "$round" \
        "$(awk "BEGIN { print $end - $start }")" "$status" "$(find "$run/out" -name '*.png' | wc -l)" \
        "$(find "$run/tmp" -mindepth 1 -maxdepth 1 -name 'norvane-run-*' | wc -l)" \
        "$([ "$kind" = without ] && echo 0 || echo "$folders")"
    rm -rf "$run"
}

echo "\$ TMPDIR=RUN/tmp $norvane --home RUN/home --output RUN/out   (RUN/home a copy of the warm home)"
for round in $(seq 1 "$runs"); do
    timed without "$round"
    timed with "$round"
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
without=$(echo "${seconds[without]}" | median)
with=$(echo "${seconds[with]}" | median)
printf 'median without %.2f s, with %d folders of %d files %.2f s: %.3fx\n' "$without" "$folders" "$files" "$with" \
    "$(awk "BEGIN { print $with / $without }")"
