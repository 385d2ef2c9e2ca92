#!/bin/sh
# Makes the GB overview picture of the 3D terrain section: resources/gb.png,
# Great Britain and its neighbours in the British National Grid from 0 to
# 700 km east and 0 to 1300 km north at 1 km a pixel, land and sea in two
# colours, with its world file resources/gb.pgw. The land comes from the
# GSHHG low-resolution shorelines (gmt, gmt-gshhg-low); GDAL puts it on the
# grid. The 100 km squares and their letters are drawn over it by the program.
# Usage: scripts/gb_overview.sh [output folder, default resources]
set -eu
out=$(cd "${1:-resources}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Land 1 (islands included), sea, lakes and ponds 0, every 30 arc seconds;
# gmt keeps its history file in the temporary folder.
(cd "$tmp" && gmt grdlandmask -R-12/5/48/62 -I30s -Dl -N0/1/0/1/0 -Gmask.nc)
gdalwarp -q -of GTiff -s_srs EPSG:4326 -t_srs EPSG:27700 -te 0 0 700000 1300000 -ts 700 1300 \
  -r near -ot Byte "$tmp/mask.nc" "$tmp/mask.tif"
printf '0 214 228 240\n1 236 232 214\n' > "$tmp/colours.txt"
gdaldem color-relief -q -nearest_color_entry -of PNG "$tmp/mask.tif" "$tmp/colours.txt" "$tmp/gb.png"
cp "$tmp/gb.png" "$out/gb.png"
# The world file: pixel size, no rotation, the top-left pixel's centre.
printf '1000\n0\n0\n-1000\n500\n1299500\n' > "$out/gb.pgw"
