#!/usr/bin/env bash
# Writes the seed corpus of the JPEG 2000 fuzz target: tiny georeferenced
# images made by GDAL, with a GeoJP2 box, a GMLJP2 box, both (tiled, with
# two resolutions), a grey one and a bare codestream.
#
#   fuzz/imaging/make_jp2_corpus.sh fuzz/imaging/corpus/jp2
set -euo pipefail
out=${1:?folder}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gdal_create -q -of GTiff -outsize 16 12 -bands 3 -burn 40 -burn 120 -burn 200 -a_srs EPSG:27700 \
  -a_ullr 400000 300012 400016 300000 "$tmp/src.tif"
gdal_create -q -of GTiff -outsize 9 7 -bands 1 -burn 77 -a_srs EPSG:4326 -a_ullr -1 52 0 51 \
  "$tmp/grey.tif"
t() { gdal_translate -q -of JP2OpenJPEG "$@"; }
t -co GeoJP2=YES -co GMLJP2=NO "$tmp/src.tif" "$out/geojp2.jp2"
t -co GeoJP2=NO -co GMLJP2=YES "$tmp/src.tif" "$out/gmljp2.jp2"
t -co GeoJP2=YES -co GMLJP2=YES -co RESOLUTIONS=2 -co BLOCKXSIZE=32 -co BLOCKYSIZE=32 \
  -outsize 40 30 "$tmp/src.tif" "$out/both_tiled.jp2"
t -co GeoJP2=YES -co GMLJP2=NO "$tmp/grey.tif" "$out/grey.jp2"
t -co CODEC=J2K "$tmp/src.tif" "$tmp/bare.j2k"
cp "$tmp/bare.j2k" "$out/bare.j2k"
