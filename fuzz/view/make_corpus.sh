#!/usr/bin/env bash
# Writes the seed corpora of the place and CSV fuzz targets that GDAL and
# hand-written files give: CSV written by ogr2ogr with X and Y columns
# (points in British National Grid, a quoted field, a UTF-8 name), a
# gazetteer file with bearings and fields of view, a ".loc" marker list
# with a UTF-16 byte-order mark, and a settings text of two gazetteers.
# Our own writers' seeds come from make_view_corpus (make_corpus.cpp).
#
#   fuzz/view/make_corpus.sh fuzz/view/corpus
set -euo pipefail
out=${1:?folder}
mkdir -p "$out/csv" "$out/places"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/p.csv" <<'CSV'
WKT,name,radius,colour,units,scale
"POINT (412000.5 301000.25)","Market Cross, Old",10,255,m,10000
"POINT (1 2)",Bryn £,0,,,2500
"POINT (-3.5 1e6)",,,,,
CSV
ogr2ogr -q -f CSV -lco GEOMETRY=AS_XY "$tmp/out.csv" "$tmp/p.csv" -oo GEOM_POSSIBLE_NAMES=WKT \
  -oo KEEP_GEOM_COLUMNS=NO
cp "$tmp/out.csv" "$out/csv/gdal-xy.csv"
printf 'item,x,y,scale\r\nChurch,412000.00,301000.00,10000\r\n"Mill, North",1.5,2.25,2500\r\n' \
  >"$out/csv/gazetteer.csv"
{ printf '\000'; printf '%s\r\n' "[gazetteers]" "count=2" "last gazetteer=walks" "" \
  "[gazetteer:walks]" "Church=412000.00,301000.00,10000,45,30" "Bridge=1,2,0" "" \
  "[gazetteer:rides]" "Gate=5,6,2500"; } >"$out/places/hand-gaz"
{ printf '\002\377\376'; printf 'id,x,y,radius,colour,units\r\nA,1,2,5,255,m\r\n' | iconv -t UTF-16LE; } \
  >"$out/places/hand-loc-utf16"
{ printf '\003'; printf '%s\r\n' "[Project]" "title=t" "" "[gazetteer]" "gazetteers=2" \
  "gazetteer 1=walks" "walks 1=Church=412000.00,301000.00,10000"; } >"$out/places/hand-settings"
