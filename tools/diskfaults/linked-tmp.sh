#!/bin/bash
# A home whose "tmp" is a link to a folder of the person's holding entries named like the program's
# downloads and unpacked archives, and whose campaign store is a link to a SQLite file of the
# person's. Runs the program once on it and prints its exit status, whether each of the person's
# entries is still there with its bytes, and the person's SQLite file's hash before and after.
#
#   tools/diskfaults/linked-tmp.sh build/app/norvane
set -u
program=$(realpath "$1")
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is missing: run tools/setup"; exit 2; }
work=$(mktemp -d /tmp/norvane-linked-tmp.XXXXXX)
trap 'rm -rf "$work"' EXIT
home=$work/home
person=$work/person
"$program" --home "$home" --output "$work/first" >/dev/null 2>&1 || { echo "the first run failed"; exit 2; }
mkdir -p "$person/.album.nrvtmp-Zz9Yy8"
echo "a report" >"$person/.report.docx.nrvtmp-Ab12Cd"
echo "a film" >"$person/.film.download.nrvtmp-Dl0001"
echo "a photo" >"$person/.album.nrvtmp-Zz9Yy8/photo"
sqlite3 "$person/ledger.sqlite" "CREATE TABLE ledger (line TEXT); INSERT INTO ledger VALUES ('theirs');"
rm -rf "$home/tmp"
ln -s "$person" "$home/tmp"
store=$home/Library/PrivateDocuments/sponsoredservice.db
rm -f "$store" "$store-journal"
ln -s "$person/ledger.sqlite" "$store"
(cd "$person" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/before"
"$program" --home "$home" --output "$work/run" >/dev/null 2>"$work/stderr"
echo "exit status: $?"
cat "$work/stderr"
echo "screenshots: $(ls "$work/run" | grep -c '\.png$')"
while read -r sum name; do
    if [ -f "$person/$name" ] && [ "$(sha256sum <"$person/$name" | cut -d' ' -f1)" = "$sum" ]; then
        echo "the person's $name: still there, the same bytes"
    else
        echo "the person's $name: GONE OR CHANGED"
    fi
done <"$work/before"
echo "the person's ledger.sqlite (sha256) before and after:"
grep ' ./ledger.sqlite$' "$work/before" | sed 's/^/  before /'
(cd "$person" && sha256sum ./ledger.sqlite) | sed 's/^/  after  /'
echo "the campaign store's place now holds: $(stat -c %F "$store" 2>/dev/null || echo nothing)"
echo "entries of the person's folder: $(find "$person" | wc -l) (before: $(($(wc -l <"$work/before") + 2)))"
