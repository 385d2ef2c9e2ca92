// The range page and the import page in the running program: three line
// styles picked with Ctrl-clicks are graded to widths typed in the range
// page (and "Refresh map" draws a layer's lines of those styles wider), and
// styles of another style file, named in the file picker, are dragged onto
// the style list; the palette's style picker and the object edit panel's
// "default style" tab, checked by GDAL in the saved live layer. Driven by a
// user's input on a real X server; the program binds everything itself.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

const char* const rangeSessionHelpers = R"SH(
# The live layer saved as a GeoPackage by a script run handed to the program.
savelive() {
  printf 'command=save live layer\nfilename=%s\n' "$D/$1.gpkg" > "$D/$1.script"
  "$EXE" "$D/$1.script"
  waitfor "ogrinfo -ro -q '$D/$1.gpkg' >/dev/null 2>&1"
}
)SH";

// A set of a polygon style and three line styles; and another set to import from.
void writeRangeFixtures(const std::string& set, const std::string& other) {
  {
    korvane::TmicroStyle ms("");
    korvane::TmicroLibrary& lib = ms.library();
    korvane::TmicroLibraryItem* p = lib.getItem(lib.add(korvane::o_polyGon));
    p->name = "Woods";
    p->UserStyleNum = 1;
    p->setvalue(korvane::fill_type, korvane::f_solid);
    p->setvalue(korvane::fill_colour, 0x30A030);
    const char* lines[] = {"Lane", "Road", "Motorway"};
    for (int32_t i = 0; i < 3; ++i) {
      korvane::TmicroLibraryItem* s = lib.getItem(lib.add(korvane::o_line));
      s->name = lines[i];
      s->UserStyleNum = i + 1;
      s->setvalue(korvane::line_colour, 0x2050A0);
    }
    ASSERT_TRUE(lib.savetofile(set)) << lib.err();
  }
  korvane::TmicroStyle ms("");
  korvane::TmicroLibrary& lib = ms.library();
  const char* polys[] = {"Marsh", "Heath", "Scree"};
  for (int32_t i = 0; i < 3; ++i) {
    korvane::TmicroLibraryItem* s = lib.getItem(lib.add(korvane::o_polyGon));
    s->name = polys[i];
    s->UserStyleNum = 20 + i;
    s->setvalue(korvane::fill_type, korvane::f_solid);
    s->setvalue(korvane::fill_colour, 0x4080C0 + i);
  }
  ASSERT_TRUE(lib.savetofile(other)) << lib.err();
}

// The Styles section imports the set and opens its editor.
const char* const rangeOpenSteps = R"SH(
step start
start
waitfor menuup
key F2
waitfor '[ "$(rootdark 150 95 140 14)" -gt 20 ]'
step import the style set
importset
waitfor "win '^Choose file'"
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor '! xdotool search --onlyvisible --name "^Choose file" >/dev/null'
step edit the project style set
waitfor '[ "$(rootdark 150 100 130 14)" -gt 60 ]'
click 230 107
waitfor '[ "$(rootdark 300 30 760 16)" -gt 2000 ]'
sleep 1
)SH";

} // namespace

// Rows of another style file, named in the file picker's name box (a missing
// name is reported first, the picker staying up), dragged onto the style
// list; then three line styles picked with Ctrl-clicks and graded to the
// widths typed in the range page. The exported set holds both.
TEST(XvfbEditors, ImportedRowsAreDraggedInAndThreeLinesGraded) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programeditors-range");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writeRangeFixtures(work + "a-set.styles", work + "z-other.styles");
  const std::string otherBytes = kvtest::readFile(work + "z-other.styles");
  const std::string steps = std::string(rangeSessionHelpers) + rangeOpenSteps + R"SH(
step the Import styles tab
click 803 80
waitfor '[ "$(rootdark 606 98 190 16)" -gt 30 ]'
step the other file named in the dialog
click 650 106
waitfor '[ "$(rootdark 610 118 60 14)" -gt 10 ]'
click 630 124
waitfor "win '^Choose file'"
sleep 1
f=$(win '^Choose file'); geom "$f"
# The name box lies under the file list, 40 pixels above the bottom of the
# dialog that opens beside its button.
namebox() { clickin "$f" $((WIDTH/2)) $((HEIGHT-40)); }
namebox
typetext nosuch.styles
"$SHOT" root -o "$D/typed.png"
key Return
waitfor 'grep -q "yo: \"nosuch.styles\" does not exist" "$log"'
waitfor '[ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -gt 2 ]'
"$SHOT" root -o "$D/nosuch.png"
for w in $(xdotool search --onlyvisible --pid $pid); do
  [ "$w" = "$wid" ] || [ "$w" = "$f" ] || ( geom "$w"; clickin "$w" $((WIDTH-16)) $((HEIGHT-9)) )
done
waitfor '[ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -eq 2 ]'
xdotool search --onlyvisible --name "^Choose file" >/dev/null || { step "the dialog closed on a missing name"; exit 1; }
geom "$f"
namebox
key ctrl+a
typetext z-other.styles
key Return
waitfor '! xdotool search --onlyvisible --name "^Choose file" >/dev/null'
waitfor '[ "$(rootdark 640 145 200 20)" -gt 30 ]'
rootgrab "$D/importing.png"
step two rows dragged onto the style list
click 753 160
xdotool keydown ctrl
click 753 200
xdotool keyup ctrl
sleep 0.3
xdotool mousemove --window "$wid" 753 200 mousedown 1 mousemove --window "$wid" 700 198 \
  mousemove --window "$wid" 600 190 mousemove --window "$wid" 500 182 \
  mousemove --window "$wid" 439 178 mouseup 1
waitfor '[ "$(rootdark 330 210 120 16)" -gt 20 ]'
rootgrab "$D/dropped.png"
step three line styles picked
click 646 80
click 366 80
sleep 0.5
click 439 137
xdotool keydown ctrl
click 439 178
click 439 217
xdotool keyup ctrl
waitfor '[ "$(rootdark 606 76 300 16)" -gt 60 ]'
rootgrab "$D/range.png"
step widths 0.5 to 2
click 748 245
typetext 0.5
click 748 269
typetext 2
sleep 0.5
rootgrab "$D/graded.png"
step close, then export the set
click 1037 38
waitfor '[ "$(rootdark 300 30 760 16)" -lt 200 ]'
click 230 143
name '^Select or name new' mine
waitfor '[ -s "$D/work/mine.styles" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  korvane::TmicroStyle back("");
  ASSERT_TRUE(back.library().loadfromfile(work + "mine.styles")) << back.library().err();
  korvane::TmicroLibrary& lib = back.library();
  // The dropped rows follow the picked entry, in their list order.
  const int32_t woods = lib.find("Woods", korvane::o_polyGon);
  ASSERT_GE(woods, 0);
  ASSERT_GE(lib.find("Marsh", korvane::o_polyGon), 0) << r.report;
  EXPECT_EQ(lib.find("Marsh", korvane::o_polyGon), woods + 1);
  EXPECT_EQ(lib.find("Heath", korvane::o_polyGon), woods + 2);
  EXPECT_EQ(lib.find("Scree", korvane::o_polyGon), -1);
  EXPECT_EQ(lib.getItem(woods + 1)->UserStyleNum, 20);
  // Graded widths in list order.
  const struct {
    const char* name;
    int32_t width;
  } lines[] = {{"Lane", 50}, {"Road", 125}, {"Motorway", 200}};
  for (const auto& l : lines) {
    const int32_t at = lib.find(l.name, korvane::o_line);
    ASSERT_GE(at, 0) << l.name;
    EXPECT_EQ(lib.getItem(at)->getvalue(korvane::line_width), l.width) << l.name;
  }
  EXPECT_EQ(kvtest::readFile(work + "z-other.styles"), otherBytes) << "the imported file as it was";
}

// A set of two polygon styles of plain, far-apart colours.
static void writePickFixture(const std::string& set) {
  korvane::TmicroStyle ms("");
  korvane::TmicroLibrary& lib = ms.library();
  const struct {
    const char* name;
    int32_t number, colour;
  } polys[] = {{"Pale", 1, 0xE0E0E0}, {"Blue lake", 2, 0xFF0000}};
  for (const auto& p : polys) {
    korvane::TmicroLibraryItem* s = lib.getItem(lib.add(korvane::o_polyGon));
    s->name = p.name;
    s->UserStyleNum = p.number;
    s->setvalue(korvane::fill_type, korvane::f_solid);
    s->setvalue(korvane::fill_colour, p.colour);
    s->setvalue(korvane::fill_opacity, 100);
  }
  ASSERT_TRUE(lib.savetofile(set)) << lib.err();
}

// The palette's style button opens "Pick style" upward inside the main
// window, ending at the button's bottom; the chosen style is used by the
// next polygon drawn. With the live layer's styles one per object, the
// object edit panel's "default style" tab lists the polygon styles with the
// object's own picked, and a chosen row restyles the object on the map.
TEST(XvfbEditors, ThePalettesStyleButtonPicksUpwardForTheNextPolygon) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programeditors-pick");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writePickFixture(work + "a-set.styles");
  const std::string steps = std::string(rangeSessionHelpers) + R"SH(
step start
start
waitfor menuup
key F2
waitfor '[ "$(rootdark 150 95 140 14)" -gt 20 ]'
step import the style set
importset
waitfor "win '^Choose file'"
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor '! xdotool search --onlyvisible --name "^Choose file" >/dev/null'
step the polygon tool
waitfor 'grep -q "settool polygon" "$log" || { click 123 743; sleep 1; false; }'
steadygrab "$D/palette.png" 580x460+10+440
step Pick style opens upward
click 140 840
waitfor '[ "$(rootdark 300 700 260 160)" -gt 2000 ]'
steadygrab "$D/picking.png" 290x490+290+440
step the blue style chosen
click 430 837
waitfor '[ "$(rootdark 300 700 260 150)" -lt 200 ]'
# The button shows the chosen style.
waitfor '[ "$(boxdiff "$D/palette.png" 250x30+15+826 10)" -gt 200 ]'
steadygrab "$D/picked.png" 250x30+15+826
step a polygon drawn
click 600 300
click 900 300
click 900 600
click 600 600 3
waitfor editpanel
waitfor 'rootgrab "$D/drawn.png"; [ "$(pixel "$D/drawn.png" 860 340 | cut -d" " -f3)" -gt 180 ]'
savelive drawn
step the default style tab restyles the object
click 67 263
waitfor '[ "$(rootdark 40 190 80 20)" -gt 100 ]'
rootgrab "$D/defaultstyle.png"
click 150 157
step the live layer saved as a GeoPackage
savelive restyled
waitfor 'rootgrab "$D/restyled.png"; [ "$(pixel "$D/restyled.png" 860 340 | tr " " "\n" | sort -n | head -1)" -gt 200 ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  auto rgb = [&](const std::string& shot, int x, int y) {
    const kvtest::ToolResult t = kvtest::runTool(
        {"convert", dir + shot, "-format",
         "%[fx:round(255*p{" + std::to_string(x) + "," + std::to_string(y) +
             "}.r)] %[fx:round(255*p{" + std::to_string(x) + "," + std::to_string(y) +
             "}.g)] %[fx:round(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.b)]",
         "info:"});
    int r = -1, g = -1, b = -1;
    std::sscanf(t.out.c_str(), "%d %d %d", &r, &g, &b);
    return std::array<int, 3>{r, g, b};
  };
  auto crop = [&](const std::string& shot, const std::string& box, const std::string& out) {
    kvtest::runTool({"convert", dir + shot, "-crop", box, "+repage", dir + out});
    return dir + out;
  };
  // The list lies right of the button, above its bottom edge (859), inside
  // the window; what is above the list and below the button is untouched.
  EXPECT_GT(kvtest::differingPixels(crop("palette.png", "290x130+290+725", "a0.png"),
                                    crop("picking.png", "290x130+290+725", "a1.png"), 10),
            10000);
  EXPECT_LT(kvtest::differingPixels(crop("palette.png", "290x200+290+440", "b0.png"),
                                    crop("picking.png", "290x200+290+440", "b1.png"), 10),
            50);
  EXPECT_LT(kvtest::differingPixels(crop("palette.png", "290x60+290+870", "c0.png"),
                                    crop("picking.png", "290x60+290+870", "c1.png"), 10),
            50);
  // The button shows the chosen style; the new polygon is drawn blue.
  EXPECT_GT(kvtest::differingPixels(crop("palette.png", "250x30+15+826", "d0.png"),
                                    crop("picked.png", "250x30+15+826", "d1.png"), 10),
            200);
  const std::array<int, 3> inside = rgb("drawn.png", 860, 340);
  EXPECT_LT(inside[0], 80) << inside[0] << " " << inside[1] << " " << inside[2];
  EXPECT_GT(inside[2], 180) << inside[0] << " " << inside[1] << " " << inside[2];
  // The tab's list shows the object's style picked (a dark selected row);
  // choosing "Pale" draws the object pale.
  const std::array<int, 3> pale = rgb("restyled.png", 860, 340);
  for (int c = 0; c < 3; ++c) EXPECT_GT(pale[size_t(c)], 200) << c << ": " << pale[size_t(c)];
  // GDAL reads the object's style number: 2 ("Blue lake") as drawn, 1
  // ("Pale") once restyled.
  auto styleNumbers = [&](const std::string& name) {
    const kvtest::ToolResult t = kvtest::runTool({"ogrinfo", "-ro", "-q", "-al", dir + name});
    std::string found;
    for (size_t at = t.out.find("zq_style_number ("); at != std::string::npos;
         at = t.out.find("zq_style_number (", at + 1)) {
      const size_t from = t.out.find(" = ", at) + 3;
      found += t.out.substr(from, t.out.find('\n', at) - from) + " ";
    }
    return found;
  };
  EXPECT_EQ(styleNumbers("drawn.gpkg"), "2 ");
  EXPECT_EQ(styleNumbers("restyled.gpkg"), "1 ");
}

// A drawing of three lines drawn in the set's three line styles (numbers 1,
// 2 and 3), as a passive layer, is drawn wider once those styles are graded
// to widths of 0.5 to 2 in the range page and "Refresh map" is pressed.
TEST(XvfbEditors, GradedLineWidthsWidenTheLinesOnTheMapAfterRefresh) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programeditors-gradedmap");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writeRangeFixtures(work + "b-set.styles", dir + "other.styles");
  {
    korvane::TgobArray g;
    for (int32_t i = 0; i < 3; ++i) {
      const double y = 99800 + 200 * i;
      korvane::Tgob* ob =
          g.getItem(g.add(korvane::o_line, korvane::Txyvalues{{99000, y}, {101000, y}}));
      ob->styleNumber = i + 1;
    }
    ASSERT_TRUE(korvane::writeDrawingFile(g, work + "a-lines.dra"));
  }
  const std::string steps = std::string(rangeSessionHelpers) + R"SH(
step start
start
waitfor menuup
step the drawing as a passive layer
addmenu
xdotool mousemove --window "$wid" 320 85; sleep 0.2; click 330 91
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor '[ "$(rootdark 1070 400 130 260)" -gt 200 ]'
step import the style set
key F2
waitfor '[ "$(rootdark 150 95 140 14)" -gt 20 ]'
importset
waitfor "win '^Choose file'"
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor '! xdotool search --onlyvisible --name "^Choose file" >/dev/null'
step edit the project style set
waitfor '[ "$(rootdark 150 100 130 14)" -gt 60 ]'
click 230 107
waitfor '[ "$(rootdark 300 30 760 16)" -gt 2000 ]'
# The map's lines right of the editor, once drawn in the set's style.
waitfor '[ "$(rootdark 1070 400 130 260)" -gt 200 ] && [ "$(rootdark 1070 400 130 260)" -lt 800 ]'
steadygrab "$D/thin.png" 130x260+1070+400
rootdark 1070 400 130 260 > "$D/ink0.txt"
step three line styles graded from 0.5 to 2
click 366 80
click 439 137
xdotool keydown ctrl
click 439 178
click 439 217
xdotool keyup ctrl
waitfor '[ "$(rootdark 606 76 300 16)" -gt 60 ]'
click 748 245
typetext 0.5
click 748 269
typetext 2
step Refresh map
click 1009 57
# Wider, and the same in two grabs half a second apart: the draw has ended.
waitfor 'a=$(rootdark 1070 400 130 260); [ "$a" -gt $(( $(cat "$D/ink0.txt") * 3 )) ] && sleep 0.5 &&
         rootgrab "$D/wide.png" && [ "$(rootdark 1070 400 130 260)" = "$a" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // Each line's thickness down one column of the map, in pixels.
  auto thickness = [&](const std::string& shot, int y0) {
    const kvtest::ToolResult t =
        kvtest::runTool({"convert", dir + shot, "-crop", "1x60+1130+" + std::to_string(y0),
                         "+repage", "-colorspace", "Gray", "-depth", "8", "txt:-"});
    int dark = 0;
    for (size_t at = t.out.find('\n'); at != std::string::npos; at = t.out.find('\n', at + 1)) {
      int col = 0, row = 0, grey = 255;
      if (std::sscanf(t.out.c_str() + at + 1, "%d,%d: (%d", &col, &row, &grey) == 3 && grey < 128)
        ++dark;
    }
    return dark;
  };
  // Lane (style 1) is the southern line, near y 605, then Road and
  // Motorway 84 pixels apart above it; graded to 0.5, 1.25 and 2 mm, about
  // 1.9, 4.7 and 7.6 pixels at 96 dots an inch.
  const struct {
    int top;
    double pixels;
  } lines[] = {{575, 1.9}, {492, 4.7}, {408, 7.6}};
  for (const auto& l : lines) {
    const int before = thickness("thin.png", l.top), after = thickness("wide.png", l.top);
    EXPECT_GE(before, 1) << l.top;
    EXPECT_LE(before, 2) << l.top;
    EXPECT_NEAR(after, l.pixels, 1.0) << l.top;
  }
}
