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

# The screens every run photographs, in order, after what a first run lays over the weather tab.
screens="weather-now weather-hourly weather-36-hour weather-10-day maps-radar video seasonal-pollen search-results settings
settings-units settings-severe-weather settings-about settings-privacy"

# Checks that the run wrote the named screenshots, numbered from 01 in the given order, as PNGs of
# the window's size, and that its log names each one and the run's other steps.
check_run() {
    out="$1"; shift
    number=0
    for name in "$@"; do
        number=$((number + 1))
        shot=$(printf "%02d-%s.png" "$number" "$name")
        [ -f "$out/$shot" ] || fail "$shot is missing in $out"
        [ "$(png_size "$out/$shot")" = "640x1136" ] || fail "$shot is not a 640x1136 PNG"
        grep -q "s screenshot $shot" "$out/run.log" || fail "the log of $out lacks the screenshot $shot"
    done
    [ "$(ls "$out" | grep -c '\.png$')" = "$number" ] || fail "$out holds other screenshots than $*"
    for step in "launch" "weather tab shown" "resigned, in the background, terminated"; do
        grep -q "s $step" "$out/run.log" || fail "the log of $out lacks the step '$step'"
    done
    grep -q "Atlanta" "$out/run.log" || fail "the log of $out holds no weather report"
}

"$norvane" --home "$work/home" --output "$work/first" >"$work/first.txt" 2>&1 || fail "the first run failed"
# shellcheck disable=SC2086
check_run "$work/first" push-tutorial tutorial $screens
grep -q "beacon launch:first-time" "$work/first/run.log" || fail "the first run was not counted as one"
grep -q "Atlanta" "$work/first.txt" || fail "the first run printed no weather report"

"$norvane" --home "$work/home" --output "$work/second" >"$work/second.txt" 2>&1 || fail "the second run failed"
# shellcheck disable=SC2086
check_run "$work/second" $screens
grep -q "beacon launch:clean" "$work/second/run.log" || fail "the second run did not start from the cache"
echo "norvane run: both runs wrote their screenshots and logs"
