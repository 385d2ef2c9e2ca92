// The attribute form over a live layer read from a GeoPackage, in the
// running program: a polygon of an ogr2ogr-made file with text, integer,
// decimal, yes/no and date columns is loaded into the live layer, picked
// with the edit tool and edited in the edit panel's Attributes tab (a
// caption with a comma and quotes, an integer, a yes/no tick, a date from
// the date picker); the live layer saved over the file holds every value,
// as ogrinfo reads it, and the form looks as its golden picture does; the
// object type row switched off with the options button stays off after a
// restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// The form's picture against its golden one, away from the text: the ink of
// either picture, widened by two pixels, is whitened in both, so a font that
// draws its letters a little differently changes nothing while the rows'
// colours, lines, marks' places and the scroll bar are compared. At most
// `maxPixels` differ by more than 5 %. KV_UPDATE_GOLDENS=1 rewrites it.
::testing::AssertionResult formMatchesGolden(const std::string& picture, const std::string& ref,
                                             long maxPixels) {
  if (kvtest::updatingReferences()) return kvtest::matchesReference(picture, ref, 5, maxPixels);
  const std::string golden = kvtest::sourceDir() + ref;
  if (!fs::exists(golden)) return ::testing::AssertionFailure() << "no golden picture " << golden;
  const std::string dir = kvtest::freshDir("attributes-form-golden");
  const kvtest::ToolResult mask = kvtest::runTool(
      {"convert", "(",          picture,       "-colorspace", "Gray",     "-threshold",
       "60%",     "-negate",    ")",           "(",           golden,     "-colorspace",
       "Gray",    "-threshold", "60%",         "-negate",     ")",        "-compose",
       "Lighten", "-composite", "-morphology", "Dilate",      "Square:2", dir + "mask.png"});
  if (mask.exitCode != 0) return ::testing::AssertionFailure() << "convert: " << mask.err;
  for (const auto& [from, to] :
       {std::pair{picture, dir + "a.png"}, std::pair{golden, dir + "b.png"}}) {
    const kvtest::ToolResult r = kvtest::runTool(
        {"convert", from, dir + "mask.png", "-compose", "Screen", "-composite", to});
    if (r.exitCode != 0) return ::testing::AssertionFailure() << "convert: " << r.err;
  }
  const long differing = kvtest::differingPixels(dir + "a.png", dir + "b.png", 5);
  if (differing >= 0 && differing <= maxPixels) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels away from the text differ from "
                                       << golden << " (picture " << picture << ")";
}

} // namespace

TEST(ProgramAttributesGpkg, ValuesEditedInTheFormReachTheSavedGeoPackage) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programattributes-gpkg");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(dir + "f.csv", "WKT,name,count,height,open,surveyed,kind\n"
                                               "\"POLYGON ((99800 99800,100200 99800,100200 "
                                               "100200,99800 100200,99800 99800))\","
                                               "Hill,3,12.5,0,2020-05-01,oak\n"));
  ASSERT_TRUE(
      kvtest::writeFile(dir + "f.csvt", "WKT,String,Integer,Real,Integer(Boolean),Date,String\n"));
  const kvtest::ToolResult made =
      kvtest::runTool({"ogr2ogr", "-f", "GPKG", "-a_srs", "EPSG:27700", work + "sites.gpkg",
                       dir + "f.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                       "KEEP_GEOM_COLUMNS=NO", "-nln", "sites", "-nlt", "POLYGON"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string steps = R"SH(
pixel_at() { timeout 30 import -window "$wid" png:- | convert - -format \
  "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:; }
header() { local p; p=$(pixel_at 200 "$1"); set -- $p; [ "$1" -gt 90 ] && [ "$2" -lt 60 ]; }
rootdark() {
  timeout 30 import -window root png:- | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 50% -negate -format "%[fx:round(mean*w*h)]" info:
}
# A window of the program other than the main one.
other() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1; }
step start
start
waitfor menuup
xdotool mousemove --window "$wid" 800 600
step the Live layer section opened, the Project section closed
# The Project section closed (the Live layer header at 58) and the Live
# layer one open (no header at 74), as the side bar shows it at rest: a
# section clicked while the bar still moved can toggle back, and the Project
# section's own submenu opens where the Live layer's load entry would be.
liveopen() { header 58 && ! header 74; }
sideto() {
  waitfor 'waitfor sidestill; liveopen ||
    { if header 58; then click 100 58; else click 100 42; fi; sleep 1; false; }'
}
sideto
loadgpkg() {
  # The entry, again while the menu was not yet up to take the click.
  local f="" n
  for n in 1 2 3 4 5 6; do
    sideto
    waitfor 'xdotool mousemove --window "$wid" 240 104 mousemove --window "$wid" 250 110; sleep 0.3; liveopen && [ "$(darkin 290 105 140 12)" -gt 20 ]' || continue
    xdotool mousemove --window "$wid" 340 108; click 360 111
    f=$(timeout 15 xdotool search --sync --onlyvisible --name '^Choose file of type' | head -1)
    [ -n "$f" ] && break
  done
  [ -n "$f" ]
  # The GeoPackage file type, then the folder's one file, then OK.
  # Again while the picker, still filling its lists, undid the choice.
  waitfor 'clickin "$f" 302 87; sleep 0.3; [ "$(rootdark 545 349 120 12)" -gt 10 ]'
  pickfile "$f" 318 147
  # The polygon fills the map's centre.
  waitfor '[ "$(pixel_at 785 450)" = "255 255 234" ]'
}
openform() {
  click 18 760
  waitfor '[ "$(pixel_at 10 757)" = "0 128 0" ]'
  click 785 521
  waitfor '[ -n "$(other)" ]'
  # The caption pop-up's "Edit polygon" button opens the edit panel.
  clickin "$(other)" 35 116
  waitfor editpanel
  click 45 280
  waitfor '[ "$(darkin 68 125 80 12)" -gt 10 ]'
}
# The first row's value box, as a checksum of its pixels.
firstrow() { timeout 30 import -window "$wid" png:- | convert - -crop 200x14+66+126 +repage rgb:- | md5sum; }
step the GeoPackage loaded into the live layer
loadgpkg
step the edit tool picks the polygon, its Attributes tab
openform
step a caption with a comma and quotes, ended on another row
click 150 215
xdotool type --delay 60 'Hill, "top"'
click 150 276
key Escape
step the form scrolled to its last rows
form() { timeout 30 import -window "$wid" png:- | convert - -crop 290x180+0+120 +repage "$1"; }
# The lower arrow of its scroll bar until the form no longer moves.
waitfor 'form "$D/f1.png"; click 281 292; sleep 0.3; form "$D/f2.png"; [ "$(convert "$D/f1.png" rgb:- | md5sum)" = "$(convert "$D/f2.png" rgb:- | md5sum)" ]'
step an integer
click 150 186
key ctrl+a
typetext 42
key Return
step the yes/no row ticked
click 150 221
step a date from the date picker: the 20th of the month shown
click 150 240
waitfor "xdotool search --onlyvisible --name '^Pick date\$' >/dev/null"
d=$(win '^Pick date$')
geom "$d"
rootpixel() { timeout 30 import -window root png:- | convert - -format \
  "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:; }
# The day takes the click once the pointer rests on it; chosen, it is pink.
waitfor 'xdotool mousemove --window "$d" 59 123 mousemove --window "$d" 61 125; sleep 0.2; clickin "$d" 61 125; [ "$(rootpixel $((X+53)) $((Y+119)))" = "255 220 220" ]'
clickin "$d" 153 205
waitfor "! xdotool search --onlyvisible --name '^Pick date\$' >/dev/null"
shot "$D/form.png"
click 47 44
waitfor '! editpanel'
step the live layer saved over its file
waitfor 'xdotool mousemove --window "$wid" 240 122 mousemove --window "$wid" 250 128; sleep 0.3; [ "$(darkin 290 140 150 12)" -gt 20 ]'
xdotool mousemove --window "$wid" 350 145; click 360 147
# Asked whether to replace the file: yes.
waitfor '[ -n "$(other)" ]'
q=$(other)
geom "$q"
clickin "$q" $((WIDTH-25)) $((HEIGHT-14))
waitfor 'ogrinfo -ro -al -q "$D/work/sites.gpkg" 2>/dev/null | grep -q "count (Integer) = 42"'
step the options button: "Show object type" unticked, its row gone
openform
typed=$(firstrow)
click 12 112
waitfor '[ -n "$(other)" ]'
o=$(other)
geom "$o"
# The ink of the tick box at height Y of the dialog's first rows.
boxink() {
  timeout 30 import -window root png:- | convert - -crop "12x12+28+$(($1-6))" +repage \
    -colorspace Gray -threshold 90% -negate -format "%[fx:round(mean*w*h)]" info:
}
# Its first tick, once the dialog shows its rows; then OK at its lower right corner.
waitfor '[ "$(boxink 134)" -gt 10 ] && [ "$(boxink 117)" -gt 10 ]'
xdotool mousemove 34 117 click 1
waitfor '[ "$(boxink 117)" -lt "$(boxink 134)" ]'
waitfor '[ -z "$(other)" ] || { clickin "$o" $((WIDTH-17)) $((HEIGHT-14)); sleep 0.5; false; }'
waitfor '[ "$(firstrow)" != "$typed" ]'
untyped=$(firstrow)
click 47 44
waitfor '! editpanel'
step the program closed through its window, the project discarded
exitdiscard
step after a restart the row stays gone
start
waitfor menuup
xdotool mousemove --window "$wid" 800 600
sideto
loadgpkg
openform
[ "$(firstrow)" = "$untyped" ]
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programAttributesGpkg/";
  fs::create_directories(keep);
  if (fs::exists(dir + "form.png"))
    fs::copy_file(dir + "form.png", keep + "form.png", fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  // The form: its rows from the scroll bar's top to the form's foot.
  ASSERT_EQ(kvtest::runTool({"convert", dir + "form.png", "-crop", "290x180+0+120", "+repage",
                             dir + "formrows.png"})
                .exitCode,
            0);
  EXPECT_TRUE(formMatchesGolden(dir + "formrows.png", "tests/app/golden/attributes_form.png", 40));
  const kvtest::ToolResult info =
      kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", work + "sites.gpkg"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  for (const char* want :
       {"name (String) = Hill\n", "count (Integer) = 42\n", "height (Real) = 12.5\n",
        "open (Integer(Boolean)) = 1\n", "surveyed (Date) = 2020/05/20\n", "kind (String) = oak\n",
        "zq_caption (String) = Hill, \"top\"\n"})
    EXPECT_NE(info.out.find(want), std::string::npos) << want << info.out;
}
