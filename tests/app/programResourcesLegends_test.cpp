// The Resources tab's Legends section in the assembled program: three
// system styles dragged onto the second item land before it in their source
// order, a drop below the last row appends; "Save as" and loading the file
// again give the same items and settings (configparser on the ".legend");
// the legend exported as an image is the size gdalinfo reads; a search typed
// on the "Point" sub-tab is there again after "Line"; an item setting goes
// to every selected item, and the first character of a title makes room for
// it above the first item. Nothing is set by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const kLegendConfig = "home/Documents/Korvane/configuration/korvane5/";

// The system style set: five polygon styles A1 to A5, three points and a line.
std::string legendSystemStyles() {
  std::string s = "[legend]\r\nfont size=2.50\r\n\r\n";
  auto add = [&s](int uid, const char* type, const std::string& name) {
    s += "[" + std::to_string(uid) + "]\r\ntype=" + type + "\r\nuid=" + std::to_string(uid) +
         "\r\nname=" + name + "\r\nheight=12\r\ncodes=100," + std::to_string(40 * uid) +
         ",\r\n\r\n";
  };
  for (int i = 1; i <= 5; ++i) add(i, "polygon", "A" + std::to_string(i));
  add(6, "point", "Well");
  add(7, "point", "Spring");
  add(8, "point", "Wellhead");
  add(9, "line", "Wall");
  return s;
}

const char* const legendHelpers = R"SH(
export LANG=C LC_ALL=C
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
inkin() { [ "$("$SHOT" "$wid" | convert - -crop "$3x$4+$1+$2" +repage \
  -colorspace Gray -threshold 50% -negate -format '%[fx:mean>0.05]' info:)" = 1 ]; }
others() { xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -v "^$wid$" | head -1; }
# Presses at the first point, moves in steps to the second and releases.
drag() {
  xdotool mousemove --window "$wid" "$1" "$2" mousedown 1
  local i
  for i in 1 2 3 4 5 6; do
    xdotool mousemove --window "$wid" $(($1 + ($3 - $1) * i / 6)) $(($2 + ($4 - $2) * i / 6))
    sleep 0.05
  done
  xdotool mouseup 1
}
# Starts the program, opens the Legends section and drags A1 to A3 onto
# the empty legend.
openlegends() {
  step start
  start
  waitfor menuup
  key Escape
  resources
  step open the Legends section
  click 100 93
  waitfor 'grep -q "resource page 3 made" "$log"'
  # The source list's first name is drawn.
  waitfor 'inkin 795 196 30 14'
  step A1 to A3 dragged onto the empty legend
  click 885 213
  xdotool keydown shift; click 885 297; xdotool keyup shift
  drag 885 255 430 300
  waitfor 'grep -q "legend: 3 items dropped at row 1" "$log"'
}
)SH";

// A fresh session folder whose system style set is legendSystemStyles, with
// an empty "work" folder; empty when it cannot be written.
std::string legendDir(const std::string& name) {
  const std::string dir = kvtest::freshDir(name);
  fs::create_directories(dir + kLegendConfig);
  fs::create_directories(dir + "work");
  return kvtest::writeFile(dir + kLegendConfig + "styles.ini", legendSystemStyles()) ? dir : "";
}

} // namespace

TEST(ProgramResourcesLegends, DragSaveReloadAndExport) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = legendDir("programreslegends");
  ASSERT_FALSE(dir.empty());
  const std::string steps = std::string(legendHelpers) + R"SH(
openlegends
step "A4, A5 and A1, in source order A1, A4, A5, dropped onto row 2"
click 885 339
xdotool keydown ctrl; click 885 381; click 885 213; xdotool keyup ctrl
drag 885 339 430 104
waitfor 'grep -q "legend: 3 items dropped at row 2" "$log"'
step A2 dropped below the last row
click 885 255
drag 885 255 430 900
waitfor 'grep -q "legend: 1 items dropped at row 7" "$log"'
shot "$D/built.png"
step save as, which loads the file again
click 240 163
name '^Select or name new' first
waitfor 'grep -q "legend loaded: .*first.legend" "$log"'
step save as again from the loaded legend
click 240 163
name '^Select or name new' second
waitfor 'grep -q "legend loaded: .*second.legend" "$log"'
step export as an image
click 240 181
waitfor '[ -n "$(others)" ]'
q=$(others)
pickok "$q"
name '^Select or name new' legend.tif
waitfor 'grep -q "legend image written: .*legend.tif" "$log"'
step a search on the Point sub-tab is kept across the Line sub-tab
# Rows of the source list by the ink of their names.
row() { inkin 795 $((154 + 42 * $1)) 30 14; }
click 807 74
waitfor 'row 3 && ! row 4'
click 900 95
typetext well
waitfor 'row 2 && ! row 3'
click 772 74
waitfor 'row 1 && ! row 2 && ! inkin 812 89 30 12'
click 807 74
waitfor 'row 2 && ! row 3 && inkin 812 89 30 12'
shot "$D/search.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The items in their order, and the two saves alike in every section.
  const kvtest::ToolResult legend = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\n"
       "def read(f):\n"
       "  c=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "  c.read(f)\n"
       "  return c\n"
       "a,b=read(sys.argv[1]),read(sys.argv[2])\n"
       "items=[s for s in a.sections() if s!='legend']\n"
       "print(' '.join(a.get(s,'name') for s in items))\n"
       "print(dict(a['legend'])==dict(b['legend']),\n"
       "      [dict(a[s]) for s in items]==[dict(b[s]) for s in b.sections() if s!='legend'])\n",
       dir + "work/first.legend", dir + "work/second.legend"});
  EXPECT_EQ(legend.exitCode, 0) << legend.err;
  EXPECT_EQ(legend.out, "A1 A1 A4 A5 A2 A3 A2\nTrue True\n");
  // The image: 1000 pixels wide, white margins of 62 pixels, ink between.
  const kvtest::ToolResult info = kvtest::runTool({"gdalinfo", dir + "work/legend.tif"});
  EXPECT_NE(info.out.find("Size is 1000, "), std::string::npos) << info.out << info.err;
  auto minima = [&](const std::string& crop) {
    const kvtest::ToolResult m = kvtest::runTool(
        {"convert", dir + "work/legend.tif", "-crop", crop, "-format", "%[fx:minima]", "info:"});
    return m.out;
  };
  EXPECT_EQ(minima("62x5000+0+0"), "1");
  EXPECT_EQ(minima("61x5000+939+0"), "1");
  EXPECT_NE(minima("877x5000+62+0"), "1");
}

// Typing the first character of a title makes the first row taller by 1.7
// times the title height (3.5 mm at the screen's scale) and leaves the
// others as they were; "horizontal line above" ticked with the first and
// third items selected is stored for both of them and not for the second.
TEST(ProgramResourcesLegends, ItemSettingsAndTheTitle) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = legendDir("programreslegendsitems");
  ASSERT_FALSE(dir.empty());
  const std::string steps = std::string(legendHelpers) + R"SH(
# The tops of the item labels' black ink (red selection frames left out),
# in the column of the labels.
labeltops() {
  "$SHOT" "$wid" | convert - -crop 20x400+368+40 +repage \
    -fx "max(r,max(g,b)) < 0.3 ? 1 : 0" -colorspace Gray -scale 1x400! -threshold 1% \
    -depth 8 txt:- | awk -F'[,:]' 'NR > 1 { ink = $0 ~ /gray\(255\)|#FFFFFF/; \
      if (ink && !was) printf "%d ", $2 + 40; was = ink }'
}
openlegends
# Three label tops, the same half a second later: the list is drawn whole.
waitfor 'labeltops > "$D/rows0.txt"; [ "$(wc -w < "$D/rows0.txt")" -eq 3 ] && sleep 0.5 &&
         [ "$(labeltops)" = "$(cat "$D/rows0.txt")" ]'
shot "$D/built.png"
step the first character of a title
click 146 360
typetext T
waitfor 'labeltops > "$D/rows1.txt"; [ "$(cat "$D/rows1.txt")" != "$(cat "$D/rows0.txt")" ] &&
         [ "$(wc -w < "$D/rows1.txt")" -eq 3 ] && sleep 0.5 && [ "$(labeltops)" = "$(cat "$D/rows1.txt")" ]'
shot "$D/titled.png"
step the first and the third item selected, a line above them
click 430 70
xdotool keydown ctrl; click 430 180; xdotool keyup ctrl
# The item controls are enabled: the line box's caption is dark.
waitfor 'inkin 20 550 80 10'
click 9 554
click 240 163
name '^Select or name new' items
waitfor 'grep -q "legend loaded: .*items.legend" "$log"'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // Label tops of the three rows, without and with the title.
  int before[3] = {0, 0, 0}, after[3] = {0, 0, 0};
  std::istringstream b(kvtest::readFile(dir + "rows0.txt")), a(kvtest::readFile(dir + "rows1.txt"));
  b >> before[0] >> before[1] >> before[2];
  a >> after[0] >> after[1] >> after[2];
  // A row is (12 mm item height) x p pixels high, cut to whole pixels: p is
  // known to a pixel in twelve, and the title adds 3.5 x 1.7 x p rounded.
  const int row = before[1] - before[0];
  const int low = static_cast<int>(std::lround(3.5 * 1.7 * row / 12.0));
  const int high = static_cast<int>(std::lround(3.5 * 1.7 * (row + 1) / 12.0));
  const int grown = after[1] - before[1];
  EXPECT_GE(grown, low) << kvtest::readFile(dir + "rows0.txt") << "/"
                        << kvtest::readFile(dir + "rows1.txt");
  EXPECT_LE(grown, high);
  EXPECT_GT(grown, 10);
  // The second and third rows keep their height.
  EXPECT_EQ(after[2] - after[1], before[2] - before[1]);
  const kvtest::ToolResult lines = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\n"
       "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.read(sys.argv[1])\n"
       "print(c.get('legend','title'),' '.join(c.get(s,'name')+':'+c.get(s,'with line',"
       "fallback='no') for s in c.sections() if s!='legend'))\n",
       dir + "work/items.legend"});
  EXPECT_EQ(lines.exitCode, 0) << lines.err;
  EXPECT_EQ(lines.out, "T A1:yes A2:no A3:yes\n");
}
