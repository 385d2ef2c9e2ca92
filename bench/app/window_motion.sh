#!/usr/bin/env bash
# The map's answer to mouse moves in the window that scripts/run starts, with
# a live layer of many vertices under the edit tool (which looks for the
# vertex or line under the pointer on every move). A live drawing of N
# objects (default 20,000 lines of four points, every fourth of two parts:
# 5 vertices an object, 100,000 vertices; made once by r_Dra_bench --make)
# is loaded by a script the program opens on its command line, on its own
# Xvfb screen (1280 x 1024), with a fresh home folder; a second script,
# handed to the running program by a second start once the window shows its
# first view, zooms out to hold every vertex. The edit tool is chosen by a click on its
# button, then motion_probe.py moves the pointer MOVES times over the map and
# times each move from the request to the first drawing of the window that
# follows it (the status line's coordinates are drawn again on every move).
# Prints p50 and p95 in milliseconds (and every move's time into
# $TMPDIR/kv_window_motion_bench/moves.txt).
#
#   bench/app/window_motion.sh BUILD_FOLDER [N] [MOVES]
#     e.g. bench/app/window_motion.sh build 20000 500
# Needs xvfb-run, xdotool, python3 and the X server's DAMAGE extension.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: window_motion.sh BUILD_FOLDER [N] [MOVES]}" && pwd)
n=${2:-20000}
moves=${3:-500}
exe=$build/app/korvane5
work=${TMPDIR:-/tmp}/kv_window_motion_bench
mkdir -p "$work"
dra=$work/live-$n.dra
[ -s "$dra" ] || "$build/bench/drawing/r_Dra_bench" --make "$dra" "$n"

if [ "${KV_WINDOW_BENCH_INNER:-}" != 1 ]; then
  export KV_WINDOW_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# The made objects lie within 700 km x 1200 km of the origin: a scale of
# 1:2,000,000 shows them all in the map's 1000 x 1000 pixels.
script=$work/load.script
printf 'command=load live layer\nfilename=%s\n' "$dra" >"$script"
printf 'command=goto\nx=350000\ny=600000\nscale=2000000\n' >"$work/goto.script"
home=$work/home
rm -rf "$home"
mkdir -p "$home/run"
chmod 700 "$home/run"
log="$home/Documents/Korvane/configuration/korvane5/instance 1/log.txt"
unset SDL_VIDEODRIVER
HOME=$home XDG_RUNTIME_DIR=$home/run "$exe" "$script" >"$work/out.txt" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wait_log() { # waits for a line of the log matching $1
  until grep -q -- "$1" "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "window_motion: the program ended" >&2; exit 1; }
    sleep 0.02
  done
}
wid=$(xdotool search --sync --onlyvisible --name '^Korvane$' | head -1)
# The start-up choice of a project opens 200 ms after the window shows;
# Escape closes it.
wait_log "quick menu shown"
xdotool key --window "$wid" Escape
# The goto's redraw (a full redraw of the map, "layers end") shows the view.
k=$(grep -c "layers end" "$log")
HOME=$home XDG_RUNTIME_DIR=$home/run "$exe" "$work/goto.script" >>"$work/out.txt" 2>&1
until [ "$(grep -c "layers end" "$log")" -gt "$k" ]; do sleep 0.02; done
# The edit tool's button, in the tool box of the side panel at this size.
xdotool mousemove --window "$wid" 18 761 click 1
wait_log "settool edit"
python3 "$here/motion_probe.py" "$wid" "$moves" 400 100 1200 900 >"$work/moves.txt"
kill "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT
vertices=$(((n / 4) * 8 + (n - n / 4) * 4))
echo "live objects $n, vertices $vertices, moves $moves"
tail -n 1 "$work/moves.txt"
