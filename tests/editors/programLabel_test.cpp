// The label page in the running program: a shapefile layer's properties,
// its Labels tab, "Apply one style" and the page's tabs; and the Styles
// tab's style picker, opening downward, restyling the layer. Driven by a
// user's input on a real X server. The program binds everything itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>

#include "foundation/r_baseGlobals.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const labelSessionHelpers = R"SH(
# A user in Great Britain: the Passive layers section shows its library row
# above the layers.
export LC_ADDRESS=en_GB.UTF-8
rowmenu() {
  xdotool mousemove --window "$wid" 270 146; sleep 0.3
  xdotool mousemove --window "$wid" 279 146; sleep 0.5
}
entry() { xdotool mousemove --window "$wid" $(($1-10)) $(($2-6)); sleep 0.2; click "$1" "$2"; }
# The layer's outlines in the map, right of where the side menus open (the
# first view's scale follows the map's size, so not at one place).
lit() { [ "$(darkin 500 100 780 900)" -gt 40 ]; }
# The ink of a box once two grabs half a second apart agree.
steady() {
  local a b i
  a=$(rootdark "$@")
  for i in $(seq 1 120); do
    sleep 0.5; b=$(rootdark "$@")
    [ "$a" = "$b" ] && [ "$b" -gt 0 ] && break
    a=$b
  done
  echo "$b"
}
addfirstlayer() {
  click 100 415
  waitfor sidestill
  click 250 90
  # The add row's menu opens beside the section.
  waitfor '[ "$(darkin 300 100 200 20)" -gt 20 ] && sidestill'
  entry 330 109
  f=$(win '^Choose file'); geom "$f"
  pickfile "$f" 300 89
  waitfor lit
}
# The layer's properties open over the map, on their Labels tab: the row's
# menu is waited for (its rows' ink), then the editor (its close mark). The
# pointer leaves the row first, so that coming back onto the arrow opens the
# menu again when a try is repeated.
propsonce() {
  xdotool mousemove --window "$wid" 200 300; sleep 0.3; rowmenu
  [ "$(rootdark 290 160 150 100)" -gt 50 ] || return 1
  entry 330 150
  local k
  for k in $(seq 1 80); do [ "$(rootdark 905 140 25 20)" -gt 10 ] && return 0; sleep 0.25; done
  return 1
}
props() {
  waitfor propsonce
  click 355 175; sleep 1
}
)SH";

} // namespace

TEST(XvfbEditors, LabelTabAppliesOneStyle) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programeditors-label");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(work + "p.geojson", R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Oakwood"},"geometry":{"type":"Polygon","coordinates":[[[99500,99700],[100400,99700],[100400,100300],[99500,100300],[99500,99700]]]}},
{"type":"Feature","properties":{"name":"Elm"},"geometry":{"type":"Polygon","coordinates":[[[100600,99700],[101000,99700],[101000,100000],[100600,100000],[100600,99700]]]}}]})"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             work + "parcels.shp", work + "p.geojson"})
                .exitCode,
            0);
  const std::string steps = std::string(labelSessionHelpers) + R"SH(
step start
start
waitfor menuup
step add the shapefile
addfirstlayer
step layer properties, Labels, area, Apply one style
props
click 312 338; sleep 1
click 615 222; sleep 1
click 540 289; sleep 1
step close: labels at the default height
click 917 150
steady 380 480 900 250 > "$D/ink1.txt"
step font height 5
props
steadygrab "$D/before.png" 120x60+640+300
click 682 325; key ctrl+a; typetext 5; key Return
click 917 150
waitfor '[ "$(steady 380 480 900 250)" -gt "$(cat "$D/ink1.txt")" ]'
steady 380 480 900 250 > "$D/ink2.txt"
step panel with border
props
click 580 249; sleep 1
click 580 288; sleep 1
click 580 339; sleep 1
steadygrab "$D/chosen.png" 220x140+500+276
click 917 150
waitfor '[ "$(steady 380 480 900 250)" -gt "$(cat "$D/ink2.txt")" ]'
steady 380 480 900 250 > "$D/ink3.txt"
step reopened, the choices are kept
props
click 580 249
waitfor '[ "$(boxdiff "$D/chosen.png" 220x24+500+276)" -lt 10 ]'
rootgrab "$D/reopened.png"
click 517 249
waitfor '[ "$(boxdiff "$D/before.png" 40x22+664+314)" -gt 8 ]'
steadygrab "$D/reopenedText.png" 120x60+640+300
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  auto ink = [&](const char* name) { return std::atol(kvtest::readFile(dir + name).c_str()); };
  // Taller labels, then each with its bordered panel, in the map.
  const long atDefault = ink("ink1.txt"), at5 = ink("ink2.txt"), withPanel = ink("ink3.txt");
  EXPECT_GT(at5, atDefault + atDefault / 3) << atDefault << " " << at5;
  EXPECT_GT(withPanel, at5 + 500) << at5 << " " << withPanel;
  // The editor opened again shows the panel type and the height as left.
  auto same = [&](const std::string& a, const std::string& b, const std::string& box) {
    const std::string ca = dir + "crop-a.png", cb = dir + "crop-b.png";
    kvtest::runTool({"convert", dir + a, "-crop", box, "+repage", ca});
    kvtest::runTool({"convert", dir + b, "-crop", box, "+repage", cb});
    const kvtest::ToolResult c = kvtest::runTool({"compare", "-metric", "AE", ca, cb, "null:"});
    return std::atol((c.out + c.err).c_str());
  };
  EXPECT_LT(same("chosen.png", "reopened.png", "220x24+500+276"), 10);
  EXPECT_GT(same("before.png", "reopenedText.png", "40x22+664+314"), 8);
}

// The layer properties' Style tab: with "Apply one style to each object
// type in the layer", the style picker opens downward from the control's top
// inside the window, and the style chosen there redraws the layer.
TEST(XvfbEditors, TheLayerStylePickerOpensDownwardAndRestylesTheLayer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programeditors-layerpick");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  {
    korvane::TmicroStyle ms("");
    korvane::TmicroLibrary& lib = ms.library();
    const struct {
      const char* name;
      int32_t number, colour;
    } polys[] = {{"Pale", 1, 0xE0E0E0}, {"Blue lake", 2, 0xFF0000}};
    for (const auto& p : polys) {
      korvane::TmicroLibraryItem* st = lib.getItem(lib.add(korvane::o_polyGon));
      st->name = p.name;
      st->UserStyleNum = p.number;
      st->setvalue(korvane::fill_type, korvane::f_solid);
      st->setvalue(korvane::fill_colour, p.colour);
      st->setvalue(korvane::fill_opacity, 100);
    }
    ASSERT_TRUE(lib.savetofile(work + "a-set.styles")) << lib.err();
  }
  ASSERT_TRUE(kvtest::writeFile(work + "p.geojson", R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Oakwood"},"geometry":{"type":"Polygon","coordinates":[[[99500,99700],[100400,99700],[100400,100300],[99500,100300],[99500,99700]]]}}]})"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             work + "parcels.shp", work + "p.geojson"})
                .exitCode,
            0);
  const std::string steps = std::string(labelSessionHelpers) + R"SH(
step start
start
waitfor menuup
step import the style set
key F2
waitfor '[ "$(rootdark 150 95 140 14)" -gt 20 ]'
importset
waitfor "win '^Choose file'"
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor '! xdotool search --onlyvisible --name "^Choose file" >/dev/null'
step add the shapefile
click 100 74
waitfor sidestill
rootgrab "$D/s0.png"
click 250 90
waitfor '[ "$(darkin 300 100 200 20)" -gt 20 ] && sidestill'
entry 330 109
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor lit
rootgrab "$D/s1.png"
step layer properties
waitfor propsonce
step apply one style
click 323 275
waitfor '[ "$(rootdark 660 310 200 30)" -gt 20 ]'
rootgrab "$D/before.png"
step Pick style opens downward
click 780 325
# The list's title bar, right of the control.
waitfor '[ "$(rootdark 940 306 200 12)" -gt 1000 ]'
rootgrab "$D/picking.png"
step Blue lake chosen, the properties closed
click 1064 422
# The list closes before the control shows the chosen style.
waitfor '[ "$(rootdark 940 306 200 12)" -lt 100 ] && [ "$(boxdiff "$D/before.png" 260x36+650+306 10)" -gt 200 ]'
rootgrab "$D/picked.png"
click 917 150
waitfor 'rootgrab "$D/restyled.png"; [ "$(pixel "$D/restyled.png" 1100 700)" = "0 0 255" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  auto crop = [&](const std::string& shot, const std::string& box, const std::string& out) {
    kvtest::runTool({"convert", dir + shot, "-crop", box, "+repage", dir + out});
    return dir + out;
  };
  // The first dark row of a column of a screenshot, from y0 down.
  auto firstDark = [&](const std::string& shot, int x, int y0, int n) {
    const kvtest::ToolResult t = kvtest::runTool(
        {"convert", dir + shot, "-crop",
         "1x" + std::to_string(n) + "+" + std::to_string(x) + "+" + std::to_string(y0), "+repage",
         "-colorspace", "Gray", "-depth", "8", "txt:-"});
    std::istringstream in(t.out);
    std::string line;
    while (std::getline(in, line)) {
      int col = 0, row = 0, grey = 255;
      if (std::sscanf(line.c_str(), "%d,%d: (%d", &col, &row, &grey) == 3 && grey < 128)
        return y0 + row;
    }
    return -1;
  };
  // The control's top border and the list's title bar start on one row; the
  // list lies right of the control, below that row: nothing above it or far
  // below it changed.
  const int controlTop = firstDark("before.png", 700, 290, 30);
  const int listTop = firstDark("picking.png", 1000, 250, 120);
  ASSERT_GT(controlTop, 0);
  EXPECT_NEAR(listTop, controlTop, 2) << controlTop << " " << listTop;
  EXPECT_GT(kvtest::differingPixels(crop("before.png", "280x130+930+310", "a0.png"),
                                    crop("picking.png", "280x130+930+310", "a1.png"), 10),
            10000);
  EXPECT_LT(kvtest::differingPixels(crop("before.png", "280x60+930+235", "b0.png"),
                                    crop("picking.png", "280x60+930+235", "b1.png"), 10),
            50);
  EXPECT_LT(kvtest::differingPixels(crop("before.png", "280x200+930+470", "c0.png"),
                                    crop("picking.png", "280x200+930+470", "c1.png"), 10),
            50);
  // The control shows the chosen style.
  EXPECT_GT(kvtest::differingPixels(crop("before.png", "260x36+650+306", "d0.png"),
                                    crop("picked.png", "260x36+650+306", "d1.png"), 10),
            200);
}
