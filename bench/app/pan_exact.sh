#!/usr/bin/env bash
# Whether the map after a pan is the map drawn whole at the same view, on
# the drawing window_redraw.sh makes (N objects, default 1,000,000): the
# program is started on it on its own Xvfb screen, and after each pan (drags
# of the pan tool by the moves given, and arrow keys) the window is grabbed
# once its draws are over, the map zoomed in and out again by the keypad's
# plus and minus (drawn whole at the same neat scale and centre) and grabbed
# again. Prints, for each pan, the pixels of the map that differ and whether
# the pan shifted the last picture (the log's "layers shift"), then the
# total. The first map's neat scale is taken by a zoom in and out before the
# pans.
#
#   bench/app/pan_exact.sh BUILD_FOLDER [N]
# Needs xvfb-run, xdotool, ImageMagick (import, convert, compare).
set -euo pipefail
build=$(cd "${1:?usage: pan_exact.sh BUILD_FOLDER [N]}" && pwd)
n=${2:-1000000}
exe=$build/app/korvane5
work=${TMPDIR:-/tmp}/kv_window_redraw_bench
mkdir -p "$work"
dra=$work/objects-$n.dra
shp=$work/objects-$n.shp
[ -s "$dra" ] && [ -s "$shp" ] || "$build/bench/drawing/r_Dra_bench" --make "$dra" "$n" "$shp"

if [ "${KV_PAN_EXACT_INNER:-}" != 1 ]; then
  export KV_PAN_EXACT_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

home=$work/exact-home
log="$home/Documents/Korvane/configuration/korvane5/instance 1/log.txt"
unset SDL_VIDEODRIVER
rm -rf "$home"
mkdir -p "$home/run"
chmod 700 "$home/run"
HOME=$home XDG_RUNTIME_DIR=$home/run "$exe" "$dra" >"$work/exact-out.txt" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; true' EXIT
count() {
  local c
  c=$(grep -c "$1" "$log" 2>/dev/null || true)
  echo "${c:-0}"
}
until [ "$(count 'layers end')" -ge 1 ]; do sleep 0.05; done
wid=$(xdotool search --sync --onlyvisible --name '^Korvane$' | head -1)
# No draw under way or waiting (as the program sessions' mapidle).
idle() {
  [ "$(count 'layers count')" -le "$(count 'layers end')" ] &&
    [ "$(count 'redraw deferred')" -le "$(count 'deferred redraw run')" ]
}
# The map's box of the window once its draws are over and two grabs agree.
grab() {
  local e
  while :; do
    until idle; do sleep 0.05; done
    e=$(count 'layers end')
    import -window root -crop 980x990+298+28 +repage "$work/g1.png"
    sleep 0.2
    import -window root -crop 980x990+298+28 +repage "$1"
    idle && [ "$(count 'layers end')" = "$e" ] &&
      [ "$(compare -metric AE "$work/g1.png" "$1" null: 2>&1 | cut -d' ' -f1)" = 0 ] && return
  done
}
drawnafter() {
  local k=$1
  until [ "$(count 'layers end')" -gt "$k" ]; do sleep 0.05; done
}
# Key KEY, at a user's pace (a navigation key within 200 ms of the last
# handled one is a repeat), waited until its draw is over.
navkey() {
  local k
  k=$(count 'layers end')
  sleep 0.3
  xdotool key --window "$wid" "$1"
  drawnafter "$k"
}
whole() {
  navkey KP_Add
  navkey KP_Subtract
  grab "$1"
}
xdotool mousemove --window "$wid" 700 500
whole "$work/start.png"
total=0
for m in 40,30 -73,11 5,-57 -120,-90 17,-9 300,-250 4,0 0,-5 Left Up Right Down 61,47 -9,88; do
  s=$(count 'layers shift')
  case $m in
  *,*)
    k=$(count 'layers end')
    dx=${m%,*} dy=${m#*,}
    xdotool mousemove --window "$wid" 700 500 mousedown 1 \
      mousemove --window "$wid" $((700 + dx)) $((500 + dy)) mouseup 1
    drawnafter "$k"
    ;;
  *) navkey "$m" ;;
  esac
  grab "$work/pan.png"
  shifted=$(($(count 'layers shift') - s))
  whole "$work/whole.png"
  d=$(compare -metric AE "$work/pan.png" "$work/whole.png" null: 2>&1 | cut -d' ' -f1)
  total=$((total + d))
  echo "pan $m: $d pixels differ (shifted: $shifted)"
done
echo "differing pixels over all pans: $total"
