#!/bin/bash
# A home whose "Library" its owner made read-only (mode 0555) above folders that still take writes,
# run as an ordinary user (RUN_AS, "nobody" unless told): a warm run as that user, then the lock,
# then the run. Prints the run's exit status, what it printed on standard error, its screenshots and
# how many entries of the home it changed (each changed line follows). Needs root, to switch users.
#
#   tools/diskfaults/locked-library.sh build/app/norvane
set -u
program=$(realpath "$1")
user=${RUN_AS:-nobody}
group=$(id -g "$user") || exit 2
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is missing: run tools/setup"; exit 2; }
work=$(mktemp -d /tmp/norvane-locked-library.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
home=$work/home
mkdir -p "$home" "$work/tmp"
chown "$user:$group" "$home" "$work/tmp"
chmod 0700 "$work/tmp"
asUser() {
    setpriv --reuid="$user" --regid="$group" --clear-groups env HOME="$work" TMPDIR="$work/tmp" "$@"
}
install -d -o "$user" -g "$group" "$work/warm" "$work/run"
asUser "$program" --home "$home" --output "$work/warm" >/dev/null 2>&1 || { echo "the warm run failed"; exit 2; }
chmod 0555 "$home/Library"
. "$(dirname "$0")/fingerprint.sh"
fingerprint >"$work/before"
asUser "$program" --home "$home" --output "$work/run" >/dev/null 2>"$work/stderr"
echo "exit status: $?"
echo "standard error:"
cat "$work/stderr"
echo "screenshots: $(ls "$work/run" | grep -c '\.png$') (the warm run: $(ls "$work/warm" | grep -c '\.png$'))"
fingerprint >"$work/after"
echo "entries of the home the run changed: $(diff "$work/before" "$work/after" | grep -c '^[<>]')"
diff "$work/before" "$work/after"
echo "left in the run's temporary folder: $(ls -A "$work/tmp" | tr '\n' ' ')"
