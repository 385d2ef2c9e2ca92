// The program that scripts/run starts, driven by a user's input, ended by a
// kill: what the user changed before it (the UK library's ZoomStack file, a
// new system style, a saved project) is there at the next start, which
// offers that project again; and a session that opens the UK basemap
// library ends with nothing left unfreed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/uk/zsFixture.h"

namespace fs = std::filesystem;

namespace {

const char* const kKillConfig = "home/Documents/Korvane/configuration/korvane5/";

// A fresh session folder with the UK features on and a work folder.
std::string killHome(const std::string& name) {
  const std::string dir = kvtest::freshDir(name);
  fs::create_directories(dir + kKillConfig);
  fs::create_directories(dir + "work");
  return kvtest::writeFile(dir + kKillConfig + "settings.ini", "[settings]\nis uk=yes\n") ? dir
                                                                                          : "";
}

// The Resources tab and its UK basemap library section.
const char* const kKillHelpers = R"SH(
export LANG=C LC_ALL=C
config="$HOME/Documents/Korvane/configuration/korvane5"
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
uksection() {
  click 150 237
  waitfor '[ "$(darkin 80 427 190 12)" -gt 20 ] && sidestill'
}
)SH";

} // namespace

// The UK basemap library and the system styles opened once: the sanitizer
// build's program ends without a leak report (the Resources tab frees the
// panels it made).
TEST(ProgramSurvivesKill, TheResourcePanelsAreFreedAtExit) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = killHome("programkill-uklib");
  ASSERT_FALSE(dir.empty());
  const std::string steps = std::string(kKillHelpers) + R"SH(
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=23
start
waitfor menuup
key Escape
resources
uksection
waitfor 'grep -q "resource panel 91 made" "$log"'
click 100 61
waitfor 'grep -q "resource panel 1 made" "$log"'
click 1268 10
waitfor '! kill -0 "$pid" 2>/dev/null || { q=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1); [ -n "$q" ] && { geom "$q"; clickin "$q" 174 $((HEIGHT-59)); }; false; }'
rc=0; wait "$pid" || rc=$?
echo "$rc" > "$D/exit.txt"
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "exit.txt"), "0\n") << kvtest::readFile(dir + "out.txt");
}

// A run ended by SIGKILL keeps what the user did before it: the ZoomStack
// file chosen on the UK basemap library page, a style made in the project's
// style set (a new project's copy of the system set) and the project just
// saved with it, whose ZoomStack layer draws again when the next start's
// "Open an existing project" offers it among the recent projects.
TEST(ProgramSurvivesKill, SettingsStylesAndTheRecentProjectOutliveAKill) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = killHome("programkill-settings");
  ASSERT_FALSE(dir.empty());
  std::string why;
  ASSERT_TRUE(zsfix::makeZoomStack(dir + "work/", "id", "geom", false, why)) << why;
  const std::string steps = std::string(kKillHelpers) + R"SH(
export LC_ADDRESS=en_GB.UTF-8
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
step start
start
waitfor menuup
key Escape
step the ZoomStack file on the UK basemap library page
resources
uksection
click 200 253
w=$(win gpkg)
pickfile "$w" 300 90
waitfor 'grep -q "uk library: the ZoomStack file is" "$log"'
step the Map tab and its ZoomStack layer
click 303 13
waitfor sidestill
ukmenu 295 139 200 12 60
n=$(drawn)
xdotool mousemove --window "$wid" 320 139; click 330 145
waitfor "[ \$(drawn) -gt $n ]"
waitfor '[ "$(darkin 290 22 990 999)" -gt 100 ]'
steadygrab "$D/steady-before.ppm" 990x999+290+22
"$SHOT" "$wid" > "$D/before.png"
step a new style in the project style set
sideclick 100 162
hovermenu 230 197 295 190 150 14
entry 330 197
settle
step the project saved
savemenu
click 330 113
name '^Select or name new "geo" file$' one
waitfor 'grep -q "/work/one.geo=" "$config/korvane5-recent.ini"'
waitfor 'cat "$D/work/one.geo" "$D/work/one.styles" 2>/dev/null | grep -q "^name=Copy of"'
cat "$D/work/one.geo" "$D/work/one.styles" 2>/dev/null | grep -c "^name=Copy of" > "$D/copies.txt" || true
step killed, started again
killnow
start
step the start offers the project among the recent ones
# The start-up project menu opens "Open an existing project" at once when
# there are recent projects: the project is its last entry. It is clicked
# once the program has shown it (the window's pixels before its first paint
# can be dark, and a click before the menu does nothing).
waitfor 'grep -q "quick menu shown" "$log" && [ "$(darkin 295 106 200 14)" -gt 10 ]'
n=$(drawn)
entry 330 113
waitfor "[ \$(drawn) -gt $n ]"
waitfor '[ "$(darkin 290 22 990 999)" -gt 100 ]'
steadygrab "$D/steady-after.ppm" 990x999+290+22
"$SHOT" "$wid" > "$D/after.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string config = dir + kKillConfig;
  EXPECT_NE(
      kvtest::readFile(config + "settings.ini").find("zoomstack=" + dir + "work/zoomstack.gpkg"),
      std::string::npos);
  EXPECT_EQ(kvtest::readFile(dir + "copies.txt"), "1\n") << "the style made before the kill";
  // The reopened project's ZoomStack layer draws as it did before the kill.
  const long before =
      kvprog::countPixels(dir + "before.png", "990x999+290+22", {0, 0, 0}, {80, 80, 80});
  const long after =
      kvprog::countPixels(dir + "after.png", "990x999+290+22", {0, 0, 0}, {80, 80, 80});
  EXPECT_GT(before, 1000);
  EXPECT_GT(after, before / 2) << "before " << before;
}

// A save killed outside every folder the start-up knows (a page exported as
// a TIFF beside the user's own files) left its temporary file and its note
// in the register: the next start removes that file and the note, and
// nothing else.
TEST(ProgramSurvivesKill, TheNextStartRemovesATemporaryAKillLeftAnywhere) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = killHome("programkill-temporaries");
  ASSERT_FALSE(dir.empty());
  const std::string far = kvtest::freshDir("programkill-far");
  const std::string temp = far + "t.part-00c0ffee00c0ffee.tif";
  ASSERT_TRUE(kvtest::writeFile(temp, "half a page"));
  ASSERT_TRUE(kvtest::writeFile(far + "t.tif", "the user's last page"));
  fs::create_directories(dir + kKillConfig + "temporaries");
  ASSERT_TRUE(kvtest::writeFile(dir + kKillConfig + "temporaries/00c0ffee00c0ffee.note", temp));
  const std::string steps = std::string(kKillHelpers) + R"SH(
start
waitfor 'grep -q "removed a temporary file left by an ended save: .*t.part-00c0ffee00c0ffee.tif" "$log"'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(kvtest::readFile(far + "t.tif"), "the user's last page");
  EXPECT_FALSE(fs::exists(dir + kKillConfig + "temporaries/00c0ffee00c0ffee.note"));
}

// A passive layer that applies one style of the project's style set keeps
// it when the live layer's style set changes to a file: the project's set
// is not written over, the layer's properties open again on its style (no
// report of the sanitizers) and the project saved afterwards still names it.
TEST(ProgramSurvivesKill, APassiveLayersStyleOutlivesTheLiveLayersSetChanging) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = killHome("programkill-styleset");
  ASSERT_FALSE(dir.empty());
  const std::string work = dir + "work/";
  ASSERT_TRUE(kvtest::writeFile(dir + "poly.csv", "id,wkt\n1,\"POLYGON((412000 301000,413000 "
                                                  "301000,413000 302000,412000 302000,412000 "
                                                  "301000))\"\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             work + "fields.shp", dir + "poly.csv", "-oo",
                             "GEOM_POSSIBLE_NAMES=wkt", "-oo", "KEEP_GEOM_COLUMNS=NO"})
                .exitCode,
            0);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=add layer\nfilename=" + work +
                                                         "fields.shp\ncommand=save project\n"
                                                         "filename=" +
                                                         work + "fields.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  // The layer applies style 7 of the project's own set (the file beside the
  // project); the live layer's set to be taken is another file.
  std::string geo = kvtest::readFile(work + "fields.geo");
  const std::string eol = geo.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const size_t layer = geo.find("[Map-layer 1]");
  ASSERT_NE(layer, std::string::npos) << geo;
  geo.insert(geo.find(eol, layer) + eol.size(),
             "style option=one style:7:1000000000:2000000000:3000000000" + eol);
  ASSERT_TRUE(kvtest::writeFile(work + "fields.geo", geo));
  ASSERT_TRUE(kvtest::writeFile(work + "fields.styles", "[legend]\nfont size=3\n\n[1]\n"
                                                        "type=polygon\nname=Heath\nuid=7\n"
                                                        "codes=602,100 603,255\n"));
  ASSERT_TRUE(kvtest::writeFile(work + "other.styles", "[legend]\nfont size=3\n\n[1]\n"
                                                       "type=polygon\nname=Moor\nuid=9\n"
                                                       "codes=602,100 603,16711680\n"));
  const std::string steps = std::string(kKillHelpers) + R"SH(
export LC_ADDRESS=en_GB.UTF-8
step start
start
waitfor menuup
step open the project
openproject
openedsettled
step the Passive layers section, the Project section closed
header() { local p; p=$(pixel_at 200 "$1"); set -- $p; [ "$1" -gt 90 ] && [ "$2" -lt 60 ]; }
sect() {
  header 58 || { sideclick 100 42; return 1; }
  header 90 && { sideclick 100 74; return 1; }
  [ "$(darkin 20 140 240 12)" -gt 8 ]
}
waitfor sect
# The layer row's menu, its "layer properties": the editor covers the map.
props() {
  local map k
  map=$(pixel_at 600 300)
  xdotool mousemove --window "$wid" 200 300; settle; rowmenu
  [ "$(rootdark 285 140 200 120)" -gt 60 ] || return 1
  entry 330 147
  answered
  for k in $(seq 1 40); do [ "$(pixel_at 600 300)" != "$map" ] && return 0; sleep 0.25; done
  return 1
}
step the layer properties
map=$(pixel_at 600 300)
waitfor props
"$SHOT" "$wid" > "$D/props1.png"
click 918 148
waitfor '[ "$(pixel_at 600 300)" = "$map" ]'
"$SHOT" "$wid" > "$D/map1.png"
step the live layer takes the other style file
sideclick 100 162
was=$(darkin 0 152 140 18)
hovermenu 230 161 295 172 150 14
entry 330 179
f=$(win '^Choose file')
pickfile "$f" 300 107
waitfor '[ "$(darkin 0 152 140 18)" != "$was" ]'
# The new set redraws the map: the picture is taken once the map is drawn
# again (white while it is cleared), whatever style that draw gives.
waitfor '[ "$(pixel_at 600 300)" != "255 255 255" ]'
"$SHOT" "$wid" > "$D/styles.png"
step the passive layer is drawn in its own style still, the red fill of Heath
isred() { set -- $1; [ "$1" -gt 200 ] && [ "$2" -lt 60 ] && [ "$3" -lt 60 ]; }
for xy in "600 300" "500 250" "700 350"; do
  set -- $xy
  isred "$(pixel "$D/map1.png" $1 $2)" || { echo "map pixel $1 $2 not red before"; exit 1; }
  [ "$(pixel "$D/map1.png" $1 $2)" = "$(pixel "$D/styles.png" $1 $2)" ] ||
    { echo "map pixel $1 $2 changed: $(pixel "$D/map1.png" $1 $2) -> $(pixel "$D/styles.png" $1 $2)"; exit 1; }
done
step the layer properties again
waitfor sect
waitfor props
"$SHOT" "$wid" > "$D/props2.png"
click 918 148
step the project saved through a script sent to the window
"$EXE" "$D/save.script"
waitfor '[ -s "$D/work/saved.geo" ]'
quit
)SH";
  ASSERT_TRUE(kvtest::writeFile(dir + "save.script",
                                "command=save project\nfilename=" + work + "saved.geo\n"));
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The picker shows the same style both times.
  const std::string picker = "280x44+644+303";
  EXPECT_EQ(kvprog::countPixels(dir + "props2.png", picker, {0, 0, 0}, {100, 100, 100}),
            kvprog::countPixels(dir + "props1.png", picker, {0, 0, 0}, {100, 100, 100}));
  const std::string saved = kvtest::readFile(work + "saved.geo");
  EXPECT_NE(saved.find("style option=one style:7:"), std::string::npos) << saved;
  EXPECT_NE(saved.find("name=Heath"), std::string::npos) << "the project's own set is kept";
  EXPECT_EQ(saved.find("name=Moor"), std::string::npos) << "and not written over by the live set";
}
