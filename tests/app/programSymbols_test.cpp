// Custom point symbols in the running program: the project style set's
// editor, its "Custom symbols" tab, the project's own symbols chosen, a new
// symbol traced from "O" in Liberation Sans through the "New symbol" menu's
// character picker, a polygon drawn on its canvas, which the symbol's row
// then shows, a point style that takes the symbol and a live layer point
// the map draws with it, and the symbol kept through saving at the close
// and reopening. Driven by a user's input on a real X server; the program
// binds everything itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "drawing/r_Data.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

const char* const programSymbolsHelpers = R"SH(
# The row (from 1) of a family in the program's font list: the
# installed outline families and the metric twins it adds, sorted without
# regard to case.
fontrow() {
  { fc-list ':outline=true' family | tr ',' '\n'
    fc-list -q 'Liberation Sans' && echo Arial
    fc-list -q 'Liberation Serif' && echo 'Times New Roman'
    fc-list -q 'Liberation Mono' && echo 'Courier New'
    fc-list -q 'DejaVu Sans' && echo Tahoma
  } | sed '/^@/d;/^$/d' | LC_ALL=C sort -f -u >"$D/fonts.txt"
  grep -nxF "$1" "$D/fonts.txt" | cut -d: -f1
}
# Scrolls an open drop-down list of eight rows, from its top, by the wheel
# (three rows a notch) and clicks its row ROW (from 1); Y is the first row's
# middle and H the row height.
pickrow() {
  local n k top
  n=$(wc -l <"$D/fonts.txt")
  k=$(( ($1 - 1) / 3 )); top=$((3 * k)); [ $top -le $((n - 8)) ] || top=$((n - 8))
  [ $top -ge 0 ] || top=0
  xdotool mousemove --window "$wid" 600 $2
  for i in $(seq $k); do xdotool click 5; done
  click 600 $(( $2 + ($1 - 1 - top) * $3 ))
}
# Pixels of the box (x, y, w, h) that differ from the same box of a picture.
changed() { "$SHOT" -diff root "$4x$5+$2+$3" "$1" 10; }
# Green (chosen) pixels of the symbol editor's tool radio buttons whose rows
# lie from height Y1 to Y2 (their middles) on the screen.
toolchosen() { "$SHOT" -count root "22x$(($2 - $1 + 14))+524+$(($1 - 7))" 0 10 118 138 0 10; }
)SH";

void programSymbolsFixture(const std::string& file) {
  korvane::TmicroStyle set("");
  korvane::TmicroLibrary& lib = set.library();
  korvane::TmicroLibraryItem* s = lib.getItem(lib.add(korvane::o_point));
  s->name = "Well";
  s->UserStyleNum = 1;
  ASSERT_TRUE(lib.savetofile(file)) << lib.err();
}

} // namespace

TEST(ProgramSymbols, TheCustomSymbolsTabMakesAndDrawsTheProjectsOwnSymbols) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programsymbols");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  programSymbolsFixture(work + "set.styles");
  KV_NEED_TOOL("fc-list");
  const std::string steps = std::string(programSymbolsHelpers) + R"SH(
step start
start
waitfor menuup
key F2
waitfor '[ "$(rootdark 150 95 140 14)" -gt 20 ]'
step import the style set
importset
waitfor "win '^Choose file'"
f=$(win '^Choose file'); geom "$f"
clickin "$f" 300 89
clickin "$f" $((WIDTH-18)) $((HEIGHT-13))
waitfor '! xdotool search --onlyvisible --name "^Choose file" >/dev/null'
step edit the project style set
waitfor '[ "$(rootdark 150 100 130 14)" -gt 60 ]'
click 230 107
waitfor '[ "$(rootdark 300 30 760 16)" -gt 2000 ]'
step the custom symbols tab
# The tab is chosen again while its page has not shown: a click that came
# before the editor's tab strip was laid out is lost. Its page is known by
# the tab itself filled (the Style set page's own row of kind tabs lies
# where the symbols page's row does, so that row alone would pass for it).
click 391 59
waitfor '[ "$(rootdark 356 53 70 12)" -gt 600 ] && [ "$(rootdark 320 80 400 16)" -gt 300 ] ||
         { click 391 59; sleep 1; false; }'
rootgrab "$D/tab.png"
step the set keeps its own symbols
# The choice is clicked again while its page has not shown: a click that is
# not taken (once in a full run) is given again, and a radio button chosen
# twice stays chosen.
click 332 140
waitfor '[ "$(rootdark 520 170 300 30)" -gt 100 ] || { click 332 140; sleep 1; false; }'
rootgrab "$D/own.png"
step new blank symbol
xdotool mousemove --window "$wid" 580 242
xdotool mousemove --window "$wid" 587 243
waitfor '[ "$(changed "$D/own.png" 560 150 500 400)" -gt 300 ]'
rootgrab "$D/menu.png"
xdotool mousemove --window "$wid" 640 242
xdotool mousemove --window "$wid" 698 242
xdotool mousemove --window "$wid" 698 259
click 698 259
waitfor '[ "$(rootdark 514 256 290 16)" -gt 2000 ]'
step the character picker: Liberation Sans, "O"
rootgrab "$D/x1.png"
click 700 288
waitfor '[ "$(changed "$D/x1.png" 514 300 290 200)" -gt 2000 ]'
pickrow "$(fontrow 'Liberation Sans')" 317 24
waitfor '[ "$(changed "$D/x1.png" 514 280 290 16)" -gt 100 ]'
waitfor '[ "$(changed "$D/x1.png" 514 300 290 30)" -lt 10 ]'
rootgrab "$D/font.png"
click 700 348
waitfor '[ "$(changed "$D/font.png" 660 364 150 230)" -gt 300 ]'
# "A" (65) is the last of the eight rows shown; five notches down bring "O"
# (79) to the seventh.
rootgrab "$D/chars.png"
xdotool mousemove --window "$wid" 690 450
for i in 1 2 3 4 5; do xdotool click 5; done
waitfor '[ "$(changed "$D/chars.png" 660 364 150 230)" -gt 300 ]'
click 690 546
waitfor '[ "$(changed "$D/font.png" 660 336 100 28)" -gt 20 ]'
click 795 390
waitfor '[ "$(rootdark 305 172 195 30)" -gt 20 ]'
# The row's picture shows the traced character; the row grabbed once it has
# stopped changing.
waitfor '[ "$(changed "$D/own.png" 305 172 36 30)" -gt 60 ]'
steadygrab "$D/row.png" 195x30+305+172
step edit the symbol
click 627 164
waitfor '[ "$(changed "$D/row.png" 520 180 720 440)" -gt 3000 ]'
steadygrab "$D/edit.png" 720x440+520+180
step three polygon clicks and a right click
# A radio button shows its choice at once and gives it to the editor a
# moment later, when the editor's own list unchooses the tool it had: a
# click on the canvas before then would be the old tool's. The canvas is
# clicked once the polygon's is the only tool chosen.
click 534 284
waitfor '[ "$(toolchosen 284 284)" -gt 10 ] && [ "$(toolchosen 236 268)" = 0 ] &&
  [ "$(toolchosen 300 348)" = 0 ]'
click 888 313
click 1118 313
click 1003 522
click 1003 400 3
waitfor '[ "$(changed "$D/edit.png" 305 172 40 30)" -gt 40 ]'
waitfor '[ "$(changed "$D/edit.png" 780 200 400 400)" -gt 20000 ]'
steadygrab "$D/drawn.png" 880x430+300+170
step back on the style set: the point style "Well" takes the symbol
click 323 60
waitfor '[ "$(changed "$D/drawn.png" 780 200 400 400)" -gt 3000 ]'
rootgrab "$D/set.png"
click 402 80
waitfor '[ "$(changed "$D/set.png" 605 90 420 120)" -gt 500 ]'
rootgrab "$D/style.png"
click 815 199
waitfor '[ "$(changed "$D/style.png" 605 220 420 380)" -gt 1000 ]'
# The store's symbols come after the built-in ones: the wheel brings the
# last row to the bottom of the list.
xdotool mousemove --window "$wid" 700 400
for i in $(seq 12); do xdotool click 5; done
rootgrab "$D/symbols.png"
click 700 588
waitfor '[ "$(changed "$D/style.png" 605 186 60 26)" -gt 20 ]'
rootgrab "$D/chosen.png"
step a point on the live layer
rootgrab "$D/palette.png"
click 212 743
waitfor '[ "$(changed "$D/palette.png" 0 780 280 60)" -gt 100 ]'
rootgrab "$D/pointtool.png"
click 144 840
waitfor '[ "$(changed "$D/pointtool.png" 285 760 300 100)" -gt 500 ]'
click 439 838
waitfor '[ "$(changed "$D/pointtool.png" 285 760 300 100)" -lt 20 ]'
click 800 850
confirmnew
# The point drawn with the symbol, not the solid circle it has before: rows
# of the grab FILE through it that cross from dark to light and back.
ringrows() {
  convert "$1" -crop 40x40+780+830 +repage -depth 8 txt:- | awk 'NR > 1 {
    split($1, a, /[,:]/); c = $2; gsub(/[()]/, "", c); split(c, v, ",")
    d = v[1] < 100 && v[2] < 100 && v[3] < 100
    if (a[1] > 0 && d != p[a[2]]) n[a[2]]++
    p[a[2]] = d
  } END { k = 0; for (y in n) k += n[y] >= 4; print k }'
}
waitfor '[ "$(rootdark 780 830 40 40)" -gt 20 ]'
waitfor 'rootgrab "$D/map.png"; [ "$(ringrows "$D/map.png")" -ge 4 ]'
step closing the window asks about saving
click 1268 11
dlg=$(win '^The project has not been saved$')
geom "$dlg"
clickin "$dlg" $((WIDTH/2)) 52
name '^Select or name new "geo" file$' symbols
name '^Select or name new "dra" file$' symbols
waitfor '! kill -0 $pid 2>/dev/null'
wait $pid
step reopen: the symbol is still one of the set
start "$D/work/symbols.geo"
key F2
waitfor '[ "$(rootdark 150 100 130 14)" -gt 60 ]'
click 230 107
waitfor '[ "$(rootdark 300 30 760 16)" -gt 2000 ]'
click 391 59
waitfor '[ "$(rootdark 305 172 195 30)" -gt 20 ] || { click 391 59; sleep 1; false; }'
rootgrab "$D/reopened.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programSymbols/";
  std::filesystem::create_directories(keep);
  for (const char* f : {"row.png", "edit.png", "drawn.png", "symbols.png", "chosen.png", "map.png",
                        "reopened.png", "timed-out.png"})
    if (std::filesystem::exists(dir + f))
      std::filesystem::copy_file(dir + f, keep + f,
                                 std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  auto crop = [&](const std::string& picture, const std::string& box, const std::string& out) {
    kvtest::runTool({kvprog::shotExe(), dir + picture, box, "-o", dir + out});
    return dir + out;
  };
  // The blank symbol's row came with its name; the canvas then shows the
  // drawn polygon, and the row's picture shows it too.
  const long row = kvtest::differingPixels(crop("own.png", "195x30+305+172", "r0.png"),
                                           crop("row.png", "195x30+305+172", "r1.png"), 10);
  EXPECT_GT(row, 100);
  const long canvas = kvtest::differingPixels(crop("edit.png", "400x400+780+200", "c0.png"),
                                              crop("drawn.png", "400x400+780+200", "c1.png"), 10);
  EXPECT_GT(canvas, 20000);
  const long picture = kvtest::differingPixels(crop("row.png", "36x30+305+172", "p0.png"),
                                               crop("drawn.png", "36x30+305+172", "p1.png"), 10);
  EXPECT_GT(picture, 40);
  // The traced "O" gave the row its picture before the polygon was drawn.
  EXPECT_GT(kvtest::differingPixels(crop("own.png", "36x30+305+172", "o0.png"),
                                    crop("row.png", "36x30+305+172", "o1.png"), 10),
            60);
  // The map drew the live layer's point with the symbol: a dark ring around
  // a light gap around the dark triangle, where the solid circle it had
  // before is dark all through. Each row through the ink crosses from dark
  // to light and back more than once.
  korvane::TdibSection map;
  ASSERT_TRUE(korvane::readImage(dir + "map.png", map));
  auto dark = [&](int32_t x, int32_t y) {
    const uint32_t c = map.pixel(x, y);
    return (c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100;
  };
  int32_t inked = 0, crossings = 0;
  for (int32_t y = 830; y < 870; ++y) {
    int32_t changes = 0;
    for (int32_t x = 780; x < 820; ++x) {
      inked += dark(x, y);
      changes += x > 780 && dark(x, y) != dark(x - 1, y);
    }
    crossings += changes >= 4;
  }
  EXPECT_GT(inked, 40);
  EXPECT_GE(crossings, 4);
  // The project file holds the symbol among its own, read by Python's
  // configparser: section "symbols", the code at least 1,000,000 and the
  // definition of the traced character.
  const kvtest::ToolResult py =
      kvtest::runTool({"python3", "-c",
                       "import configparser, sys\n"
                       "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                       "c.optionxform = str\n"
                       "c.read(sys.argv[1])\n"
                       "for k, v in c['symbols'].items():\n"
                       "    print(k, v.split(';')[0], v.count(';polygon,'))\n",
                       work + "symbols.geo"});
  ASSERT_EQ(py.exitCode, 0) << py.out << py.err;
  std::istringstream rows(py.out);
  std::string code, name;
  int polygons = 0;
  ASSERT_TRUE(rows >> code >> name) << py.out;
  std::string rest;
  std::getline(rows, rest);
  name += rest.substr(0, rest.rfind(' '));
  polygons = std::atoi(rest.substr(rest.rfind(' ') + 1).c_str());
  EXPECT_GE(std::atoll(code.c_str()), 1000000);
  EXPECT_EQ(name, "Liberation Sans:79");
  EXPECT_EQ(polygons, 2); // the traced ring with its hole, and the drawn triangle
  EXPECT_FALSE(std::getline(rows, rest) && !rest.empty()) << py.out;
}
