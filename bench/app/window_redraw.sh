#!/usr/bin/env bash
# The map's redraw in the window that scripts/run starts, against the same
# draw without a window. A drawing of N objects (default 1,000,000, about
# 325 MB, made once by r_Dra_bench --make) is opened on the command line in
# the program on its own Xvfb screen (1280 x 1024), with a fresh home folder:
#   first map   seconds from the start to the end of the first draw that
#               holds the drawing (the program's log, "layers end");
#   pan         each of ROUNDS drags of the map by the pan tool, from the
#               program's "layers count" to its "layers end" lines (the
#               stack's draw; the drawing is in memory by then);
#   memory      the program's peak resident set after the draws, over the
#               drawing file's size;
# and, without a window (korvane5 --script, the same map size), the same
# drawing added and drawn (save screen) less the same script without the
# draw: the headless draw, reading included. Prints each figure, the medians,
# and pan / headless.
#
#   bench/app/window_redraw.sh BUILD_FOLDER [N] [ROUNDS]
#     e.g. bench/app/window_redraw.sh build 1000000 7
# Needs xvfb-run, xdotool and bc.
set -euo pipefail
build=$(cd "${1:?usage: window_redraw.sh BUILD_FOLDER [N] [ROUNDS]}" && pwd)
n=${2:-1000000}
rounds=${3:-7}
exe=$build/app/korvane5
work=${TMPDIR:-/tmp}/kv_window_redraw_bench
mkdir -p "$work"
dra=$work/objects-$n.dra
[ -s "$dra" ] || "$build/bench/drawing/r_Dra_bench" --make "$dra" "$n"
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

if [ "${KV_WINDOW_BENCH_INNER:-}" != 1 ]; then
  export KV_WINDOW_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

home=$work/home
rm -rf "$home"
mkdir -p "$home/run"
chmod 700 "$home/run"
log="$home/Documents/Korvane/configuration/korvane5/instance 1/log.txt"
unset SDL_VIDEODRIVER
t0=$(date +%s.%N)
HOME=$home XDG_RUNTIME_DIR=$home/run "$exe" "$dra" >"$work/out.txt" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
# The first draw that holds the drawing is the first that takes over 10 ms.
until grep -E "layers (count|end)" "$log" 2>/dev/null |
  awk '/layers count/{s=$1} /layers end/{if ($1-s > 10) f=1} END{exit !f}'; do
  sleep 0.02
done
first=$(echo "$(date +%s.%N) - $t0" | bc)
wid=$(xdotool search --sync --onlyvisible --name '^Korvane$' | head -1)
for ((i = 0; i < rounds; i++)); do
  k=$(grep -c "layers end" "$log")
  xdotool mousemove --window "$wid" 700 500 mousedown 1 mousemove --window "$wid" 740 530 \
    mouseup 1
  until [ "$(grep -c "layers end" "$log")" -gt "$k" ]; do sleep 0.02; done
done
pans=$(grep -E "layers (count|end)" "$log" | awk '/layers count/{s=$1} /layers end/{print ($1-s)/1000}' |
  tail -n "$rounds")
hwm=$(awk '/VmHWM/{print $2}' "/proc/$pid/status")
kill "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT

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
pan=$(echo "$pans" | median)
head=$(echo "$heads" | median)
size=$(stat -c %s "$dra")
echo "objects $n, rounds $rounds"
echo "first map (s): $first"
echo "pan redraws (s): $(echo $pans)   median $pan"
echo "headless draws (s): $(echo $heads)   median $head"
echo "pan / headless: $(echo "scale=2; $pan / $head" | bc)"
echo "peak resident / file: $(echo "scale=2; $hwm * 1024 / $size" | bc) ($((hwm / 1024)) MB, file $((size / 1048576)) MB)"
