// The design panel's box property pages in the assembled program: a map
// box selected on the Page tab's canvas gets its page, a scale typed there
// redraws the scale bar on the canvas and reaches the saved project, and its
// anchor square toggles an anchor and the place is saved to the project's
// gazetteer; a scale bar's page takes a step from its
// list and a type from its pictures, and the north point's page a style,
// and the canvas and the saved project follow.
#include <filesystem>
#include <string>

#include "tests/app/pageDesign_session.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// The value of `key` in the first box section of type `type` of a saved
// project, as Python's configparser reads it; "-" when missing.
std::string boxPagesKey(const std::string& file, const std::string& type, const std::string& key) {
  const char* const script = R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
for s in c.sections():
    if s.startswith("furniture-") and c[s].get("type") == sys.argv[2]:
        print(c[s].get(sys.argv[3], "-"))
        break
)PY";
  std::string out = kvtest::runTool({"python3", "-c", script, file, type, key}).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

} // namespace

TEST(XvfbPageBoxPages, TheMapScaleBarAndNorthPointPagesEditTheSelectedBox) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programpageboxpages");
  const std::string work = dir + "work/";
  ASSERT_EQ(pageDesignMake(dir), "");
  const std::string steps = std::string(kPageDesignHelpers) + R"SH(
# The middle of a page control from its logged place: `ctl map scaleEdit`.
ctl() {
  grep "page $1 $2 " "$log" | tail -1 | sed "s/.*page $1 $2 //" |
    awk '{print int($1 + $3 / 2), int($2 + $4 / 2)}'
}
# Pixels of the page area from (X1, Y1) to (X2, Y2) mm that differ between
# two shots: areadiff X1 Y1 X2 Y2 A B.
areadiff() {
  read L T <<< "$(pg "$1" "$2")"; read R B <<< "$(pg "$3" "$4")"
  local g="$((R-L))x$((B-T))+$L+$T"
  convert "$5" -crop "$g" +repage "$D/crop1.png"
  convert "$6" -crop "$g" +repage "$D/crop2.png"
  compare -metric AE "$D/crop1.png" "$D/crop2.png" null: 2>&1 | cut -d' ' -f1
}
# Shoots the window into SHOT until the page area differs from BEFORE's by
# more than 20 pixels; the count goes into OUT:
# changed X1 Y1 X2 Y2 BEFORE SHOT OUT.
changed() {
  shot "$6"
  areadiff "$1" "$2" "$3" "$4" "$5" "$6" > "$7"
  [ "$(cat "$7")" -gt 20 ]
}
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# Opens the combo box at X Y and picks its row ROW (rows of HEIGHT pixels
# under the box, whose bottom is at BOTTOM): pickrow X Y BOTTOM ROW HEIGHT.
pickrow() {
  local n last; n=$(windows)
  click "$1" "$2"
  last=$SECONDS
  # A click that came before the box could take it is made again, but only
  # after long enough that a list still opening is not closed by it.
  waitfor "[ \$(windows) -gt $n ] || { [ \$((SECONDS - last)) -ge 8 ] && { click $1 $2; last=\$SECONDS; }; false; }"
  xdotool mousemove --window "$wid" "$1" $(( $3 + 1 + $4 * $5 + $5 / 2 )) click 1
  waitfor "[ \$(windows) -le $n ]"
}
# Picks row ROW (HEIGHT pixels high) of a page's combo box from its logged
# place: pickctl north northBox ROW HEIGHT.
pickctl() {
  local X Y SX SY SW SH
  read X Y <<< "$(ctl "$1" "$2")"
  read SX SY SW SH <<< "$(grep "page $1 $2 " "$log" | tail -1 | sed "s/.*page $1 $2 //" | tr -d '\r')"
  pickrow $X $Y $((SY + SH)) "$3" "$4"
}
step start
start "$D/work/p.geo"
pagetab
step the map box selected shows its page
read X Y <<< "$(pg 40 100)"
click $X $Y
waitfor "grep -q 'page map scaleEdit' \"\$log\""
settle
shot "$D/map-selected.png"
step a scale typed on the map page
read X Y <<< "$(ctl map scaleEdit)"
click $X $Y
key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
typetext 50000
waitfor "grep -q 'page map box scale 50000' \"\$log\""
waitfor 'changed 160 60 240 75 "$D/map-selected.png" "$D/map-scaled.png" "$D/bar-scaled.txt"'
step the top right corner of the anchor square
read AX AY <<< "$(grep 'page map anchors square' "$log" | tail -1 |
  sed 's/.*page map anchors square //' | awk '{print $1 + $7, $2 + $6}')"
xdotool mousemove --window "$wid" $AX $AY
settle
xdotool mousemove --window "$wid" $AX $((AY + 1))
settle
click $AX $((AY + 1))
waitfor "grep -q 'page map anchors [0-9]' \"\$log\""
step the place saved to the project gazetteer
n=$(windows)
read X Y <<< "$(ctl map saveGazBut)"
click $X $Y
waitfor "[ \$(windows) -gt $n ]"
ed=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | tail -1)
geom "$ed"
clickin "$ed" 40 14
settle
typetext Harbour
clickin "$ed" $((WIDTH - 20)) $((HEIGHT - 14))
waitfor "grep -q 'page map place saved Harbour' \"\$log\""
waitfor "[ \$(windows) -le $n ]"
save mapped.geo
step the scale bar selected shows its page
read X Y <<< "$(pg 200 67)"
click $X $Y
waitfor "grep -q 'page scale stepBox' \"\$log\""
settle
shot "$D/bar-selected.png"
step the step 10km chosen
pickctl scale stepBox 4 16
waitfor "grep -q 'page scale bar type 2 step 10000' \"\$log\""
step the simplest bar type chosen
pickctl scale scaleBox 0 40
waitfor "grep -q 'page scale bar type 4 step 10000' \"\$log\""
waitfor 'changed 160 60 240 75 "$D/bar-selected.png" "$D/bar-stepped.png" "$D/bar-stepped.txt"'
save stepped.geo
step the north point selected shows its page
read X Y <<< "$(pg 265 35)"
click $X $Y
waitfor "grep -q 'page north northBox' \"\$log\""
settle
shot "$D/north-selected.png"
step the first arrow style chosen
pickctl north northBox 0 80
waitfor "grep -q 'page north style 0' \"\$log\""
waitfor 'changed 250 20 280 50 "$D/north-selected.png" "$D/north-styled.png" "$D/north.txt"'
save north.geo
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The typed scale is the map box's, in the saved project, and the scale
  // bar that follows it was drawn again on the canvas.
  const auto mapped = pageDesignBoxes(work + "mapped.geo");
  EXPECT_EQ(pageDesignValue(mapped, "map 120.0 100.0", "scale"), 50000) << r.report;
  EXPECT_GT(std::stoi("0" + kvtest::readFile(dir + "bar-scaled.txt")), 20) << r.report;
  // The anchor square's top right corner added that anchor to the box's
  // top left one.
  const std::string before = boxPagesKey(work + "p.geo", "map", "anchor");
  const std::string after = boxPagesKey(work + "mapped.geo", "map", "anchor");
  EXPECT_EQ(before, "top left");
  EXPECT_EQ(after, "top left,top right");
  // The place went into the project's gazetteer with six decimals.
  const char* const gaz = R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.optionxform = str
c.read(sys.argv[1])
print(dict(c["gazetteer"]) if c.has_section("gazetteer") else "none")
)PY";
  EXPECT_EQ(kvtest::runTool({"python3", "-c", gaz, work + "mapped.geo"}).out,
            "{'Harbour': '412000.000000,301000.000000,50000.000000'}\n");
  // The scale bar's step of 10 km, the first of its maxima, 20 km, and the
  // simplest type, which the canvas shows.
  const auto stepped = pageDesignBoxes(work + "stepped.geo");
  EXPECT_EQ(pageDesignValue(stepped, "scale bar 80.0 15.0", "step"), 10000) << r.report;
  EXPECT_EQ(pageDesignValue(stepped, "scale bar 80.0 15.0", "max"), 20000) << r.report;
  EXPECT_EQ(boxPagesKey(work + "stepped.geo", "scale bar", "scale type"), "4");
  EXPECT_GT(std::stoi("0" + kvtest::readFile(dir + "bar-stepped.txt")), 20) << r.report;
  // The north point's first arrow style, in the saved project.
  EXPECT_EQ(boxPagesKey(work + "north.geo", "north", "north type"), "0");
  EXPECT_EQ(boxPagesKey(work + "p.geo", "north", "north type"), "5");
}
