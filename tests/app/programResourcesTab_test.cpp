// The Resources tab's page in the assembled program: its header and its
// sections in their order, in the page's section colour; the UK basemap
// library only with the UK features on; a section opened twice keeps its
// panel; the page templates' designer and a gazetteer imported from a
// shapefile. Nothing is set by the test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// The side bar: the header from row 21, then one caption band of 16 rows per
// section from row 53; a band's top row holds its caption colour.
const char* const resourcesTabHelpers = R"SH(
export LANG=C LC_ALL=C
band() { echo $((53 + 16 * $1)); }
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
# The Page templates section opened, its canvas page made.
templates() {
  click 100 $(($(band 5) + 8))
  waitfor 'grep -q "resource page 31 made" "$log"'
  waitfor sidestill
}
# A box added through "Add new box", its entry at height $1: it becomes the
# current box, so "Delete the current box" is drawn enabled.
addbox() {
  hovermenu 230 283 290 270 200 200
  entry 305 "$1"
  waitfor '[ "$(darkin 170 349 105 12)" -gt 20 ]'
}
# "Save template as system default", waited for until the file is written.
savedefault() {
  click 208 247
  waitfor '[ -s "$HOME/Documents/Korvane/configuration/korvane5/default.template" ]'
}
# The program started, its start menu put away, and the Resources tab shown.
openresources() {
  step start
  start
  waitfor menuup
  key Escape
  step the Resources tab
  resources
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
)SH";

const char* const kConfig = "home/Documents/Korvane/configuration/korvane5/";

// A session folder with the configuration folder, whose settings switch the
// UK features on or off, and work/; empty when it cannot be made.
std::string resourcesSession(const std::string& stem, bool uk) {
  const std::string dir = kvprog::makeSessionFolder(stem, kConfig);
  const std::string settings = std::string("[settings]\nis uk=") + (uk ? "yes" : "no") + "\n";
  return !dir.empty() && kvtest::writeFile(dir + kConfig + "settings.ini", settings) ? dir : "";
}

// What Python prints of the session's system default template, read by
// configparser as `c`: print(<fields>).
kvtest::ToolResult defaultTemplate(const std::string& dir, const std::string& fields) {
  return kvtest::runTool({"python3", "-c",
                          "import configparser,sys\n"
                          "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
                          "c.read(sys.argv[1])\nprint(" +
                              fields + ")",
                          dir + kConfig + "default.template"});
}

// "band I R G B" lines of a bands file, by band.
std::string bandOf(const std::string& text, int i) {
  std::istringstream in(text);
  const std::string key = "band " + std::to_string(i) + " ";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "?";
}

} // namespace

// Without the UK features (a non-UK locale, "is uk" off): the header,
// eleven sections (the pick lists' data section after them) and no UK
// basemap library, every band in the page's colour (red 80, green 20,
// blue 62). Gazetteers opened, shut and opened again makes its panel once.
TEST(ProgramResourcesTab, SectionsInOrderInThePagesColourAndPanelsMadeOnce) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("tesseract");
  const std::string dir = resourcesSession("programresourcestab", false);
  ASSERT_FALSE(dir.empty());
  const std::string steps = std::string(resourcesTabHelpers) + R"SH(
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
openresources
bands page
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
  // layer attributes.
  const std::string red = "80 20 62";
  for (int i = 0; i < 11; ++i) EXPECT_EQ(bandOf(page, i), red) << "band " << i;
  // No twelfth section: the bar's own background.
  EXPECT_NE(bandOf(page, 11), red);
  EXPECT_NE(page.find("Resources are those elements"), std::string::npos) << page;
  EXPECT_EQ(kvtest::readFile(dir + "made.txt"), "1\n");
}

// With the UK features on, a twelfth section follows: the UK basemap
// library, in the section colour like the rest.
TEST(ProgramResourcesTab, UkBasemapLibraryOnlyWithTheUkFeatures) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("tesseract");
  const std::string dir = resourcesSession("programresourcestab-uk", true);
  ASSERT_FALSE(dir.empty());
  const std::string steps = std::string(resourcesTabHelpers) + R"SH(
openresources
bands page
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string page = kvtest::readFile(dir + "page.txt");
  EXPECT_EQ(bandOf(page, 11), "80 20 62") << page;
  EXPECT_EQ(bandOf(page, 10), "80 20 62") << page;
}

// Page templates: the design panel in template mode beside a canvas that
// shows the page; a text box added from "Add new box" becomes the current
// box, and "Save template as system default" writes "default.template" in
// the configuration folder, which Python's configparser reads with the
// page's paper size and the box.
TEST(ProgramResourcesTab, PageTemplatesShowThePageAndSaveTheSystemDefault) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = resourcesSession("programrestemplates", false);
  ASSERT_FALSE(dir.empty());
  const std::string steps = std::string(resourcesTabHelpers) + R"SH(
openresources
step the Page templates section
templates
# The canvas: the page white on its dark ground.
waitfor '[ "$(pixel_at 780 520)" = "255 255 255" ] && [ "$(pixel_at 300 120)" != "255 255 255" ]'
step a text box added from the menu is the current box
[ "$(darkin 170 349 105 12)" -lt 5 ]
addbox 338
step save the template as the system default
savedefault
step the program closed through its window
click 1268 10
waitfor '! kill -0 "$pid" 2>/dev/null'
wait "$pid"
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const auto py = defaultTemplate(dir, "c['page']['paper width'], c['page']['paper height'], "
                                       "c.sections(), c['furniture-1']['type']");
  EXPECT_EQ(py.out, "297.000000 210.000000 ['page', 'furniture-1'] rtf\n") << py.err;
}

// Gazetteers: "import a gazetteer from a file" takes a shapefile that
// ogr2ogr made, asks which column names the places in the go-to dialog
// (the shapefile's "town" chosen from its list), and the new gazetteer,
// written to "gazetteers.gaz" when the program closes, names each point by
// its town at its coordinates.
TEST(ProgramResourcesTab, AGazetteerImportedFromAShapefileIsNamedByTheChosenColumn) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("python3");
  const std::string dir = resourcesSession("programresgaz", false);
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(kvtest::writeFile(dir + "places.csv", "x,y,town\n451000,200500,Hightown\n"
                                                    "452500.5,201000,Lowtown\n"));
  const auto o = kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "work/places.shp",
                                  dir + "places.csv", "-oo", "X_POSSIBLE_NAMES=x", "-oo",
                                  "Y_POSSIBLE_NAMES=y", "-oo", "KEEP_GEOM_COLUMNS=NO"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const std::string steps = std::string(resourcesTabHelpers) + R"SH(
# The program's windows other than the main one, newest last.
others() { xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -v "^$wid$"; }
openresources
step the Gazetteers section
click 100 $(($(band 7) + 8))
waitfor 'grep -q "resource page 61 made" "$log"'
waitfor sidestill
step import a gazetteer from a file: the shapefile
click 219 243
f=$(picker)
# The picker's list of types: shapefiles, then the file.
clickin "$f" 317 90
waitfor '[ "$("$SHOT" "$f" | convert - -crop 390x20+260+172 +repage -colorspace Gray -format "%[fx:minima<0.5]" info:)" = 1 ]'
pickfile "$f" 400 185
step the column that names the places
waitfor '[ -n "$(others)" ]'
c=$(others | tail -1)
clickin "$c" 285 17
waitfor '[ "$(others | wc -l)" -ge 2 ]'
l=$(others | grep -v "^$c$" | tail -1)
clickin "$l" 40 41
waitfor '[ "$(others | wc -l)" = 1 ]'
clickin "$c" 275 47
waitfor '[ -z "$(others)" ]'
waitfor '[ "$(darkin 290 30 900 500)" -gt 20 ] && sidestill'
shot "$D/imported.png"
step the program closed through its window
click 1268 10
waitfor '! kill -0 "$pid" 2>/dev/null'
wait "$pid"
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The set as Python reads it: the new gazetteer's entries, named by town.
  const auto py = kvtest::runTool({"python3", "-c",
                                   "import sys\n"
                                   "t=open(sys.argv[1],encoding='utf-8-sig').read().splitlines()\n"
                                   "i=t.index('[gazetteer:places]')\n"
                                   "print('|'.join(l for l in t[i+1:] if l and l[0]!='['))",
                                   dir + kConfig + "gazetteers.gaz"});
  EXPECT_EQ(py.out,
            "Hightown=451000.0000,200500.0000,10000|Lowtown=452500.5000,201000.0000,10000\n")
      << py.err;
}

// A legend box of a page template names its legend through the tab's own
// Legends section: "Go to legend file editor" opens it on the box, a legend
// file chosen there is the box's when Page templates opens again, and the
// system default template saved then names the file.
TEST(ProgramResourcesTab, ATemplatesLegendBoxTakesTheFileChosenInTheLegendEditor) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = resourcesSession("programreslegend", false);
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(kvtest::writeFile(dir + "work/parish.legend",
                                "[legend]\r\nfont size=2.50\r\n\r\n[1]\r\ntype=polygon\r\nuid=1\r\n"
                                "name=Parish\r\nheight=12\r\ncodes=100,40,\r\n\r\n"));
  const std::string steps = std::string(resourcesTabHelpers) + R"SH(
openresources
step a legend box in a page template
templates
addbox 374
step its Legend tab: go to the legend file editor
click 25 393
waitfor '[ "$(darkin 10 426 200 16)" -gt 20 ]'
click 108 434
waitfor 'grep -q "resource panel 3 made" "$log" && sidestill'
step a legend file chosen there
click 240 132
f=$(picker)
pickfile "$f" 400 90
waitfor 'grep -q "legend loaded: .*parish.legend" "$log"'
step back in Page templates, the template saved as the system default
click 100 $(($(band 2) + 8))
waitfor sidestill
click 100 $(($(band 5) + 8))
waitfor 'grep -q "page legend file .*parish.legend" "$log" && sidestill'
savedefault
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const auto py = defaultTemplate(dir, "c['furniture-1']['type'], c['furniture-1']['filename']");
  EXPECT_EQ(py.out, "legend " + dir + "work/parish.legend\n") << py.err;
}
