#!/bin/bash
# A home whose "Library/Private Documents" is a link to a folder of the person's that holds files
# named like the program's unfinished writes (one in a sub-folder), and whose bundle copy holds the
# clock stamp of a process that has ended. Runs the program once on it and prints its exit status,
# whether each of the person's files is still there with its bytes, and whether the stamp was swept.
#
#   tools/diskfaults/linked-documents.sh build/app/norvane
set -u
program=$(realpath "$1")
work=$(mktemp -d /tmp/norvane-linked-documents.XXXXXX)
trap 'rm -rf "$work"' EXIT
home=$work/home
person=$work/person
"$program" --home "$home" --output "$work/first" >/dev/null 2>&1 || { echo "the first run failed"; exit 2; }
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
(cd "$person" && sha256sum .report.docx.nrvtmp-Ab12Cd .notes.txt.nrvtmp-x1y2z3 sub/.letter.odt.nrvtmp-Qx81Zz) >"$work/before"
"$program" --home "$home" --output "$work/run" >/dev/null 2>"$work/stderr"
echo "exit status: $?"
cat "$work/stderr"
while read -r sum name; do
    if [ -f "$person/$name" ] && [ "$(sha256sum <"$person/$name" | cut -d' ' -f1)" = "$sum" ]; then
        echo "the person's $name: still there, the same bytes"
    else
        echo "the person's $name: GONE OR CHANGED"
    fi
done <"$work/before"
[ -e "$stamp" ] && echo "the ended process's clock stamp: left" || echo "the ended process's clock stamp: swept"
