// The Resources tab's page in the assembled program: its header and its
// sections in their order, in the page's section colour; the UK basemap
// library only with the UK features on; a section whose panel is not built
// shows disabled with its hint and stays shut when clicked; a section opened
// twice keeps its panel. Nothing is set by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// The side bar: the header from row 21, then one caption band of 16 rows per
// section from row 53; a band's top row holds its caption colour.
const char* const resourcesTabHelpers = R"SH(
export LANG=C LC_ALL=C
pixel_at() { timeout 30 import -window "$wid" -depth 8 miff:- | convert - -format \
  "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:; }
band() { echo $((53 + 16 * $1)); }
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
# The top rows of the bands 0 to 11 and the header's text, one line each,
# once the side bar has stopped changing.
bands() {
  waitfor sidestill
  shot "$D/$1.png"
  for i in 0 1 2 3 4 5 6 7 8 9 10 11; do
    echo "band $i $(pixel "$D/$1.png" 150 $(band $i))"
  done > "$D/$1.txt"
  convert "$D/$1.png" -crop 290x32+0+21 +repage -resize 300% "$D/$1-head.png"
  tesseract "$D/$1-head.png" stdout 2>/dev/null | tr '\n' ' ' >> "$D/$1.txt"
}
hintin() {
  [ "$(timeout 30 import -window root -depth 8 miff:- | convert - -crop "$3x$4+$1+$2" +repage \
       -fuzz 3% -fill black +opaque 'rgb(255,255,222)' -format '%[fx:mean>0.02]' info:)" = 1 ]
}
rest() { xdotool mousemove --window "$wid" $(($1-8)) $(($2-3)); settle
         xdotool mousemove --window "$wid" "$1" "$2"; }
)SH";

const char* const kConfig = "home/Documents/Korvane/configuration/korvane5/";

// "band I R G B" lines of a bands file, by band.
std::string bandOf(const std::string& text, int i) {
  std::istringstream in(text);
  const std::string key = "band " + std::to_string(i) + " ";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "?";
}

} // namespace

// Without the UK features: the header, eleven sections (the pick lists'
// data section after them) and no UK basemap library. The built sections'
// bands are in the page's colour (red 80, green 20, blue 62), the others
// grey; resting on a grey one shows its hint, and a click leaves it shut. Gazetteers opened, shut
// and opened again makes its panel once.
TEST(ProgramResourcesTab, SectionsInOrderWithUnbuiltOnesDisabledAndPanelsMadeOnce) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("programresourcestab");
  fs::create_directories(dir + kConfig);
  ASSERT_TRUE(kvtest::writeFile(dir + kConfig + "settings.ini", "[settings]\nis uk=no\n"));
  const std::string steps = std::string(resourcesTabHelpers) + R"SH(
step start
start
waitfor menuup
key Escape
step the Resources tab
resources
bands page
step the hint of the Page templates section
# The hint shows half a second after the pointer rests and goes 2.5 s later,
# which a loaded machine's grabs can miss: rest again from off the section
# until one grab holds the hint with its text drawn. The ink and the text are
# judged on the same grab, so a hint gone between two grabs cannot be missed.
hintgrab() {
  timeout 30 import -window root "$D/hint.png" || return 1
  [ "$(convert "$D/hint.png" -crop 500x60+100+140 +repage -fuzz 3% -fill black \
       +opaque 'rgb(255,255,222)' -format '%[fx:mean>0.02]' info:)" = 1 ] || return 1
  convert "$D/hint.png" -crop 600x100+100+140 +repage -resize 300% "$D/hint-crop.png"
  tesseract "$D/hint-crop.png" stdout 2>/dev/null | tr '\n' ' ' > "$D/hint.txt"
  grep -q "not available yet" "$D/hint.txt"
}
waitfor 'xdotool mousemove --window "$wid" 700 500; settle; rest 150 140; w=$((SECONDS+5))
         until hintgrab || [ $SECONDS -ge $w ]; do sleep 0.1; done; grep -qs "not available yet" "$D/hint.txt"'
step a click on it leaves it shut
click 150 140
xdotool mousemove --window "$wid" 700 500
waitfor '! hintin 100 140 500 60'
waitfor '[ "$(pixel_at 150 $(band 5))" = "192 192 192" ]'
echo "after click $(pixel_at 150 $(band 5))" >> "$D/page.txt"
step gazetteers opened, shut and opened again
# Clicks far apart on the band, so that two are never one double click.
click 100 $(($(band 7) + 8))
# Open, its band is darker.
waitfor '[ "$(pixel_at 150 $(band 7))" != "80 20 62" ]'
click 250 $(($(band 7) + 8))
waitfor '[ "$(pixel_at 150 $(band 7))" = "80 20 62" ]'
click 30 $(($(band 7) + 8))
waitfor '[ "$(pixel_at 150 $(band 7))" != "80 20 62" ]'
grep -c "resource panel 61 made" "$log" > "$D/made.txt" || true
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string page = kvtest::readFile(dir + "page.txt");
  // Styles, Colours, Legends, Pick lists, Data, Page templates, System
  // tokens, Gazetteers, Copyright text, Live layer options, Default live
  // layer attributes: the built ones in the page's colour.
  const std::string red = "80 20 62", grey = "192 192 192";
  const char* want[11] = {"red", "red", "red", "red", "red", "grey",
                          "red", "red", "red", "red", "red"};
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(bandOf(page, i), std::string(want[i]) == "red" ? red : grey) << "band " << i;
  // No twelfth section: the bar's own background.
  EXPECT_NE(bandOf(page, 11), grey);
  EXPECT_NE(bandOf(page, 11), red);
  EXPECT_NE(page.find("Resources are those elements"), std::string::npos) << page;
  EXPECT_NE(page.find("after click " + grey), std::string::npos) << page;
  EXPECT_EQ(kvtest::readFile(dir + "made.txt"), "1\n");
  // The hint names the section.
  const std::string hint = kvtest::readFile(dir + "hint.txt");
  EXPECT_NE(hint.find("Page templates is not available yet"), std::string::npos) << hint;
}

// With the UK features on, a twelfth section follows: the UK basemap
// library, in the section colour like the rest.
TEST(ProgramResourcesTab, UkBasemapLibraryOnlyWithTheUkFeatures) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("programresourcestab-uk");
  fs::create_directories(dir + kConfig);
  ASSERT_TRUE(kvtest::writeFile(dir + kConfig + "settings.ini", "[settings]\nis uk=yes\n"));
  const std::string steps = std::string(resourcesTabHelpers) + R"SH(
start
waitfor menuup
key Escape
resources
bands page
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string page = kvtest::readFile(dir + "page.txt");
  EXPECT_EQ(bandOf(page, 11), "80 20 62") << page;
  EXPECT_EQ(bandOf(page, 10), "80 20 62") << page;
}
