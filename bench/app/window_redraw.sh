#!/usr/bin/env bash
# The map's redraw in the window that scripts/run starts, against the same
# draw without a window. A drawing of N objects (default 1,000,000, about
# 325 MB, made once by r_Dra_bench --make) is opened on the command line in
# the program on its own Xvfb screen (1280 x 1024), with a fresh home folder:
#   first map   seconds from the start to the end of the first draw after
#               the window shows (the program's log: the first "layers end"
#               after "shown"), the median of ROUNDS starts, with the
#               processor time the program had taken by then (user and
#               system: the part of the figure a busy machine does not
#               change);
#   pan         each of ROUNDS drags of the map by the pan tool, from the
#               program's "layers count" to its "layers end" lines (the
#               stack's draw; the drawing is in memory by then);
#   memory      the program's resident set after the first map and its
#               peak after the pans, over the drawing file's size (medians
#               of the starts);
# and, without a window (korvane5 --script, the same map size), the same
# drawing added and drawn (save screen) less the same script without the
# draw: the headless draw, reading included. Prints each figure, the medians,
# and pan / headless.
# Then the whole headless map command against its peer, both on one core
# (taskset -c CORE, default 2), turn about: korvane5 --script adding the
# drawing and saving the map as a GeoTIFF, against gdal_rasterize burning the
# same objects (a shapefile of them, made once by r_Dra_bench --make from the
# same seed) into a three-band GeoTIFF of the same size and placement, read
# from our picture's world file. Before anything is timed the two pictures
# are compared: the dark pixels of each, those dark in both, and the share of
# GDAL's dark pixels that have one of ours within a pixel (GDAL burns every
# pixel a line passes through; our thin lines draw one pixel a step).
# With LOAD=K, K busy loops run beside the program for the whole bench (a
# machine under load).
#
#   bench/app/window_redraw.sh BUILD_FOLDER [N] [ROUNDS]
#     e.g. bench/app/window_redraw.sh build 1000000 7
#          LOAD=4 bench/app/window_redraw.sh build 1000000 7
# Needs xvfb-run, xdotool, bc, python3, taskset and gdal_rasterize.
set -euo pipefail
build=$(cd "${1:?usage: window_redraw.sh BUILD_FOLDER [N] [ROUNDS]}" && pwd)
n=${2:-1000000}
rounds=${3:-7}
exe=$build/app/korvane5
work=${TMPDIR:-/tmp}/kv_window_redraw_bench
mkdir -p "$work"
dra=$work/objects-$n.dra
shp=$work/objects-$n.shp
[ -s "$dra" ] && [ -s "$shp" ] || "$build/bench/drawing/r_Dra_bench" --make "$dra" "$n" "$shp"
core=${CORE:-2}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

if [ "${KV_WINDOW_BENCH_INNER:-}" != 1 ]; then
  export KV_WINDOW_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

home=$work/home
loaders=
for ((k = 0; k < ${LOAD:-0}; k++)); do
  (while :; do :; done) &
  loaders="$loaders $!"
done
log="$home/Documents/Korvane/configuration/korvane5/instance 1/log.txt"
unset SDL_VIDEODRIVER
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; for l in $loaders; do kill $l 2>/dev/null; done; true' EXIT
# Starts the program on the drawing with a fresh home folder and waits for
# its first map: sets pid, first (seconds), cpu (seconds of processor time by
# then) and rss (kB, after the first map).
start() {
  rm -rf "$home"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  local t0
  t0=$(date +%s.%N)
  HOME=$home XDG_RUNTIME_DIR=$home/run "$exe" "$dra" >"$work/out.txt" 2>&1 &
  pid=$!
  until awk '/TOxbelForm.shown/{s=1} s && /layers count/{c=1} c && /layers end/{f=1} END{exit !f}' \
    "$log" 2>/dev/null; do
    sleep 0.02
  done
  first=$(echo "$(date +%s.%N) - $t0" | bc)
  # Fields 14 and 15 of /proc/PID/stat (after the name in parentheses):
  # user and system time in clock ticks.
  cpu=$(sed 's/.*) //' "/proc/$pid/stat" | awk -v hz="$(getconf CLK_TCK)" '{print ($12 + $13) / hz}')
  rss=$(awk '/VmRSS/{print $2}' "/proc/$pid/status")
}
stop() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}
firsts=
cpus=
rsss=
hwms=
for ((r = 0; r < rounds; r++)); do
  start
  firsts="$firsts $first"
  cpus="$cpus $cpu"
  rsss="$rsss $rss"
  if ((r < rounds - 1)); then
    hwms="$hwms $(awk '/VmHWM/{print $2}' "/proc/$pid/status")"
    stop
  fi
done
# The pans, in the last start. A redraw asked for within 200 ms of the last
# one runs when that time is over: each drag waits for the draws it caused.
wid=$(xdotool search --sync --onlyvisible --name '^Korvane$' | head -1)
for ((i = 0; i < rounds; i++)); do
  k=$(grep -c "layers end" "$log")
  xdotool mousemove --window "$wid" 700 500 mousedown 1 mousemove --window "$wid" 740 530 \
    mouseup 1
  until [ "$(grep -c "layers end" "$log")" -gt "$k" ]; do sleep 0.02; done
done
pans=$(grep -E "layers (count|end)" "$log" | awk '/layers count/{s=$1} /layers end/{print ($1-s)/1000}' |
  tail -n "$rounds")
hwms="$hwms $(awk '/VmHWM/{print $2}' "/proc/$pid/status")"
stop

printf 'command=add layer\nfilename=%s\n' "$dra" >"$work/add.script"
printf 'command=add layer\nfilename=%s\ncommand=save screen\nfilename=%s/h.png\nwidth=990\nheight=999\n' \
  "$dra" "$work" >"$work/draw.script"
headless() {
  local s e
  s=$(date +%s.%N)
  env -u DISPLAY HOME="$home" "$exe" --script "$work/$1.script" --allow-saves-in "$work" >/dev/null
  e=$(date +%s.%N)
  echo "$e - $s" | bc
}
heads=$(for ((i = 0; i < rounds; i++)); do
  echo "$(headless draw) - $(headless add)" | bc
done)

# The whole command against gdal_rasterize, on one core.
printf 'command=add layer\nfilename=%s\ncommand=save screen\nfilename=%s/h.tif\nwidth=990\nheight=999\n' \
  "$dra" "$work" >"$work/tif.script"
ours() {
  env -u DISPLAY HOME="$home" taskset -c "$core" "$exe" --script "$work/tif.script" \
    --allow-saves-in "$work" >/dev/null
}
ours
read -r px _ _ _ cx cy < <(tr -d '\r' <"$work/h.tfw" | tr '\n' ' '; echo)
te="$(echo "$cx - $px / 2" | bc -l) $(echo "$cy + $px / 2 - 999 * $px" | bc -l)"
te="$te $(echo "$cx - $px / 2 + 990 * $px" | bc -l) $(echo "$cy + $px / 2" | bc -l)"
peer() {
  rm -f "$work/g.tif"
  taskset -c "$core" gdal_rasterize -q -burn 0 -burn 0 -burn 0 -init 255 -ot Byte \
    -te $te -ts 990 999 "$shp" "$work/g.tif"
}
peer
gdal_translate -q -b 1 -of ENVI "$work/h.tif" "$work/h.raw"
gdal_translate -q -b 1 -of ENVI "$work/g.tif" "$work/g.raw"
agree=$(python3 - "$work/h.raw" "$work/g.raw" <<'PY'
import sys
w, h = 990, 999
ours = [v < 128 for v in open(sys.argv[1], "rb").read()]
gdal = [v < 128 for v in open(sys.argv[2], "rb").read()]
if len(ours) != w * h or len(gdal) != w * h:
    print("sizes differ"); sys.exit(1)
near = 0
for i, dark in enumerate(gdal):
    if not dark:
        continue
    r, c = divmod(i, w)
    near += any(0 <= r + dr < h and 0 <= c + dc < w and ours[(r + dr) * w + c + dc]
                for dr in (-1, 0, 1) for dc in (-1, 0, 1))
g = sum(gdal)
print("ours %d dark, GDAL %d, both %d; GDAL's with one of ours within a pixel %.4f"
      % (sum(ours), g, sum(a and b for a, b in zip(ours, gdal)), near / max(g, 1)))
if near < 0.99 * g:
    sys.exit(1)
PY
) || {
  echo "the pictures differ: $agree"
  exit 1
}
wall() {
  local s e
  s=$(date +%s.%N)
  "$@"
  e=$(date +%s.%N)
  echo "$e - $s" | bc
}
cmdOurs=
cmdPeer=
for ((i = 0; i < rounds; i++)); do
  cmdOurs="$cmdOurs $(wall ours)"
  cmdPeer="$cmdPeer $(wall peer)"
done
for l in $loaders; do kill $l 2>/dev/null || true; done
trap - EXIT

pan=$(echo "$pans" | median)
head=$(echo "$heads" | median)
size=$(stat -c %s "$dra")
echo "objects $n, rounds $rounds"
first=$(echo $firsts | tr ' ' '\n' | median)
rss=$(echo $rsss | tr ' ' '\n' | median)
hwm=$(echo $hwms | tr ' ' '\n' | median)
echo "first map (s): $(echo $firsts)   median $first"
echo "first map, processor time (s): $(echo $cpus)   median $(echo $cpus | tr ' ' '\n' | median)"
echo "pan redraws (s): $(echo $pans)   median $pan"
echo "headless draws (s): $(echo $heads)   median $head"
echo "pan / headless: $(echo "scale=2; $pan / $head" | bc)"
echo "resident after the first map / file: $(echo "scale=2; $rss * 1024 / $size" | bc) ($((rss / 1024)) MB)"
co=$(echo $cmdOurs | tr ' ' '\n' | median)
cp_=$(echo $cmdPeer | tr ' ' '\n' | median)
echo "outputs: $agree"
echo "headless command, one core (s): $(echo $cmdOurs)   median $co"
echo "gdal_rasterize, one core (s): $(echo $cmdPeer)   median $cp_"
echo "command / gdal_rasterize: $(echo "scale=2; $co / $cp_" | bc) (one core; $(nproc) cores here, load ${LOAD:-0})"
echo "peak resident / file: $(echo "scale=2; $hwm * 1024 / $size" | bc) ($((hwm / 1024)) MB, file $((size / 1048576)) MB)"
