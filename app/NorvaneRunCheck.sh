#!/bin/sh
# Runs norvane twice in a temporary home against its own sample data service on loopback and
# checks what the runs wrote: the screenshots as PNGs of the window's size at scale 2, the steps in
# the log, and a second run that starts from the cache without the tutorial.
set -eu
norvane="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "norvane run: $*" >&2; exit 1; }

# Width and height of a PNG from its header, or nothing when the file is not one.
png_size() {
    [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = "89504e470d0a1a0a" ] || return 0
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

check_run() {
    out="$1"; shift
    for shot in "$@"; do
        [ -f "$out/$shot" ] || fail "$shot is missing in $out"
        [ "$(png_size "$out/$shot")" = "640x1136" ] || fail "$shot is not a 640x1136 PNG"
    done
    for step in "launch" "weather tab shown" "resigned, in the background, terminated"; do
        grep -q "s $step" "$out/run.log" || fail "the log of $out lacks the step '$step'"
    done
}

# The tours of the other tabs and popups: their pictures, whatever number the run gave them.
tour_shots="maps-radar maps-loop maps-options video-preroll video-content video-fullscreen video-local
severe-list severe-detail severe-single seasonal-storm-desk seasonal-storm-image seasonal-tropical-update
seasonal-pollen seasonal-flu seasonal-marine"
check_tours() {
    out="$1"
    for name in $tour_shots; do
        set -- "$out"/[0-9][0-9]-"$name".png
        [ $# -eq 1 ] && [ -f "$1" ] || fail "$out has no single picture named $name"
        [ "$(png_size "$1")" = "640x1136" ] || fail "$1 is not a 640x1136 PNG"
    done
    for tour in "the maps tab" "the video tab" "the severe alerts" "the in-season tab"; do
        grep -q "s tour of $tour done" "$out/run.log" || fail "the log of $out lacks the end of the tour of $tour"
    done
}

"$norvane" --home "$work/home" --output "$work/first" >"$work/first.txt" 2>&1 || fail "the first run failed"
check_run "$work/first" 01-tutorial.png 02-weather-now.png
check_tours "$work/first"
grep -q "beacon launch:first-time" "$work/first/run.log" || fail "the first run was not counted as one"
grep -q "Atlanta" "$work/first.txt" || fail "the first run printed no weather report"

"$norvane" --home "$work/home" --output "$work/second" >"$work/second.txt" 2>&1 || fail "the second run failed"
check_run "$work/second" 01-weather-now.png
check_tours "$work/second"
grep -q "beacon launch:clean" "$work/second/run.log" || fail "the second run did not start from the cache"
[ ! -f "$work/second/01-tutorial.png" ] || fail "the second run showed the tutorial"
echo "norvane run: both runs wrote their screenshots and logs"
