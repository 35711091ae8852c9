#!/bin/bash
# A warm home started on a disk that refuses its writes. Runs the program once on a fresh home on a
# small tmpfs (the warm run), then again with the tmpfs remounted read-only ("ro") or filled to its
# last block ("full"), and prints that run's exit status, what it printed on standard error,
# how many screenshots it wrote, the user defaults' hash before and after it, and every file of the
# home that the run changed (the logs aside).
# A third argument runs the program that many times on the fresh home first (one unless told): a
# home that has run twice keeps an earlier log as well; 0 leaves the home an empty folder.
# DOWNLOAD=1 leaves a cut-off download in the home's "tmp" before the faulted run, as a killed run
# does. AGE=seconds waits that long after the warm
# runs, so that the home's weather records are that old when the faulted run starts. STALE=1 makes
# the home's bundle copy out of date before the faulted run (its sources stamp no longer matches,
# as after an update of the program), which then runs on a copy of its own in its temporary folder:
# the script prints what the run's log says of it and what it left in that folder. Needs root, for
# the mount, and the sqlite3 shell (tools/setup installs it).
#
#   tools/diskfaults/warm-home.sh build/app/norvane ro
#   tools/diskfaults/warm-home.sh build/app/norvane full 2
#   AGE=400 tools/diskfaults/warm-home.sh build/app/norvane ro
#   STALE=1 tools/diskfaults/warm-home.sh build/app/norvane full
#   DOWNLOAD=1 tools/diskfaults/warm-home.sh build/app/norvane full 2
#   tools/diskfaults/warm-home.sh build/app/norvane full 0
set -u
program=$(realpath "$1")
fault=$2
warmRuns=${3:-1}
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is missing: run tools/setup"; exit 2; }
work=$(mktemp -d /tmp/norvane-warm-home.XXXXXX)
trap 'umount "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/disk"
mount -t tmpfs -o size=64m tmpfs "$work/disk" || { echo "no tmpfs can be mounted here"; exit 2; }
home=$work/disk/home
mkdir -p "$home"
for ((run = 1; run <= warmRuns; run++)); do
    rm -rf "$work/warm"
    "$program" --home "$home" --output "$work/warm" >/dev/null 2>&1 || { echo "the warm run failed"; exit 2; }
done
sleep "${AGE:-0}"
if [ "${DOWNLOAD:-0}" = 1 ]; then
    mkdir -p "$home/tmp"
    head -c 4000000 /dev/zero >"$home/tmp/.forecast.zip.nrvtmp-Dl0001"
fi
if [ "${STALE:-0}" = 1 ]; then
    stamp=$home/tmp/Norvane.app/.NorvaneBundleSources
    [ -f "$stamp" ] || { echo "the warm run left no bundle copy"; exit 2; }
    echo "an earlier build" >>"$stamp"
fi

. "$(dirname "$0")/fingerprint.sh"
fingerprint >"$work/before"
case $fault in
ro) mount -o remount,ro "$work/disk" ;;
full) dd if=/dev/zero of="$work/disk/filler" bs=1M count=128 >/dev/null 2>&1 ;;
*) echo "the fault is ro or full"; exit 2 ;;
esac
mkdir -p "$work/tmp"
TMPDIR=$work/tmp "$program" --home "$home" --output "$work/run" >/dev/null 2>"$work/stderr"
status=$?
echo "exit status: $status"
echo "standard error:"
cat "$work/stderr"
echo "screenshots: $(ls "$work/run" 2>/dev/null | grep -c '\.png$') (the warm run: $(ls "$work/warm" 2>/dev/null | grep -c '\.png$'))"
echo "the run's log on its bundle copy:"
copyLines=$(grep -h 'copy of the resources' "$work/run/norvane.log" 2>/dev/null)
if [ -n "$copyLines" ]; then echo "$copyLines" | sed 's/^/  /'; else echo "  (nothing: the home's copy was used)"; fi
echo "left in the run's temporary folder: $(ls -A "$work/tmp" | tr '\n' ' ')"
[ "$fault" = ro ] && mount -o remount,rw "$work/disk"
rm -f "$work/disk/filler"
fingerprint >"$work/after"
echo "the user defaults (sha256) before and after the run:"
grep -v '^entry' "$work/before" | grep ' ./Library/Preferences/' | sed 's/^/  before /'
grep -v '^entry' "$work/after" | grep ' ./Library/Preferences/' | sed 's/^/  after  /'
echo "entries of the home the run changed: $(diff "$work/before" "$work/after" | grep -c '^[<>]')"
diff "$work/before" "$work/after" && echo "(none)"
