// The Vector section's preview in the program that scripts/run starts, judged
// on its screen grabs: objects drawn as ghosts (the untouched copy of a
// shifted drawing) take their own styles' shapes in the ghost colour, and
// "set line labels along line" writes a line's caption the same way round
// whichever way the line was digitised.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "styles/r_styleCodes.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

Txyvalues rectPP(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

const char* const kPreviewHelpersPP = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# Row Y1 of the Vector section's menu: rest on it until its menu shows the
# entry at Y2, then click that entry; tried again while the menu has not opened.
entry() {
  hovermenu 245 "$1" 290 $(($2-6)) 120 12
  click 340 "$2"
}
closepop() {
  local n; n=$(grep -c "vector command closed" "$log" || true)
  click 588 "$1"
  waitfor "[ \$(grep -c 'vector command closed' \"\$log\") -gt $n ]"
}
# Pixels of the W x H area at X Y of grab FILE whose red, green and blue all
# lie in LO..HI.
inrange() { colourcount "$1" "$4x$5+$2+$3" "$6" "$7" "$6" "$7" "$6" "$7"; }
retype() { click "$1" "$2"; key ctrl+a; typetext "$3"; }
)SH";

// Pixels of the W x H area at (x, y) of a PNG whose red, green and blue all
// lie in lo..hi.
int countInRangePP(const std::string& png, int x, int y, int w, int h, int lo, int hi) {
  char crop[64], fx[400];
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", w, h, x, y);
  std::snprintf(fx, sizeof fx,
                "(r*255>=%d-0.5 && r*255<=%d+0.5 && g*255>=%d-0.5 && g*255<=%d+0.5 && "
                "b*255>=%d-0.5 && b*255<=%d+0.5) ? 1 : 0",
                lo, hi, lo, hi, lo, hi);
  const kvtest::ToolResult t = kvtest::runTool({"convert", png, "-crop", crop, "+repage", "-fx", fx,
                                                "-format", "%[fx:round(mean*w*h)]", "info:"});
  return t.exitCode == 0 ? std::atoi(t.out.c_str()) : -1;
}

// Pixels that differ between two pictures of one size (ImageMagick's compare).
int differingPP(const std::string& a, const std::string& b) {
  const kvtest::ToolResult t = kvtest::runTool({"compare", "-metric", "AE", a, b, "null:"});
  return std::atoi((t.out + t.err).c_str());
}

} // namespace

TEST(XvfbProgramVecPreview, GhostsKeepTheirStylesAndLineLabelsReadOneWay) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programvecpreview");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  // A solid blue square, a red line 2 mm wide and a black line of the default
  // 0.2 mm.
  TgobArray styled;
  const int32_t sq = styled.add(o_polyGon, TpolyXyValues{rectPP(0, 0, 300, 300)});
  styled.getItem(sq)->microstyle = {{fill_type, 1}, {fill_opacity, 100}, {fill_colour, 0xFF0000}};
  const int32_t wide = styled.add(o_line, Txyvalues{{100, 450}, {100, 1000}});
  styled.getItem(wide)->microstyle = {{line_width, 200}, {line_colour, 0x0000FF}};
  styled.add(o_line, Txyvalues{{250, 450}, {250, 1000}});
  ASSERT_TRUE(writeDrawingFile(styled, work + "b_styled.dra"));
  for (const bool eastward : {true, false}) {
    TgobArray g;
    const Txyvalues line = eastward ? Txyvalues{{0, 0}, {1000, 60}} : Txyvalues{{1000, 60}, {0, 0}};
    const int32_t k = g.add(o_line, line);
    g.getItem(k)->fcaption = "Fp7L";
    ASSERT_TRUE(writeDrawingFile(g, work + (eastward ? "a_east.dra" : "c_west.dra")));
  }

  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, std::string(kPreviewHelpersPP) + R"SH(
step start
start
waitfor menuup
step the Utilities tab, Vector
click 458 13
waitfor 'grep -q "Utilities sections: Vector|" "$log"'
click 100 61
waitfor sidestill
step polygon and line vertices to points on the styled drawing
entry 149 167
f=$(win '^Choose file of type')
pickfile "$f" 300 107
waitfor 'grep -q "preview shows" "$log"'
# The untouched copy is drawn as ghosts under the points.
waitfor 'shot "$D/ghosts.png"; [ "$(inrange "$D/ghosts.png" 777 823 1 1 250 250)" = 1 ]'
steadygrab "$D/ghosts.png" 400x620+600+300
closepop 149
step line labels along the eastward line
entry 239 366
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor '[ "$(grep -c "preview shows 1 objects" "$log")" = 1 ]'
waitfor 'shot "$D/east.png"; [ "$(inrange "$D/east.png" 730 497 90 30 0 100)" -gt 20 ]'
steadygrab "$D/east.png" 90x30+730+497
closepop 239
step line labels along the westward line
entry 239 366
f=$(win '^Choose file of type')
pickfile "$f" 300 125
waitfor '[ "$(grep -c "preview shows 1 objects" "$log")" = 2 ]'
waitfor 'shot "$D/west.png"; [ "$(inrange "$D/west.png" 730 497 90 30 0 100)" -gt 20 ]'
steadygrab "$D/west.png" 90x30+730+497
closepop 239
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;

  // Ghosts: every colour of a style gives way to the ghost colour (250, 250,
  // 250), while its shapes stay: the square filled whole, the 2 mm line a
  // band several pixels wide, the default line one pixel; nothing drawn in
  // silver or darker across the lines.
  const std::string ghosts = dir + "ghosts.png";
  EXPECT_EQ(countInRangePP(ghosts, 680, 720, 200, 200, 250, 250), 40000);
  const int wideBand = countInRangePP(ghosts, 700, 300, 60, 1, 250, 250);
  EXPECT_GE(wideBand, 6);
  EXPECT_LE(wideBand, 10);
  EXPECT_EQ(countInRangePP(ghosts, 700, 300, 60, 1, 0, 254), wideBand);
  const int thinBand = countInRangePP(ghosts, 840, 300, 50, 1, 0, 254);
  EXPECT_GE(thinBand, 1);
  EXPECT_LE(thinBand, 2);
  EXPECT_EQ(countInRangePP(ghosts, 600, 300, 400, 1, 0, 240), 0);

  // Line labels: the caption around the middle of either line is the same
  // picture, and would not be if it stood upside down on one of them.
  for (const char* f : {"east", "west"})
    ASSERT_EQ(kvtest::runTool({"convert", dir + f + ".png", "-crop", "90x30+730+497", "+repage",
                               dir + f + "-caption.png"})
                  .exitCode,
              0);
  EXPECT_LE(differingPP(dir + "east-caption.png", dir + "west-caption.png"), 4);
  ASSERT_EQ(kvtest::runTool(
                {"convert", dir + "east-caption.png", "-rotate", "180", dir + "east-turned.png"})
                .exitCode,
            0);
  EXPECT_GE(differingPP(dir + "east-caption.png", dir + "east-turned.png"), 60);
}
