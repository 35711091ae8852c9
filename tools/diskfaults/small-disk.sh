#!/bin/bash
# A run whose home lies on a disk with a little room left: too little for the copy of the
# application's resources, more than none. Mounts a small tmpfs, fills it up to the given number of
# free bytes and runs the program once on a home there, with its temporary folder elsewhere; prints
# the run's exit status, what it printed on standard error, how many screenshots it wrote, the half
# made copies of the resources left in the home's "tmp" and what the run left in its temporary
# folder. "first" runs on a fresh home (a first run); "update" runs on a home that a warm run on the
# same disk made, whose copy of the resources is then marked out of date, as after an update of the
# program. KEEP=folder keeps the run's output (its pictures and logs) there. Needs root, for the
# mount.
#
#   tools/diskfaults/small-disk.sh build/app/norvane first 65536
#   tools/diskfaults/small-disk.sh build/app/norvane update 3145728
#   for free in 4096 65536 1048576 3145728; do tools/diskfaults/small-disk.sh build/app/norvane first $free; done
set -u
program=$(realpath "$1")
kind=$2
free=$3
case $kind in
first | update) ;;
*) echo "the kind of run is first or update"; exit 2 ;;
esac
[[ $free =~ ^[0-9]+$ ]] || { echo "the free room is a number of bytes"; exit 2; }
work=$(mktemp -d /tmp/norvane-small-disk.XXXXXX)
trap 'umount "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/disk" "$work/tmp"
mount -t tmpfs -o size=64m tmpfs "$work/disk" || { echo "no tmpfs can be mounted here"; exit 2; }
home=$work/disk/home
mkdir -p "$home"
if [ "$kind" = update ]; then
    "$program" --home "$home" --output "$work/warm" >/dev/null 2>&1 || { echo "the warm run failed"; exit 2; }
    stamp=$home/tmp/Norvane.app/.NorvaneBundleSources
    [ -f "$stamp" ] || { echo "the warm run left no bundle copy"; exit 2; }
    echo "an earlier build" >>"$stamp"
fi

available() { df -B1 --output=avail "$work/disk" | tail -1 | tr -d ' '; }
room=$(available)
if ((room > free)); then
    fallocate -l $((room - free)) "$work/disk/filler" || { echo "the disk could not be filled"; exit 2; }
fi
echo "free on the home's disk before the run: $(available) bytes"
TMPDIR=$work/tmp "$program" --home "$home" --output "$work/run" >/dev/null 2>"$work/stderr"
status=$?
echo "exit status: $status"
echo "standard error ($(wc -l <"$work/stderr") lines):"
sed 's/^/  /' "$work/stderr"
echo "screenshots: $(ls "$work/run" 2>/dev/null | grep -c '\.png$')"
echo "half copies left in the home's tmp: $(ls -A "$home/tmp" 2>/dev/null | grep -c '^\.Norvane\.app\.')"
echo "the run's log on its bundle copy:"
copyLines=$(grep -h 'copy of the resources\|copy of its own' "$work/run/norvane.log" 2>/dev/null)
if [ -n "$copyLines" ]; then echo "$copyLines" | sed 's/^/  /'; else echo "  (nothing: the home's copy was used)"; fi
echo "left in the run's temporary folder: $(ls -A "$work/tmp" | tr '\n' ' ')"
[ -n "${KEEP:-}" ] && cp -r "$work/run" "$KEEP"
exit 0
