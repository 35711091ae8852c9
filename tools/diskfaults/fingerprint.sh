# Sourced by the disk-fault scripts. `fingerprint` prints every entry of "$home" by its kind, every
# kept file by its bytes (the logs aside, which a run that takes writes starts anew), and each SQLite
# file by its rows as well; two fingerprints differ where a run changed the home.
fingerprint() {
    (cd "$home" && find . -printf 'entry %y %p\n' | sort)
    (cd "$home" && find . -type f ! -name 'norvane.log*' -print0 | sort -z | xargs -0 -r sha256sum)
    (cd "$home" && find . -type f \( -name '*.db' -o -name '*.sqlite' \) -print0 | sort -z |
        while IFS= read -r -d '' file; do echo "rows $(sqlite3 -readonly "$file" .dump | sha256sum) $file"; done)
}
