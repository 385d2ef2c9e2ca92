#!/usr/bin/env bash
# Writes the seed corpora of the raster fuzz targets. GeoTIFFs made by
# gdal_translate (behind the selector byte fuzz_geotiff reads): projected
# and geographic, PixelIsPoint, tiled, big-endian, BigTIFF, with an
# overview directory, with non-square pixels, and a plain TIFF with no
# georeference. Tile sets (".ZQtiles") written with the sqlite3 shell in the
# layout the reader documents: a catalogue of two levels, their tiles (PNG
# and JPEG made by gdal_translate) and tile boxes.
#
#   fuzz/raster/make_corpus.sh fuzz/raster/corpus
set -euo pipefail
out=${1:?folder}
mkdir -p "$out/geotiff" "$out/zqtiles"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# An 8 x 6 grey ramp.
python3 - "$tmp/ramp.pgm" <<'PY'
import sys
w, h = 8, 6
with open(sys.argv[1], 'wb') as f:
    f.write(b'P5 %d %d 255\n' % (w, h))
    f.write(bytes((x * 30 + y * 5) & 255 for y in range(h) for x in range(w)))
PY
t() { # name, options...
  local name=$1
  shift
  gdal_translate -q -of GTiff "$@" "$tmp/ramp.pgm" "$tmp/$name.tif"
  { printf '\001'; cat "$tmp/$name.tif"; } >"$out/geotiff/gdal-$name"
}
t bng -a_srs EPSG:27700 -a_ullr 400000 300060 400080 300000
t wgs84 -a_srs EPSG:4326 -a_ullr -1.5 52.06 -1.42 52
t point -a_srs EPSG:27700 -a_ullr 400000 300060 400080 300000 -mo AREA_OR_POINT=Point
t tiled -a_srs EPSG:27700 -a_ullr 0 60 80 0 -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16
t big-endian -a_srs EPSG:27700 -a_ullr 0 60 80 0 -co ENDIANNESS=BIG
t bigtiff -a_srs EPSG:27700 -a_ullr 0 60 80 0 -co BIGTIFF=YES
t tall-pixels -a_srs EPSG:29903 -a_ullr 200000 200120 200080 200000
t plain
gdal_translate -q -of GTiff -a_srs EPSG:27700 -a_ullr 0 60 80 0 "$tmp/ramp.pgm" "$tmp/ov.tif"
gdaladdo -q "$tmp/ov.tif" 2
{ printf '\001'; cat "$tmp/ov.tif"; } >"$out/geotiff/gdal-overview"

gdal_translate -q -of PNG "$tmp/ramp.pgm" "$tmp/a.png"
gdal_translate -q -of JPEG "$tmp/ramp.pgm" "$tmp/a.jpg"
png=$(xxd -p "$tmp/a.png" | tr -d '\n')
jpg=$(xxd -p "$tmp/a.jpg" | tr -d '\n')
sqlite3 "$tmp/set.ZQtiles" <<SQL
PRAGMA page_size=512;
CREATE TABLE datasets (name TEXT, count INTEGER, minx REAL, miny REAL, maxx REAL, maxy REAL,
  format INTEGER, mp REAL, dropin REAL, dropout REAL);
INSERT INTO datasets VALUES ('level_1', 2, 0, 0, 16, 6, 140, 1, 0, 2),
  ('level_2', 1, 0, 0, 16, 12, 5, 2, 2, 1000);
CREATE TABLE level_1 (id INTEGER PRIMARY KEY, tile BLOB);
INSERT INTO level_1 VALUES (1, X'$png'), (2, X'$jpg');
CREATE TABLE level_1_index (id INTEGER PRIMARY KEY, minx REAL, maxx REAL, miny REAL, maxy REAL,
  columns INTEGER, rows INTEGER);
INSERT INTO level_1_index VALUES (1, 0, 8, 0, 6, 8, 6), (2, 8, 16, 0, 6, 8, 6);
CREATE TABLE level_2 (id INTEGER PRIMARY KEY, tile BLOB);
INSERT INTO level_2 VALUES (1, X'$jpg');
CREATE TABLE level_2_index (id INTEGER PRIMARY KEY, minx REAL, maxx REAL, miny REAL, maxy REAL,
  columns INTEGER, rows INTEGER);
INSERT INTO level_2_index VALUES (1, 0, 16, 0, 12, 8, 6);
SQL
cp "$tmp/set.ZQtiles" "$out/zqtiles/two-levels.ZQtiles"
