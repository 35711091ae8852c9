#!/bin/bash
# A home whose folders are links to a folder of the person's that holds files named like the
# program's own. Runs the program once on it and prints its exit status, whether each of the
# person's files is still there with its bytes, and what else the case asks.
#
#   documents (the default): "Library/Private Documents" is the link, the person's files are named
#     like the program's unfinished writes (one in a sub-folder), and the bundle copy holds the clock
#     stamp of a process that has ended: whether the stamp was swept.
#   tmp: "tmp" is the link, the person's entries are named like the program's downloads and unpacked
#     archives, and the campaign store is a link to a SQLite file of the person's: that file's hash
#     before and after, and what stands in the store's place.
#
#   tools/diskfaults/linked-documents.sh build/app/norvane
#   tools/diskfaults/linked-documents.sh build/app/norvane tmp
set -u
program=$(realpath "$1")
case=${2:-documents}
work=$(mktemp -d /tmp/norvane-linked-$case.XXXXXX)
trap 'rm -rf "$work"' EXIT
home=$work/home
person=$work/person
"$program" --home "$home" --output "$work/first" >/dev/null 2>&1 || { echo "the first run failed"; exit 2; }
store=$home/Library/PrivateDocuments/sponsoredservice.db
case $case in
documents)
    mkdir -p "$person/sub"
    echo "a report" >"$person/.report.docx.nrvtmp-Ab12Cd"
    echo "notes" >"$person/.notes.txt.nrvtmp-x1y2z3"
    echo "a letter" >"$person/sub/.letter.odt.nrvtmp-Qx81Zz"
    rm -rf "$home/Library/Private Documents"
    ln -s "$person" "$home/Library/Private Documents"
    sh -c 'exit 0' &
    ended=$!
    wait "$ended"
    stamp="$home/tmp/Norvane.app/.NorvaneClock.$ended"
    touch "$stamp"
    ;;
tmp)
    command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is missing: run tools/setup"; exit 2; }
    mkdir -p "$person/.album.nrvtmp-Zz9Yy8"
    echo "a report" >"$person/.report.docx.nrvtmp-Ab12Cd"
    echo "a film" >"$person/.film.download.nrvtmp-Dl0001"
    echo "a photo" >"$person/.album.nrvtmp-Zz9Yy8/photo"
    sqlite3 "$person/ledger.sqlite" "CREATE TABLE ledger (line TEXT); INSERT INTO ledger VALUES ('theirs');"
    rm -rf "$home/tmp"
    ln -s "$person" "$home/tmp"
    rm -f "$store" "$store-journal"
    ln -s "$person/ledger.sqlite" "$store"
    ;;
*) echo "the case is documents or tmp"; exit 2 ;;
esac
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
case $case in
documents) [ -e "$stamp" ] && echo "the ended process's clock stamp: left" || echo "the ended process's clock stamp: swept" ;;
tmp)
    echo "the person's ledger.sqlite (sha256) before and after:"
    grep ' ./ledger.sqlite$' "$work/before" | sed 's/^/  before /'
    (cd "$person" && sha256sum ./ledger.sqlite) | sed 's/^/  after  /'
    echo "the campaign store's place now holds: $(stat -c %F "$store" 2>/dev/null || echo nothing)"
    ;;
esac
