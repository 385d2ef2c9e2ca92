#!/usr/bin/env bash
# Writes the hand-made seeds of the project fuzz targets: the older project
# forms of the tests (packed as fuzz_project reads them), scripts of several
# blocks (goto, layers, markers, objects with holes, selection, styles) and
# shortcut lines of every kind. Our own writers' seeds come from
# make_view_corpus (fuzz/view/make_corpus.cpp).
#
#   fuzz/project/make_corpus.sh fuzz/project/corpus
set -euo pipefail
out=${1:?folder}
here=$(cd "$(dirname "$0")" && pwd)
pack=$here/../common/pack.py
data=$here/../../tests/project/data
mkdir -p "$out/project" "$out/scripts" "$out/shortcuts"
for f in parish3 parish3live parish4; do
  python3 "$pack" "$out/project/tests-$f" 3 - - "$data/$f.geo"
done
python3 "$pack" "$out/project/tests-form3-layers" 3 - - "$here/../../tests/layers/data/form3.geo"
python3 "$pack" "$out/project/tests-form4-layers" 3 - - "$here/../../tests/layers/data/form4.geo"

printf '%s\r\n' "command=goto" "x=412000" "y=301000" "scale=25000" "" \
  "command=add layer" "filename=roads.dra" "layer=Roads" "opacity=60" "" \
  "command=add marker" "long=-1.5" "lat=52" "name=m" "" \
  "command=add object" "object type=6" "points=0,0;0,10;10,10;10,0" "hole=2,2;2,4;4,4" \
  "name=field" "colour=255" "" \
  "command=select" "criteria=kind==a;area=> 100" "" \
  "command=modify style" "styles=colour=red;width=2" "layer=Roads" "" \
  "command=zoom relative" "factor=2,5" "" "command=pan up" "pan=-10" "" \
  "command=save image" "filename=out.png" "width=200" "height=100" "" \
  "redraw=" >"$out/scripts/blocks.script"
printf 'goto=100,200|command=redraw|command=hide layer|layer=Roads\n' >"$out/scripts/bars.script"
printf '%s\n' "Home=open,<root>other.geo" "Go|the centre=goto,1000,2000,2500" \
  "Look=view,<root parent>a.pdf" "Walk=script,walk.script" "Back=previous" "Save=save" \
  "Shut=close" "Odd=unknown,thing" "[shortcuts]" "Next=open,next.geo" >"$out/shortcuts/lines"
