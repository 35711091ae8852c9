#!/bin/bash
# Two runs on one temporary folder, the second in a pid namespace of its own (where it is process 1
# and the first run's number names nobody), as two containers sharing /tmp would be. Both run on a
# warm home whose disk is read-only and whose bundle copy is out of date, so each makes a copy of its
# own in the temporary folder, and the second starts once the first has made its copy. Prints each
# run's exit status and screenshots, and what is left in the temporary folder afterwards. Needs root,
# for the mount and the namespace.
#
#   tools/diskfaults/other-namespace.sh build/app/norvane
set -u
program=$(realpath "$1")
work=$(mktemp -d /tmp/norvane-other-namespace.XXXXXX)
trap 'umount "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/disk" "$work/tmp"
mount -t tmpfs -o size=64m tmpfs "$work/disk" || { echo "no tmpfs can be mounted here"; exit 2; }
home=$work/disk/home
"$program" --home "$home" --output "$work/warm" >/dev/null 2>&1 || { echo "the warm run failed"; exit 2; }
echo "an earlier build" >>"$home/tmp/Norvane.app/.NorvaneBundleSources"
mount -o remount,ro "$work/disk"
TMPDIR=$work/tmp "$program" --home "$home" --output "$work/first" >/dev/null 2>"$work/first.stderr" &
first=$!
for ((i = 0; i < 600; i++)); do
    ls "$work/tmp" | grep -q '^norvane-bundle-' && break
    sleep 0.1
done
ls "$work/tmp" | grep -q '^norvane-bundle-' || { echo "the first run made no copy of its own"; kill "$first"; exit 2; }
TMPDIR=$work/tmp unshare --pid --fork --mount-proc "$program" --home "$home" --output "$work/second" \
    >/dev/null 2>"$work/second.stderr"
secondStatus=$?
wait "$first"
firstStatus=$?
echo "the first run: exit status $firstStatus, screenshots $(ls "$work/first" | grep -c '\.png$') (the warm run: $(ls "$work/warm" | grep -c '\.png$'))"
grep -v 'refuses writes' "$work/first.stderr" | sed 's/^/  /'
echo "the second run, in a pid namespace of its own: exit status $secondStatus, screenshots $(ls "$work/second" | grep -c '\.png$')"
grep -v 'refuses writes' "$work/second.stderr" | sed 's/^/  /'
echo "left in the temporary folder: $(ls -A "$work/tmp" | tr '\n' ' ')"
