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
log="$home/Documents/Korvane/configuration/korvane5/instance 1/log.txt"
unset SDL_VIDEODRIVER
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null || true' EXIT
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
first=$(echo $firsts | tr ' ' '\n' | median)
rss=$(echo $rsss | tr ' ' '\n' | median)
hwm=$(echo $hwms | tr ' ' '\n' | median)
echo "first map (s): $(echo $firsts)   median $first"
echo "first map, processor time (s): $(echo $cpus)   median $(echo $cpus | tr ' ' '\n' | median)"
echo "pan redraws (s): $(echo $pans)   median $pan"
echo "headless draws (s): $(echo $heads)   median $head"
echo "pan / headless: $(echo "scale=2; $pan / $head" | bc)"
echo "resident after the first map / file: $(echo "scale=2; $rss * 1024 / $size" | bc) ($((rss / 1024)) MB)"
echo "peak resident / file: $(echo "scale=2; $hwm * 1024 / $size" | bc) ($((hwm / 1024)) MB, file $((size / 1048576)) MB)"
