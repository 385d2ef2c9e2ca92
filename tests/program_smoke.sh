#!/usr/bin/env bash
# The program of this build, started on the headless road: a script goes to a
# point at 1:5000 and saves a 320 x 200 PNG, which gdalinfo must find with the
# view's georeference. It is the one test the release build's program runs
# (the program sessions run in the sanitizer build).
#   program_smoke.sh <korvane5>
set -euo pipefail
exe=$1
command -v gdalinfo >/dev/null || { echo "gdalinfo is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
home=$dir/home/
mkdir -p "$home" "$dir/out"
printf 'command=goto\nx=400000\ny=300400\nscale=5000\ncommand=save screen\nfilename=%s\nwidth=320\nheight=200\n' \
  "$dir/out/map.png" >"$dir/run.script"
env -u DISPLAY HOME="$home" XDG_CONFIG_HOME="$home.config" XDG_DATA_HOME="$home.local/share" \
  XDG_STATE_HOME="$home.local/state" XDG_CACHE_HOME="$home.cache" TMPDIR="$home" \
  "$exe" --script "$dir/run.script"
info=$(gdalinfo "$dir/out/map.png")
# The view is 1920 pixels wide at 96 dpi, and 320 pixels across it at 1:5000
# make 7.9375 m a pixel, centred on the point.
for want in "Size is 320, 200" "Origin = (398730.000000000000000,301193.750000000000000)" \
            "Pixel Size = (7.937500000000000,-7.937500000000000)"; do
  grep -qF "$want" <<<"$info" || { echo "gdalinfo does not give: $want"; echo "$info"; exit 1; }
done
echo "the program saved the georeferenced view"
