// Custom point symbols in the running program: the project style set's
// editor, its "Custom symbols" tab, the project's own symbols chosen, a new
// blank symbol made from the "New symbol" menu, and a polygon drawn on its
// canvas, which the symbol's row then shows. Driven by a user's input on a
// real X server; the program binds everything itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "drawing/r_Data.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

const char* const programSymbolsHelpers = R"SH(
rootgrab() { timeout 30 import -window root "$1"; }
rootdark() {
  timeout 30 import -window root png:- | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 50% -negate -format "%[fx:round(mean*w*h)]" info:
}
# Pixels of the box (x, y, w, h) that differ from the same box of a picture.
changed() {
  timeout 30 import -window root "$D/now.png"
  convert "$1" -crop "$4x$5+$2+$3" +repage "$D/a.png"
  convert "$D/now.png" -crop "$4x$5+$2+$3" +repage "$D/b.png"
  compare -metric AE -fuzz 10% "$D/a.png" "$D/b.png" null: 2>&1 | cut -d' ' -f1 || true
}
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
  const std::string steps = std::string(programSymbolsHelpers) + R"SH(
step start
start
waitfor menuup
key F2
waitfor '[ "$(rootdark 150 95 140 14)" -gt 20 ]'
step import the style set
click 230 124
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
click 391 59
waitfor '[ "$(rootdark 320 80 400 16)" -gt 300 ]'
rootgrab "$D/tab.png"
step the set keeps its own symbols
click 332 140
waitfor '[ "$(rootdark 520 170 300 30)" -gt 100 ]'
rootgrab "$D/own.png"
step new blank symbol
xdotool mousemove --window "$wid" 580 242
xdotool mousemove --window "$wid" 587 243
waitfor '[ "$(changed "$D/own.png" 560 150 500 400)" -gt 300 ]'
rootgrab "$D/menu.png"
xdotool mousemove --window "$wid" 640 242
xdotool mousemove --window "$wid" 698 242
click 698 242
waitfor '[ "$(rootdark 305 172 195 30)" -gt 20 ]'
rootgrab "$D/row.png"
step edit the symbol
click 627 164
waitfor '[ "$(changed "$D/row.png" 520 180 720 440)" -gt 3000 ]'
rootgrab "$D/edit.png"
step three polygon clicks and a right click
click 534 284
waitfor '[ "$(changed "$D/edit.png" 520 276 30 16)" -gt 10 ]'
click 888 313
click 1118 313
click 1003 522
click 1003 400 3
waitfor '[ "$(changed "$D/edit.png" 305 172 40 30)" -gt 40 ]'
rootgrab "$D/drawn.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  auto crop = [&](const std::string& picture, const std::string& box, const std::string& out) {
    kvtest::runTool({"convert", dir + picture, "-crop", box, "+repage", dir + out});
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
}
