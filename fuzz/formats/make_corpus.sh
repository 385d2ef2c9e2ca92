#!/usr/bin/env bash
# Writes the seed corpora of the formats fuzz targets that GDAL makes:
# shapefile sets of points, lines, polygons with holes, multipolygons and
# heights (packed as fuzz/common/pack.py inputs: selector, ".shx", ".dbf",
# ".prj", then the ".shp"), GeoPackages of the same features (small pages,
# vacuumed) and the geometry blobs of each feature. Then the sets and files
# our own writers make (make_formats_corpus, built in the sanitizer build).
#
#   fuzz/formats/make_corpus.sh fuzz/formats/corpus [build-asan]
set -euo pipefail
out=${1:?folder}
build=${2:-build-asan}
pack=$(dirname "$0")/../common/pack.py
mkdir -p "$out/shapefile" "$out/gpkg" "$out/gpkgblob"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/f.csv" <<'CSV'
WKT,name,n,h,when
"POINT (1 2)",Oak,3,2.5,2024/03/05
"POINT Z (10 20 5)",ash,-7,1e3,
"LINESTRING (0 0,10 5,20 0)","Heol y Bont",1,0.25,1999/12/31
"MULTILINESTRING ((0 0,1 1),(2 2,3 3))",two,2,,
"POLYGON ((0 0,0 100,100 100,100 0,0 0),(10 10,20 10,20 20,10 20,10 10))",wood,4,,
"MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((5 5,5 6,6 6,6 5,5 5)))",isles,5,,
"LINESTRING Z (0 0 1,5 5 2)",climb,6,,
CSV
i=0
for kind in POINT LINESTRING POLYGON MULTIPOLYGON; do
  ogr2ogr -q -f "ESRI Shapefile" -nlt $kind -a_srs EPSG:27700 -where "OGR_GEOMETRY='$kind'" \
    "$tmp/shp$i" "$tmp/f.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
  for s in "$tmp/shp$i"/*.shp; do
    [ -f "$s" ] || continue
    b=${s%.shp}
    python3 "$pack" "$out/shapefile/gdal-${kind,,}" 0 "$b.shx" "$b.dbf" "$b.prj" "$s"
  done
  i=$((i + 1))
done
ogr2ogr -q -f "ESRI Shapefile" -dim XYZ "$tmp/z" "$tmp/f.csv" -nlt LINESTRING25D \
  -where "name = 'climb'" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
python3 "$pack" "$out/shapefile/gdal-linez" 0 "$tmp/z/f.shx" "$tmp/z/f.dbf" - "$tmp/z/f.shp"

# GeoPackages: one table of mixed geometry, and one table per kind.
OGR_SQLITE_PRAGMA="page_size=512" ogr2ogr -q -f GPKG -a_srs EPSG:27700 -nln mixed \
  "$tmp/mixed.gpkg" "$tmp/f.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
update=()
for kind in POINT LINESTRING POLYGON; do
  OGR_SQLITE_PRAGMA="page_size=512" ogr2ogr -q -f GPKG "${update[@]}" -nlt $kind -nln "${kind,,}s" \
    -a_srs EPSG:27700 -where "OGR_GEOMETRY='$kind'" "$tmp/kinds.gpkg" "$tmp/f.csv" \
    -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
  update=(-update)
done
for f in mixed kinds; do
  sqlite3 "$tmp/$f.gpkg" "VACUUM"
  cp "$tmp/$f.gpkg" "$out/gpkg/gdal-$f.gpkg"
done
n=0
while read -r hex; do
  [ -n "$hex" ] || continue
  printf '%s' "$hex" | xxd -r -p >"$out/gpkgblob/gdal-$n"
  n=$((n + 1))
done < <(sqlite3 "$tmp/mixed.gpkg" "SELECT hex(geom) FROM mixed")

if [ -x "$build/fuzz/formats/make_formats_corpus" ]; then
  "$build/fuzz/formats/make_formats_corpus" "$tmp/ours"
  for s in "$tmp/ours"/*.shp; do
    b=${s%.shp}
    python3 "$pack" "$out/shapefile/ours-$(basename "$b")" 0 "$b.shx" "$b.dbf" "$b.prj" "$s"
  done
  cp "$tmp/ours/ours.gpkg" "$out/gpkg/ours.gpkg"
  n=0
  while read -r hex; do
    [ -n "$hex" ] || continue
    printf '%s' "$hex" | xxd -r -p >"$out/gpkgblob/ours-$n"
    n=$((n + 1))
  done < <(sqlite3 "$tmp/ours/ours.gpkg" \
    "SELECT hex(geom) FROM Polygon_1 UNION ALL SELECT hex(geom) FROM Line_1 UNION ALL SELECT hex(geom) FROM Point_1")
fi
