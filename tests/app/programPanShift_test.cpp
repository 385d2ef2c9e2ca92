// A pan with the pan tool or the arrow keys in the program itself: the map
// after each drag or key equals, pixel for pixel, the map drawn whole again
// at the same view (zoomed in and out again by the keypad's plus and
// minus). Over a drawing of lines and points the pan shifts the last
// picture and draws the uncovered edges (its log says "layers shift"); over
// a drawing holding polygons it draws everything again.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// Lines, rings and points scattered over 24 x 18 km, many of them long
// enough to cross the edges of the strips a pan draws again; with polygons
// as well (`polygons`), which a pan draws whole.
bool panDrawing(const std::string& file, bool polygons) {
  TgobArray g;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> px(0, 24000), py(0, 18000), d(-1500, 1500);
  for (int32_t i = 0; i < 900; ++i) {
    const double x = px(rng), y = py(rng);
    if (i % 3 == 0) {
      g.addPoint(x, y);
      continue;
    }
    Txyvalues pts;
    const int n = 3 + int(i % 5);
    for (int k = 0; k < n; ++k) pts.push_back({x + d(rng), y + d(rng)});
    if (i % 3 == 1) pts.push_back(pts.front()); // a ring
    g.add(polygons && i % 3 == 1 ? o_polyGon : o_line, pts);
  }
  g.updateBounds();
  return SaveDraFile(g, file);
}

// drawn: the finished map draws; pan DX DY: a drag of the pan tool from
// the map's middle, waited until its draw is over; arrow KEY: the same by
// an arrow key; differing A B: the pixels of two grabs that differ.
const char* const kPanShell = R"SH(
drawn() { local n; n=$(grep -c "layers end" "$log" 2>/dev/null); echo "${n:-0}"; }
shifts() { local n; n=$(grep -c "layers shift" "$log" 2>/dev/null); echo "${n:-0}"; }
pan() {
  local n; n=$(drawn)
  xdotool mousemove --window "$wid" 700 500 mousedown 1 \
    mousemove --window "$wid" $((700 + $1)) $((500 + $2)) mouseup 1
  waitfor "[ \$(drawn) -gt $n ]"
}
# A navigation key KEY, waited until its draw is over. The program takes a
# key held longer than 400 ms for a larger step and a release within 200 ms
# of a handled one for a repeat: so the key comes at a user's pace after the
# last, and once no draw is under way or waiting and the program answers
# (nothing runs between its press and its release).
navkey() {
  local n
  sleep 0.3
  waitfor "mapidle >/dev/null && answered"
  n=$(drawn)
  key "$1"
  waitfor "[ \$(drawn) -gt $n ]"
}
arrow() { navkey "$1"; }
# Zoomed in and out again by the keypad's plus and minus: the map drawn
# whole at the same neat scale and centre.
refreshmap() {
  navkey KP_Add
  navkey KP_Subtract
  mapshot "$D/refreshed.png"
}
differing() {
  convert "$1" -crop 980x990+298+28 +repage "$D/a.png"
  convert "$2" -crop 980x990+298+28 +repage "$D/b.png"
  compare -metric AE "$D/a.png" "$D/b.png" null: 2>&1 | cut -d' ' -f1
}
# Pans by each DX,DY given (or by the arrow key named), comparing each with
# the map drawn whole again.
pansmatch() {
  local k=0 m
  for m in "$@"; do
    k=$((k + 1))
    case $m in
    *,*) pan ${m%,*} ${m#*,} ;;
    *) arrow "$m" ;;
    esac
    mapshot "$D/pan$k.png"
    refreshmap
    cp "$D/refreshed.png" "$D/whole$k.png"
    local diff; diff=$(differing "$D/pan$k.png" "$D/whole$k.png")
    echo "pan $m: $diff pixels differ"
    [ "$diff" = 0 ] || convert "$D/a.png" "$D/b.png" -compose difference -composite txt:- |
      grep -v "(0,0,0)" | sed -n 2,12p
    [ "$diff" = 0 ] || return 1
  done
}
)SH";

} // namespace

TEST(ProgramPanShift, EveryPanEqualsTheMapDrawnWholeAtItsView) {
  const std::string dir = kvprog::makeSessionFolder("panshift", "korvane5");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(panDrawing(dir + "work/pan.dra", false));
  ASSERT_TRUE(panDrawing(dir + "work/areas.dra", true));
  const std::string steps = std::string(kPanShell) + R"SH(
step "a drawing alone: each pan shifts the picture and equals the whole map"
start "$D/work/pan.dra"
# A first start makes the desktop's associations on the window's thread
# after the first map: the keys come after.
waitfor "[ -s \"\$XDG_DATA_HOME/applications/korvane5.desktop\" ] ||
  grep -q 'file associations not written' \"\$log\""
xdotool mousemove --window "$wid" 700 500
refreshmap
s0=$(shifts)
pansmatch 40,30 -73,11 5,-57 -120,-90 17,-9 Left Up Right Down
s1=$(shifts)
echo "shifted pans: $((s1 - s0))"
[ $((s1 - s0)) -eq 9 ]
quit
step "polygons: the pan draws the whole map"
start "$D/work/areas.dra"
xdotool mousemove --window "$wid" 700 500
refreshmap
s0=$(shifts)
pansmatch 40,30 -73,11 300,-250 Left
[ "$(shifts)" -eq "$s0" ]
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  EXPECT_TRUE(r.ok) << r.report;
}
