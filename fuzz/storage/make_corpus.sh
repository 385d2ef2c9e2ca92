#!/usr/bin/env bash
# Writes the seed corpora of the storage fuzz targets that real tools make:
# dBase tables written by GDAL (text, whole and real numbers, dates and
# logicals; OEM 850, ANSI 1252 and UTF-8 language drivers, a deleted record)
# and SQLite databases written by the sqlite3 shell (a settings table with
# blobs, a table of every value kind, an index, a view and an R*Tree).
#
#   fuzz/storage/make_corpus.sh fuzz/storage/corpus
set -euo pipefail
out=${1:?folder}
mkdir -p "$out/dbf" "$out/sqlite"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf 'name,count,price,when,flag\r\n"Caerdydd, W",12,3.25,2024/03/05,T\r\nBryn £,-4,0.5,1999/12/31,F\r\n,,,,\r\n' \
  >"$tmp/t.csv"
printf '"String(20)","Integer(6)","Real(10.3)","Date","String(1)"\n' >"$tmp/t.csvt"
for enc in CP850 CP1252 UTF-8; do
  ogr2ogr -q -f "ESRI Shapefile" -lco ENCODING=$enc "$tmp/$enc" "$tmp/t.csv"
  cp "$tmp/$enc/t.dbf" "$out/dbf/gdal-${enc,,}.dbf"
done
# A logical field and a record marked deleted, patched into a copy.
python3 - "$out/dbf/gdal-cp850.dbf" "$out/dbf/deleted-logical.dbf" <<'PY'
import sys
b = bytearray(open(sys.argv[1], 'rb').read())
head = b[8] | b[9] << 8
b[32 + 4 * 32 + 11] = ord('L')  # the last field ("flag", width 1) becomes logical
b[head] = ord('*')
open(sys.argv[2], 'wb').write(bytes(b))
PY

sqlite3 "$out/sqlite/settings.db" <<'SQL'
PRAGMA page_size=512;
CREATE TABLE settings ("group" TEXT, "key" TEXT, "value" TEXT, "blob" BLOB);
INSERT INTO settings VALUES ('general','name','Korvane',NULL),('general','count','12',NULL),
  ('view','scale','2500.5',NULL),('view','on','yes',X'0102030405'),('live','days to save','90',NULL);
SQL
sqlite3 "$out/sqlite/kinds.db" <<'SQL'
PRAGMA page_size=512;
CREATE TABLE roads (id INTEGER PRIMARY KEY, name TEXT, len REAL, n INTEGER, geom BLOB, "when" DATE, note);
INSERT INTO roads VALUES (1,'A470',12.5,3,X'0100000002000000000000000000F03F000000000000004000000000000008400000000000001040','2024-03-05',NULL),
  (2,'Heol y Bont',0.25,-7,NULL,'1999-12-31',X'00FF'),(3,NULL,NULL,NULL,X'',NULL,'x');
CREATE INDEX roads_name ON roads(name);
CREATE VIEW long_roads AS SELECT name FROM roads WHERE len > 1;
CREATE VIRTUAL TABLE idx USING rtree(id, minx, maxx, miny, maxy);
INSERT INTO idx VALUES (1, 0, 1, 0, 1);
SQL
