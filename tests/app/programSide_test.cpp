// The side bar's connections in the program as a user drives it on an X
// server: the start-up project menu, the live layer recovered after a kill,
// a project opened through the project panel with its saved view, the
// previous project, the project's file and script shortcuts after the
// question, the passive and live layer rows and the Styles section.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// Every pixel darker than half grey of the map area, as a black-on-white
// mask (the line's own pixels).
bool sideLineMask(const std::string& shot, const std::string& mask) {
  return kvtest::runTool({"convert", shot, "-crop", "960x960+300+40", "+repage", "-colorspace",
                          "Gray", "-threshold", "50%", mask})
             .exitCode == 0;
}

long sideDarkPixels(const std::string& mask) {
  const kvtest::ToolResult r =
      kvtest::runTool({"convert", mask, "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"});
  return r.exitCode == 0 ? std::atol(r.out.c_str()) : -1;
}

// Pixels that differ between two masks; -1 when they cannot be compared.
long sideMaskDiff(const std::string& a, const std::string& b) {
  return kvtest::differingPixels(a, b);
}

// Shell helpers of these sessions: the project panel's rows and the file
// dialog of "Open an existing project".
const char* const sideHelpers = R"SH(
# A user in Great Britain: the UK features (the Passive layers section's
# library row among them) are on whatever the machine's language; only the
# address category is British.
export LC_ADDRESS=en_GB.UTF-8
# A visible window other than the main one (a pop-up or a message box).
popup() { xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -vx "$wid" |
          while read -r w; do geom "$w"; [ "$WIDTH" -lt 1000 ] && echo "$w"; done | head -1; }
# The map's north-east quarter holds a drawn layer.
lit() { [ "$(darkin 1000 150 270 300)" -gt 40 ]; }
# Adds the first file of the work folder as the new project's first layer,
# through the Passive layers section and the program's file picker, and waits
# for it to be drawn.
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
)SH";

} // namespace

// Start-up, recovery and opening: the start-up project menu puts the pointer
// on the project panel; a line drawn and saved as a project survives a kill
// (recovered with its message); the project opened again through the
// project panel shows the line where it was drawn, in the saved view.
TEST(XvfbSide, RecoveryAfterKillAndProjectOpenedFromThePanel) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programside-recover");
  const std::string steps = std::string(sideHelpers) + R"SH(
step start
start
waitfor menuup
step line
drawline
shot "$D/drawn.png"
step save as
hovermenu 250 94 300 106 120 14
click 330 113
name '^Select or name new "geo" file$' one
waitfor '[ -f "$D/work/one.geo" ]'
step pan away
click 20 743
waitfor 'grep -q "settool pan" "$log"'
click 1100 900
waitfor '! dark 700 400'
step kill and start again
killnow
start
waitfor '[ -n "$(popup)" ]'
m=$(popup); geom "$m"
echo "message $X $Y $WIDTH $HEIGHT" > "$D/message.txt"
waitfor "rootgrab '$D/message.png' && [ \"\$(pixel '$D/message.png' $((X+6)) $((Y+HEIGHT/2)))\" = '128 0 0' ]"
clickin "$m" $((WIDTH/2)) $((HEIGHT/2))
waitfor '[ -z "$(popup)" ]'
# The recovered line drawn on the map where the message stood, the map then
# grabbed once it has stopped changing.
waitfor '[ "$(darkin 300 40 960 960)" -gt 300 ]'
steadygrab "$D/recovered.png" 960x960+300+40
step open through the panel
openproject
openeddrawn
waitfor 'dark 700 400 && dark 900 425'
shot "$D/opened.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;

  // The recovery message: a maroon box in the middle of the screen.
  int mx = 0, my = 0, mw = 0, mh = 0;
  ASSERT_EQ(std::sscanf(kvtest::readFile(dir + "message.txt").c_str(), "message %d %d %d %d", &mx,
                        &my, &mw, &mh),
            4);
  const kvtest::ToolResult px =
      kvtest::runTool({"convert", dir + "message.png", "-format",
                       "%[fx:round(255*p{" + std::to_string(mx + 6) + "," +
                           std::to_string(my + mh / 2) + "}.r)] %[fx:round(255*p{" +
                           std::to_string(mx + 6) + "," + std::to_string(my + mh / 2) + "}.g)]",
                       "info:"});
  EXPECT_EQ(px.out, "128 0") << "the recovery message box is maroon";

  // The recovered live layer holds the line (centred on it at another scale).
  ASSERT_TRUE(sideLineMask(dir + "drawn.png", dir + "drawn-m.png"));
  ASSERT_TRUE(sideLineMask(dir + "recovered.png", dir + "recovered-m.png"));
  ASSERT_TRUE(sideLineMask(dir + "opened.png", dir + "opened-m.png"));
  const long dark = sideDarkPixels(dir + "drawn-m.png");
  EXPECT_GT(dark, 400);
  EXPECT_GT(sideDarkPixels(dir + "recovered-m.png"), 300) << "the live layer was recovered";
  // The project opened through the panel shows the saved view: the line
  // where it was drawn.
  const long diff = sideMaskDiff(dir + "drawn-m.png", dir + "opened-m.png");
  ASSERT_GE(diff, 0);
  EXPECT_LE(diff, dark / 10);
}

// The live layer's automatic ids go on from where the saved project left
// them: a line drawn after the project is opened again gets the next id, not
// the first one again (its serial was saved with the project and never read
// back, so every reopened project started again from the settings' first).
TEST(XvfbSide, AutomaticIdsGoOnAfterTheProjectIsOpenedAgain) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programside-ids");
  const std::string steps = std::string(sideHelpers) + R"SH(
step start and a line
start
waitfor menuup
drawline
step saved as one
hovermenu 250 94 300 106 120 14
click 330 113
name '^Select or name new "geo" file$' one
waitfor '[ -f "$D/work/one.geo" ]'
exitdiscard
step started again on the project and a second line
ends=$(grep -c "layers end" "$log" || true)
start "$D/work/one.geo"
waitfor "grep -q 'startup project: $D/work/one.geo' \"\$log\" &&
  [ \$(grep -c 'layers end' \"\$log\") -gt $ends ]"
# The project keeps its tool, the line tool. The start puts the pointer on
# the project menu, whose quick menu takes the first click to close: the
# palette's line button takes that click and the next, harmless either way.
click 176 743; settle; click 176 743; settle
click 600 300; click 800 500; click 1000 350; click 1000 350 3
waitfor 'dark 700 400 && dark 900 425'
confirmnew
step saved as two
savemenu
entry 330 113
# The name box holds the project's name, "one", which the typed "two" follows.
name '^Select or name new "geo" file$' two
waitfor '[ -f "$D/work/onetwo.geo" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The live layer is a drawing file by another name.
  korvane::createOs();
  fs::copy_file(dir + "work/onetwo.livelayer", dir + "live.dra");
  korvane::TgobArray g;
  ASSERT_TRUE(korvane::readDrawingFile(g, dir + "live.dra")) << g.err();
  std::vector<std::string> ids;
  for (int32_t i = 0; i < g.getcount(); ++i)
    if (korvane::Tgob* ob = g.getItem(i)) ids.push_back(ob->getid());
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2"}));
}

// Project shortcuts and switching: a "script" shortcut runs after the user
// says yes to the question, and its save outside the project's folder waits
// for a second yes; a project of the older version opened through
// the panel shows the message about its copy; its "previous" shortcut
// brings the first project back (its shortcut strip again).
TEST(XvfbSide, ShortcutQuestionOlderProjectMessageAndPreviousProject) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programside-shortcuts");
  const std::string work = dir + "work/", out = dir + "out/";
  fs::create_directories(work);
  fs::create_directories(out);
  ASSERT_TRUE(kvtest::writeFile(work + "a.geo", "[Project]\ntitle=A\n[Map]\ncentre x=100000\n"
                                                "centre y=100000\nscale=10000\n[shortcuts]\n"
                                                "job=script," +
                                                    work + "job.script\n"));
  ASSERT_TRUE(kvtest::writeFile(work + "b.geo", "[version 4 project]\ntitle=B\n[map 1]\n"
                                                "centre x=100000\ncentre y=100000\nscale=10000\n"
                                                "[shortcuts]\nprev=previous\n"));
  ASSERT_TRUE(kvtest::writeFile(work + "job.script",
                                "command=save project\nfilename=" + out + "fromscript.geo\n"));
  const std::string steps = std::string(sideHelpers) + R"SH(
step start with a.geo
start "$D/work/a.geo"
xdotool mousemove 700 600
# The shortcut strip at the map's top left, once a.geo's shortcuts are painted.
strip() { convert "$1" -crop 90x44+292+32 +repage "$2"; }
stripink() {
  convert "$1" -crop 90x44+292+32 +repage -colorspace Gray -threshold 50% -negate \
    -format "%[fx:round(mean*w*h)]" info:
}
# Two grabs that agree, so that the strip the last step compares with is the
# finished one, not one caught while it was being painted.
waitfor 'shot "$D/a0.png" && [ "$(stripink "$D/a0.png")" -gt 20 ] && sleep 0.5 &&
         shot "$D/a.png" && strip "$D/a0.png" "$D/a0-s.png" && strip "$D/a.png" "$D/a1-s.png" &&
         [ "$(compare -metric AE "$D/a0-s.png" "$D/a1-s.png" null: 2>&1)" = 0 ]'
step script shortcut
click 330 58
waitfor '[ -n "$(popup)" ]'
"$SHOT" root -o "$D/question.png"
first=$(popup)
# The question puts the pointer on "Yes": the click waits until the pointer
# is there.
pointerin() {
  geom "$1"; local wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
  eval "$(xdotool getmouselocation --shell)"
  [ $X -ge $wx ] && [ $X -lt $((wx+ww)) ] && [ $Y -ge $wy ] && [ $Y -lt $((wy+wh)) ]
}
waitfor 'pointerin "$first"'
xdotool click 1
step the script asks before it saves outside the project folder
waitfor 'p=$(popup); [ -n "$p" ] && [ "$p" != "$first" ]'
"$SHOT" root -o "$D/question2.png"
[ ! -f "$D/out/fromscript.geo" ] || { echo "saved before the user was asked"; exit 1; }
second=$(popup)
waitfor 'pointerin "$second"'
xdotool click 1
waitfor '[ -f "$D/out/fromscript.geo" ]'
step open the older project
sideclick 100 42
openproject 2
waitfor '[ -n "$(popup)" ]'
m=$(popup); geom "$m"
"$SHOT" root -o "$D/message.png"
echo "message $X $Y $WIDTH $HEIGHT" > "$D/message.txt"
clickin "$m" $((WIDTH/2)) $((HEIGHT/2))
waitfor '[ -z "$(popup)" ]'
xdotool mousemove 700 600
# The older project's own strip, once it is painted.
strip "$D/a.png" "$D/a-s.png"
waitfor 'shot "$D/b.png" && strip "$D/b.png" "$D/b-s.png" &&
         [ "$(compare -metric AE "$D/a-s.png" "$D/b-s.png" null: 2>&1)" -gt 20 ] 2>/dev/null'
step previous project
click 330 58
xdotool mousemove 700 600
waitfor 'shot "$D/c.png" && strip "$D/c.png" "$D/c-s.png" &&
         [ "$(compare -metric AE "$D/a-s.png" "$D/c-s.png" null: 2>&1)" = 0 ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_TRUE(fs::exists(out + "fromscript.geo")) << "the script shortcut ran";

  int mx = 0, my = 0, mw = 0, mh = 0;
  ASSERT_EQ(std::sscanf(kvtest::readFile(dir + "message.txt").c_str(), "message %d %d %d %d", &mx,
                        &my, &mw, &mh),
            4);
  EXPECT_GT(mw, 300) << "the four lines about the copy";
  EXPECT_GT(mh, 60);

  // The strip of the first project, of the older one, and after "previous".
  for (const char* s : {"a", "b", "c"})
    ASSERT_EQ(kvtest::runTool({"convert", dir + s + ".png", "-crop", "90x44+292+32", "+repage",
                               dir + s + "-strip.png"})
                  .exitCode,
              0);
  auto diff = [&](const char* x, const char* y) {
    return kvtest::differingPixels(dir + x + "-strip.png", dir + y + "-strip.png");
  };
  EXPECT_GT(diff("a", "b"), 20) << "the older project shows its own shortcut";
  EXPECT_EQ(diff("a", "c"), 0) << "the previous project is back";
}

// The Passive and Live layer rows: a shapefile added to the new project as
// the first layer is framed on the map; "zoom to extent of this layer"
// brings it back after the view moved away; "copy this layer to the live
// layer" fills the live layer, whose "Make extract for current view" writes
// a drawing; "Live layer properties" opens the layer editor and "Live layer
// history", once a line is drawn, its list of steps.
TEST(XvfbSide, LayerRowsZoomMoveToLiveAndLiveLayerRows) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programside-layers");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(
      kvtest::writeFile(work + "l.csv", "id,WKT\n1,\"LINESTRING (99500 99700,100400 100300)\"\n"));
  ASSERT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700", work + "line.shp",
                       work + "l.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-nlt", "LINESTRING"})
          .exitCode,
      0);
  const std::string steps = std::string(sideHelpers) + R"SH(
step start
start
waitfor menuup
step add the shapefile as the first layer
addfirstlayer
step pan away
click 20 743
waitfor 'grep -q "settool pan" "$log"'
click 1250 1000
waitfor '! lit'
# The layer row's menu opened and its entry at X Y clicked. The entry lies
# 19 px below the one chosen just before, on the menu shown afresh: a single
# click, however soon it comes.
rowchoose() { rowmenu; entry "$1" "$2"; }
step zoom to the layer
rowchoose 330 218
waitfor lit
step copy the layer to the live layer
rowchoose 330 237
step extract of the live layer
waitfor 'grep -q "domenu b 6" "$log"'
# The Live layer section opens with its rows.
waitfor '[ "$(darkin 140 140 140 14)" -gt 10 ] && sidestill'
entry 230 146
name '^Select or name new "dra" file$' extract
waitfor '[ -s "$D/work/extract.dra" ]'
step live layer properties
entry 230 74
waitfor '[ "$(pixel_at 600 300)" != "255 255 255" ]'
shot "$D/props.png"
step live layer history after a drawn line
linetool
click 1000 600; click 1200 700; click 1200 700 3
waitfor 'dark 1100 650'
confirmnew
# The section opened again shows the rows for the live layer as it is now.
# The header is pressed again only once the double-click time (half a
# second) has passed since the first press was handled: two presses at one
# place within it are a double click, which opens or closes nothing.
sideclick 100 58; sleep 0.6; sideclick 100 58
entry 230 182
waitfor '[ -n "$(popup)" ]'
"$SHOT" root -o "$D/history.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_GT(fs::file_size(work + "extract.dra"), 100u) << "the extract holds the line";
}

// The Styles section and the live layer's properties editor: the style set
// exported through the file picker is offered again among the recent style
// files, and taking it as the live layer's set names it in the section;
// one style per object type chosen in the editor shows in the Live layer
// row, the editor's report tab summarises the live layer, and its close
// cross hides it.
TEST(XvfbSide, StyleFilesAndLiveLayerEditor) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programside-styles");
  const std::string steps = std::string(sideHelpers) + R"SH(
region() { "$SHOT" "$wid" | convert - -crop "$3x$4+$1+$2" +repage "$5"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
step start
start
waitfor menuup
sideclick 100 42
step export the style set
sideclick 100 90
region 0 152 140 18 "$D/live-set0.png"
click 230 143
name '^Select or name new' mine
waitfor '[ -s "$D/work/mine.styles" ]'
step the recent style file becomes the live layer set
# The recent file's entry is drawn below "Browse for file" once the row's
# menu is open.
hovermenu 230 161 295 190 150 14
entry 330 197
waitfor 'region 0 152 140 18 "$D/live-set1.png" && ! same "$D/live-set0.png" "$D/live-set1.png"'
step a line
linetool
click 1000 600; click 1200 700; click 1200 700 3
waitfor 'dark 1100 650'
confirmnew
step the live layer editor
sideclick 100 58
region 0 66 140 16 "$D/props0.png"
entry 230 74
waitfor '[ "$(pixel_at 600 300)" != "255 255 255" ]'
click 322 204
waitfor 'region 0 66 140 16 "$D/props1.png" && ! same "$D/props0.png" "$D/props1.png"'
step report tab
region 300 120 600 280 "$D/page0.png"
click 600 104
waitfor 'region 300 120 600 280 "$D/report.png" && ! same "$D/page0.png" "$D/report.png"'
step close the editor
click 918 80
waitfor '[ "$(pixel_at 600 300)" = "255 255 255" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}

// A shapefile added through the Passive layers section with whole-number,
// decimal and text columns: the project saved afterwards names each column
// with its own type, so the numbers stay numbers when it is opened again.
TEST(XvfbSide, ASavedProjectKeepsTheTypesOfALayersDbaseColumns) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programside-dbf");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(work + "l.csv",
                                "WKT,count,ratio,name\n\"LINESTRING (99500 99700,100400 "
                                "100300)\",12,3.25,abc\n"));
  ASSERT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700", work + "line.shp",
                       work + "l.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                       "KEEP_GEOM_COLUMNS=NO", "-oo", "AUTODETECT_TYPE=YES", "-nlt", "LINESTRING"})
          .exitCode,
      0);
  const std::string steps = std::string(sideHelpers) + R"SH(
inkat() {
  [ "$("$SHOT" "$wid" |
       convert - -crop $3x$4+$1+$2 +repage -colorspace Gray -format "%[fx:minima<0.5]" info:)" = 1 ]
}
step start
start
waitfor menuup
step add the shapefile as the first layer
addfirstlayer
step save the project as a new name
# The Project section opened again, its save row drawn.
click 100 42
waitfor 'inkat 190 87 80 14'
# The save row's menu, clicked again while it has not opened.
click 240 94
waitfor 'inkat 300 106 120 14 || { click 240 94; sleep 1; false; }'
click 330 113
name '^Select or name new "geo" file$' first
waitfor '[ -s "$D/work/first.geo" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string geo = kvtest::readFile(work + "first.geo");
  for (const char* line : {"field:count=integer,", "field:ratio=real,", "field:name=string,"})
    EXPECT_NE(geo.find(line), std::string::npos) << line;
}
