#!/bin/sh
# Runs norvane twice in a temporary home against its own sample data service on loopback and
# checks what the runs wrote: the screenshots as PNGs of the window's size at scale 2, the steps in
# the log, and a second run that starts from the cache without the tutorial.
#
# usage: NorvaneRunCheck.sh NORVANE [HOME]
# HOME lays the home out as people have theirs, and the runs must draw the same pictures by name as
# in a plain folder (the default, "plain"): "linked", named through a link to its folder;
# "below-link", in a folder reached through a link; "dot-after-link", named with ".." after a link;
# "spaces", with spaces and non-ASCII letters in
# its names; "long", as long as the stores within it allow; "other-owner", owned by another user
# who lets this one write (made only as root; the check exits 77, skipped, otherwise).
# A failing check keeps its work folder (the homes, the runs' output and logs) and names it, so
# that what it saw can be looked at; it goes once the check has passed.
set -eu
norvane="$1"
kind="${2:-plain}"
work=$(mktemp -d)
leave() {
    code=$?
    if [ "$code" = 0 ] || [ "$code" = 77 ]; then
        rm -rf "$work"
    else
        echo "norvane run ($kind home): what the check saw is kept in $work" >&2
    fi
}
trap leave EXIT

# The run the checks look at: what it printed (standard output and error) and its output folder.
run_text=""
run_folder=""

# Says what failed and shows the end of what the run printed and logged: ctest keeps only this.
fail() {
    echo "norvane run ($kind home): $*" >&2
    for seen in "$run_text" "${run_folder:+$run_folder/run.log}" "${run_folder:+$run_folder/norvane.log}"; do
        if [ -n "$seen" ] && [ -f "$seen" ]; then
            echo "--- the last lines of $seen:" >&2
            tail -n 40 "$seen" >&2
        fi
    done
    exit 1
}

# Byte length of a text, whatever the shell counts.
bytes() { printf %s "$1" | wc -c; }

# SQLite takes a store's path up to 504 bytes, the folders' links resolved; the longest store path
# in a home is its sponsored background database's.
store_path_limit=504
longest_store="/Library/PrivateDocuments/sponsoredservice.db"

case "$kind" in
plain) home="$work/home" ;;
linked)
    mkdir "$work/real-home"
    ln -s real-home "$work/home"
    home="$work/home"
    ;;
below-link)
    mkdir -p "$work/real/folder"
    ln -s real "$work/linked"
    home="$work/linked/folder/home"
    ;;
dot-after-link)
    # A ".." after a link leads to the parent of the folder the link names: the home is deep/home.
    mkdir -p "$work/deep/inner"
    ln -s deep/inner "$work/lnk"
    home="$work/lnk/../home"
    ;;
spaces) home="$work/Météo et Wetter/home of Zoë Ørsted" ;;
long)
    # Folders of 50 letters up to a home whose longest store path, with the temporary folder's links
    # resolved, falls a few bytes short of the limit (about 430 bytes in a short temporary folder).
    home="$work/long"
    room=$((store_path_limit - 8 - $(bytes "$(cd "$work" && pwd -P)/long$longest_store")))
    while [ "$room" -gt 51 ]; do
        home="$home/$(printf '%050d' 0 | tr 0 l)"
        room=$((room - 51))
    done
    mkdir -p "$home"
    ;;
other-owner)
    [ "$(id -u)" = 0 ] || { echo "norvane run: a home owned by another user is made only as root; skipped"; exit 77; }
    mkdir "$work/home"
    chown nobody "$work/home"
    chmod 0777 "$work/home"
    home="$work/home"
    ;;
*) fail "no such home: $kind" ;;
esac

# Width and height of a PNG from its header, or nothing when the file is not one.
png_size() {
    [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = "89504e470d0a1a0a" ] || return 0
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

# The screens every run photographs, in order, after the splash screen and what a first run lays
# over the weather tab.
screens="weather-now weather-now-details weather-hourly weather-hourly-opened weather-36-hour weather-10-day
weather-10-day-opened weather-sponsored-background weather-click-through maps-from-tile video-from-tile seasonal-from-tile search-results search-location-refused settings
settings-units settings-severe-weather settings-background settings-about settings-about-credits settings-privacy"

# Checks that the run wrote the named screenshots, numbered from 01 in the given order, as PNGs of
# the window's size, and that its log names each one and the run's other steps. The tours' pictures
# follow them.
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
    for step in "launch" "weather tab shown" "resigned, in the background, terminated"; do
        grep -q "s $step" "$out/run.log" || fail "the log of $out lacks the step '$step'"
    done
    grep -q "Atlanta" "$out/run.log" || fail "the log of $out holds no weather report"
    # Every picture the screens name is in the program's bundle, the weather backgrounds included.
    [ -f "$out/norvane.log" ] || fail "$out has no norvane.log"
    ! grep -q "could not be loaded" "$out/norvane.log" || fail "the run of $out missed a picture: $(grep -m1 "could not be loaded" "$out/norvane.log")"
}

# The tours of the other tabs and popups: their pictures, whatever number the run gave them.
tour_shots="maps-radar maps-loop maps-options maps-satellite video-preroll video-content video-fullscreen video-local
severe-list severe-detail severe-share severe-single seasonal-storm-desk seasonal-storm-image
seasonal-storm-desk-galleries seasonal-tropical-update seasonal-storm-desk-pacific seasonal-pollen seasonal-flu
seasonal-marine"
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

# No picture beyond the run's steps and the tours.
check_count() {
    out="$1"; shift
    # shellcheck disable=SC2086
    expected=$(($# + $(echo $tour_shots | wc -w)))
    [ "$(ls "$out" | grep -c '\.png$')" = "$expected" ] || fail "$out holds other screenshots than $* and the tours'"
}

# Nothing is told to the person on an ordinary home: every store opens and the home takes writes.
check_told_nothing() {
    ! grep "^norvane: " "$1" >&2 || fail "the run told the lines above"
}

run_text="$work/first.txt"
run_folder="$work/first"
"$norvane" --home "$home" --output "$work/first" >"$work/first.txt" 2>&1 || fail "the first run failed with status $?"
check_told_nothing "$work/first.txt"
# shellcheck disable=SC2086
check_run "$work/first" splash push-tutorial tutorial $screens
check_tours "$work/first"
# shellcheck disable=SC2086
check_count "$work/first" splash push-tutorial tutorial $screens
grep -q "beacon launch:first-time" "$work/first/run.log" || fail "the first run was not counted as one"
grep -q "Atlanta" "$work/first.txt" || fail "the first run printed no weather report"

run_text="$work/second.txt"
run_folder="$work/second"
"$norvane" --home "$home" --output "$work/second" >"$work/second.txt" 2>&1 || fail "the second run failed with status $?"
check_told_nothing "$work/second.txt"
# shellcheck disable=SC2086
check_run "$work/second" splash $screens
check_tours "$work/second"
# shellcheck disable=SC2086
check_count "$work/second" splash $screens
grep -q "beacon launch:clean" "$work/second/run.log" || fail "the second run did not start from the cache"
# A run on a home that another run holds says so and makes nothing there, not even an output folder
# inside it.
if command -v flock >/dev/null; then
    run_text="$work/held.txt"
    run_folder=""
    status=0
    flock -n "$home" "$norvane" --home "$home" --output "$home/held" >"$work/held.txt" 2>&1 || status=$?
    [ "$status" = 75 ] || fail "a run on a held home exited with $status: $(cat "$work/held.txt")"
    [ ! -e "$home/held" ] || fail "a run on a held home made its output folder there"
fi
echo "norvane run ($kind home): both runs wrote their screenshots and logs"
