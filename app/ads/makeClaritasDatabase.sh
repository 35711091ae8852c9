#!/bin/sh
# Makes the read-only market-segment database among the application's resources from the sample
# rows below. The rows are sample values for development and tests, not real segments.
set -eu
target="${1:-$(dirname "$0")/../resources/claritas.db}"
rm -f "$target"
sqlite3 "$target" <<'SQL'
PRAGMA journal_mode = DELETE;
CREATE TABLE zipmapping (zip TEXT PRIMARY KEY NOT NULL, segment TEXT NOT NULL);
INSERT INTO zipmapping (zip, segment) VALUES
    ('10001', '04'),
    ('30301', '15'),
    ('30339', '07'),
    ('60601', '08'),
    ('90210', '01'),
    ('98101', '11');
VACUUM;
SQL
