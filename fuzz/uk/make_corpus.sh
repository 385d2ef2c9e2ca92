#!/usr/bin/env bash
# Writes the seed corpus of fuzz_zoomstack: a small ZoomStack-like
# GeoPackage made by ogr2ogr (small pages, vacuumed) and hostile copies of it:
# blobs cut short and flipped, index rows with huge or non-finite bounds, a
# layer missing from gpkg_contents, text where numbers belong.
#
#   fuzz/uk/make_corpus.sh fuzz/uk/corpus
set -euo pipefail
out=${1:?folder}/zoomstack
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
layer() { # name geometry-type rows...
  local name=$1 nlt=$2; shift 2
  printf 'WKT;type;name\n' > "$tmp/$name.csv"
  for r in "$@"; do printf '%s\n' "$r" >> "$tmp/$name.csv"; done
  ogr2ogr -q -f GPKG $([ -f "$tmp/z.gpkg" ] && echo -update) -oo GEOM_POSSIBLE_NAMES=WKT \
    -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:27700 -nlt "$nlt" -nln "$name" -lco FID=id \
    -lco GEOMETRY_NAME=geom "$tmp/z.gpkg" "$tmp/$name.csv"
}
layer land MULTIPOLYGON 'MULTIPOLYGON(((398000 480000,420000 480000,420000 520000,398000 480000)));;'
layer woodland MULTIPOLYGON 'MULTIPOLYGON(((401000 501000,401500 501000,401500 501500,401000 501000)),((402000 501000,402500 501000,402500 501500,402000 501000)));Woodland;'
layer contours LINESTRING 'LINESTRING(399000 495000,410000 495500);Index;'
layer waterlines LINESTRING 'LINESTRING(399000 498000,406000 503500);MHW;'
layer roads_local LINESTRING 'LINESTRING(398500 500000,410000 500000);Minor;Mill Lane' \
  'LINESTRING(398500 499000,410000 499000);Restricted;'
layer roads_national LINESTRING 'LINESTRING(403000 490000,403000 510000);A Road;A66'
layer local_buildings MULTIPOLYGON 'MULTIPOLYGON(((401200 502200,401300 502200,401300 502300,401200 502200)));;'
layer names POINT 'POINT(402000 503000);City;Korby' 'POINT(401000 497000);Hamlet;Fell End'
shrink() { sqlite3 "$1" 'PRAGMA page_size=512; VACUUM;'; }
shrink "$tmp/z.gpkg"
cp "$tmp/z.gpkg" "$out/plain.gpkg"
variant() { # name sql
  cp "$tmp/z.gpkg" "$tmp/v.gpkg"
  # GDAL's triggers call its own SQL functions; the copies are edited without them.
  sqlite3 "$tmp/v.gpkg" "SELECT 'DROP TRIGGER \"' || name || '\";' FROM sqlite_master WHERE type = 'trigger'" |
    sqlite3 "$tmp/v.gpkg"
  sqlite3 "$tmp/v.gpkg" "$2"
  shrink "$tmp/v.gpkg"
  cp "$tmp/v.gpkg" "$out/$1.gpkg"
}
variant cut "UPDATE roads_local SET geom = substr(geom, 1, 20); UPDATE names SET geom = substr(geom, 1, 9);"
variant flipped "UPDATE land SET geom = CAST(replace(CAST(geom AS TEXT), char(1), char(2)) AS BLOB);
  UPDATE woodland SET geom = zeroblob(64);"
variant bounds "UPDATE rtree_roads_local_geom SET minx = -1e308, maxx = 1e308;
  UPDATE rtree_names_geom SET miny = -1e400, maxy = 1e400;"
variant missing "DELETE FROM gpkg_contents WHERE table_name IN ('land', 'roads_local');"
variant text "UPDATE gpkg_contents SET min_x = 'west', max_y = 'north';
  UPDATE roads_local SET type = 42; UPDATE names SET name = x'00ff';
  UPDATE gpkg_geometry_columns SET geometry_type_name = 'CURVE' WHERE table_name = 'land';"
