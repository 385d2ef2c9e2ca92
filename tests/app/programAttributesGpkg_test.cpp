// The attribute form over a live layer read from a GeoPackage, in the
// running program: a polygon of an ogr2ogr-made file with text, integer,
// decimal, yes/no and date columns is loaded into the live layer, picked
// with the edit tool and edited in the edit panel's Attributes tab (a
// caption with a comma and quotes, an integer, a yes/no tick, a date from
// the date picker); the live layer saved over the file holds every value,
// as ogrinfo reads it, and the form looks as its golden picture does; the
// object type row switched off with the options button stays off after a
// restart. A pick list given to a live column from its table's header menu,
// and a column hidden there, hold after the project is saved, the program
// started again, the project opened and the GeoPackage loaded once more:
// the form offers the list, hides the column, and the choice (and the hidden
// column's values) reach the saved file.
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

// The GeoPackage of one polygon with text, integer, decimal, yes/no and date
// columns, made by ogr2ogr as work/sites.gpkg of the session folder.
::testing::AssertionResult makeSitesGpkg(const std::string& dir) {
  fs::create_directories(dir + "work");
  if (!kvtest::writeFile(dir + "f.csv", "WKT,name,count,height,open,surveyed,kind\n"
                                        "\"POLYGON ((99800 99800,100200 99800,100200 "
                                        "100200,99800 100200,99800 99800))\","
                                        "Hill,3,12.5,0,2020-05-01,oak\n") ||
      !kvtest::writeFile(dir + "f.csvt", "WKT,String,Integer,Real,Integer(Boolean),Date,String\n"))
    return ::testing::AssertionFailure() << "fixture not written in " << dir;
  const kvtest::ToolResult made =
      kvtest::runTool({"ogr2ogr", "-f", "GPKG", "-a_srs", "EPSG:27700", dir + "work/sites.gpkg",
                       dir + "f.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                       "KEEP_GEOM_COLUMNS=NO", "-nln", "sites", "-nlt", "POLYGON"});
  if (made.exitCode != 0) return ::testing::AssertionFailure() << made.err;
  return ::testing::AssertionSuccess();
}

// Shell helpers of the sessions: the side bar's Live layer section, the
// GeoPackage loaded into the live layer through it, the polygon picked with
// the edit tool and its Attributes tab shown, and grabs of the form.
const char* const kGpkgHelpers = R"SH(
header() { local p; p=$(pixel_at 200 "$1"); set -- $p; [ "$1" -gt 90 ] && [ "$2" -lt 60 ]; }
# A window of the program other than the main one.
other() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1; }
# The Project section closed (the Live layer header at 58) and the Live
# layer one open (no header at 74), as the side bar shows it at rest: a
# section clicked while the bar still moved can toggle back, and the Project
# section's own submenu opens where the Live layer's load entry would be.
liveopen() { header 58 && ! header 74; }
sideto() {
  waitfor 'waitfor sidestill; liveopen ||
    { if header 58; then click 100 58; else click 100 42; fi; sleep 1; false; }'
}
loadgpkg() {
  # The entry, again while the menu was not yet up to take the click.
  local f="" n
  for n in 1 2 3 4 5 6; do
    sideto
    waitfor 'xdotool mousemove --window "$wid" 240 104 mousemove --window "$wid" 250 110; sleep 0.3; liveopen && [ "$(darkin 290 105 140 12)" -gt 20 ]' || continue
    xdotool mousemove --window "$wid" 340 108; click 360 111
    f=$(winmaybe '^Choose file of type' 15) && break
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
firstrow() { "$SHOT" "$wid" | convert - -crop 200x14+66+126 +repage rgb:- | md5sum; }
# The live layer saved over the file it was loaded from (the save menu's
# first recent file), the question whether to replace it answered yes.
# The save row's menu is known shown by the program's log as well as by its
# ink: the live layer's objects on the map may lie where its entry stands.
savelive() {
  hovermenu 250 128 290 140 150 12 20
  xdotool mousemove --window "$wid" 350 145; click 360 147
  waitfor '[ -n "$(other)" ]'
  local q; q=$(other)
  geom "$q"
  clickin "$q" $((WIDTH-25)) $((HEIGHT-14))
}
form() { "$SHOT" "$wid" | convert - -crop 290x180+0+120 +repage "$1"; }
)SH";

} // namespace

TEST(ProgramAttributesGpkg, ValuesEditedInTheFormReachTheSavedGeoPackage) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programattributes-gpkg");
  const std::string work = dir + "work/";
  ASSERT_TRUE(makeSitesGpkg(dir));
  const std::string steps = std::string(kGpkgHelpers) + R"SH(
step start
start
waitfor menuup
xdotool mousemove --window "$wid" 800 600
step the Live layer section opened, the Project section closed
sideto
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
rootpixel() { "$SHOT" root | convert - -format \
  "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:; }
# The day takes the click once the pointer rests on it; chosen, it is pink.
waitfor 'xdotool mousemove --window "$d" 59 123 mousemove --window "$d" 61 125; sleep 0.2; clickin "$d" 61 125; [ "$(rootpixel $((X+53)) $((Y+119)))" = "255 220 220" ]'
clickin "$d" 153 205
waitfor "! xdotool search --onlyvisible --name '^Pick date\$' >/dev/null"
# The chosen date shown in its row.
waitfor '[ "$(darkin 68 234 80 12)" -gt 10 ]'
steadygrab "$D/form.png" 290x180+0+120
click 47 44
waitfor '! editpanel'
step the live layer saved over its file
savelive
waitfor 'ogrinfo -ro -al -q "$D/work/sites.gpkg" 2>/dev/null | grep -q "count (Integer) = 42"'
step the options button: "Show object type" unticked, its row gone
openform
# Each reading of the first row is kept once it is the same half a second
# later: a row caught while it is drawn would match no other.
waitfor 'typed=$(firstrow); sleep 0.5; [ "$(firstrow)" = "$typed" ]'
click 12 112
waitfor '[ -n "$(other)" ]'
o=$(other)
geom "$o"
# The ink of the tick box at height Y of the dialog's first rows.
boxink() {
  "$SHOT" root | convert - -crop "12x12+28+$(($1-6))" +repage \
    -colorspace Gray -threshold 90% -negate -format "%[fx:round(mean*w*h)]" info:
}
# Its first tick, once the dialog shows its rows; then OK at its lower right corner.
waitfor '[ "$(boxink 134)" -gt 10 ] && [ "$(boxink 117)" -gt 10 ]'
xdotool mousemove 34 117 click 1
waitfor '[ "$(boxink 117)" -lt "$(boxink 134)" ]'
waitfor '[ -z "$(other)" ] || { clickin "$o" $((WIDTH-17)) $((HEIGHT-14)); sleep 0.5; false; }'
waitfor 'untyped=$(firstrow); [ "$untyped" != "$typed" ] && sleep 0.5 && [ "$(firstrow)" = "$untyped" ]'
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
waitfor '[ "$(firstrow)" = "$untyped" ]'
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

TEST(ProgramAttributesGpkg, ALiveColumnsPickListOutlastsASavedProject) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programattributes-gpkg-list");
  ASSERT_TRUE(makeSitesGpkg(dir));
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "pickLists.txt",
                                "[pick list:Trees]\r\n0=ash\r\n1=beech\r\n2=oak\r\n\r\n"));
  const std::string steps = std::string(kGpkgHelpers) + R"SH(
# The live layer editor's title.
editorup() { [ "$(darkin 300 73 100 12)" -gt 10 ]; }
entry() { xdotool mousemove --window "$wid" $(($1-10)) $(($2-6)); sleep 0.2; click "$1" "$2"; }
step start
start
waitfor menuup
xdotool mousemove --window "$wid" 800 600
sideto
step the GeoPackage loaded into the live layer
loadgpkg
step the live layer editor, its Attributes page
waitfor 'sideto; entry 230 74; sleep 0.5; editorup'
click 461 105
waitfor '[ "$(darkin 335 135 100 12)" -gt 10 ] || { click 461 105; sleep 1; false; }'
step the last columns of the table: kind at the end
xdotool mousemove --window "$wid" 420 988 mousedown 1 mousemove --window "$wid" 600 988 \
  mousemove --window "$wid" 1240 988 mouseup 1
waitfor '[ "$(darkin 998 140 40 12)" -gt 10 ]'
step the pick list Trees chosen from the header menu of the kind column
# The header's menu arrow; its "Pick list" entry; the submenu's list.
waitfor 'xdotool mousemove --window "$wid" 998 176 mousemove --window "$wid" 1002 178; sleep 0.3
  click 1002 178; sleep 0.5; [ "$(rootdark 1000 180 140 180)" -gt 60 ]'
waitfor 'xdotool mousemove 1005 300 mousemove 1010 303; sleep 0.5; [ "$(rootdark 1130 330 120 60)" -gt 40 ]'
xdotool mousemove 1140 303 mousemove 1140 356 mousemove 1142 358; sleep 0.3
xdotool click 1
waitfor '[ "$(rootdark 1130 330 120 60)" -lt 10 ]'
step the options dialog of the table: the height column unticked
# The dialog's list of the layer's own columns, height its third; then OK.
waitfor '[ -n "$(other)" ] || { click 298 125; sleep 1; false; }'
tick() { rootdark 322 319 12 12; }
waitfor '[ "$(tick)" -gt 10 ]'
t0=$(tick)
waitfor 'xdotool mousemove 325 323 mousemove 327 325; sleep 0.2; xdotool click 1; sleep 0.5; [ "$(tick)" != "$t0" ]'
xdotool mousemove 496 407 mousemove 498 409; sleep 0.2; xdotool click 1
waitfor '[ -z "$(other)" ]'
click 1259 78
waitfor '! editorup'
step the project saved in the documents folder
savemenu
entry 330 113
waitfor "xdotool search --onlyvisible --name '^Select or name new \"geo\" file\$' >/dev/null"
name '^Select or name new "geo" file$' "$HOME/Documents/p"
waitfor '[ -f "$HOME/Documents/p.geo" ]'
exitdiscard
step after a restart, the project opened from the start-up menu
start
# With a project saved, the start-up menu rests on "Open an existing
# project", its recent projects beside it: the one saved. The menu is
# clicked once the program has shown it (a click before then does nothing),
# and the opening's map is told from the start-up map's by drawing after it.
waitfor 'grep -q "layers end" "$log" && grep -q "quick menu shown" "$log" &&
  [ "$(rootdark 300 102 300 12)" -gt 20 ]'
openDraws=$(grep -c "layers end" "$log" || true)
xdotool mousemove --window "$wid" 300 78 mousemove --window "$wid" 400 100 mousemove --window "$wid" 420 108
sleep 0.3
click 420 109
openeddrawn
step the GeoPackage loaded into the live layer again
xdotool mousemove --window "$wid" 800 600
sideto
loadgpkg
openform
waitfor 'form "$D/f1.png"; click 281 292; sleep 0.3; form "$D/f2.png"; [ "$(convert "$D/f1.png" rgb:- | md5sum)" = "$(convert "$D/f2.png" rgb:- | md5sum)" ]'
step the height column stays hidden: the form has a row fewer, kind its last
[ "$(darkin 20 235 40 12)" -gt 5 ] && [ "$(darkin 20 253 40 12)" -lt 3 ] ||
  { step "the form shows the hidden height column"; exit 1; }
step the pick list of the kind row, shown while the pointer rests on it
picks() { darkin 195 252 60 14; }
v0=$(darkin 64 234 50 12)
waitfor 'xdotool mousemove --window "$wid" 148 239 mousemove --window "$wid" 150 241; sleep 0.3; [ "$(picks)" -gt 10 ]'
step beech chosen from the list: the row shows it
waitfor '{ [ "$(picks)" -gt 10 ] || { xdotool mousemove --window "$wid" 148 239 mousemove --window "$wid" 150 241; sleep 0.3; }; }
  xdotool mousemove --window "$wid" 213 256 mousemove --window "$wid" 215 258; sleep 0.2; click 215 258; sleep 0.3
  [ "$(darkin 64 234 50 12)" != "$v0" ]'
xdotool mousemove --window "$wid" 150 150
waitfor '[ "$(picks)" -lt 3 ]'
click 47 44
waitfor '! editpanel'
step the live layer saved over its file
savelive
waitfor 'ogrinfo -ro -al -q "$D/work/sites.gpkg" 2>/dev/null | grep -q "kind (String) = beech"'
exitdiscard
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const kvtest::ToolResult info =
      kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", dir + "work/sites.gpkg"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  for (const char* want :
       {"kind (String) = beech\n", "height (Real) = 12.5\n", "count (Integer) = 3\n"})
    EXPECT_NE(info.out.find(want), std::string::npos) << want << info.out;
}
