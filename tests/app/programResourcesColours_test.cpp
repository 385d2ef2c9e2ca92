// The Resources tab's Colours section in the assembled program: the colour
// library's list with its preview of ten opacities over ten backgrounds,
// adding (the chooser opens on "yellow:25"; Cancel leaves no row selected),
// editing, renaming (a bad name refused), moving and deleting after the
// question; the library file read by Python's configparser after exit;
// colour files imported and exported. Nothing is set by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const kColoursConfig = "home/Documents/Korvane/configuration/korvane5/";

// The page: list rows of 30 pixels from (286, 49); buttons right of it; the
// preview from (798, 49), its ten stripes of 36 pixels from x 838 and ten
// bands of 40 pixels.
const char* const coloursHelpers = R"SH(
export LANG=C LC_ALL=C
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
row() { echo $((64 + 30 * $1)); }
chooser() { c=$(win '^Choose colour'); geom "$c"; }
chooserok() { clickin "$c" $((WIDTH-18)) $((HEIGHT-13)); waitfor "! xdotool search --onlyvisible --name '^Choose colour' >/dev/null"; }
choosercancel() { clickin "$c" $((WIDTH-53)) $((HEIGHT-13)); waitfor "! xdotool search --onlyvisible --name '^Choose colour' >/dev/null"; }
others() { xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -v "^$wid$" | head -1; }
)SH";

// configparser's lines of a section, "key=value" each, in order.
std::string coloursSection(const std::string& file, const std::string& section) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.optionxform=str\nc.read(sys.argv[1],encoding='utf-8')\n"
       "print(''.join(k+'='+v+'\\n' for k,v in c[sys.argv[2]].items()) if "
       "c.has_section(sys.argv[2]) else '<none>',end='')\n",
       file, section});
  return r.exitCode == 0 ? r.out : "python: " + r.err;
}

} // namespace

// One "r g b" per line of the preview file, by "n k".
std::string coloursPixel(const std::string& text, int n, int k) {
  std::istringstream in(text);
  const std::string key = std::to_string(n) + " " + std::to_string(k) + " ";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "?";
}

// The list with its preview; Add cancelled, then added; a bad name refused;
// moved; edited; deleted after the question (No first, then Yes); the
// library file after exit holds the list's lines in its order.
TEST(ProgramResourcesColours, ListPreviewAndEditing) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programrescolours-list");
  fs::create_directories(dir + kColoursConfig);
  ASSERT_TRUE(kvtest::writeFile(dir + kColoursConfig + "colours.ini",
                                "[colours]\r\nmoss=60,90,30\r\nsky=135,206,235\r\n"));
  const std::string steps = std::string(coloursHelpers) + R"SH(
step start
start
waitfor menuup
key Escape
resources
step manage colours
click 100 77
waitfor 'grep -q "resource panel 5 made" "$log"'
click 150 94
waitfor '[ "$(pixel_at 300 $(row 0))" = "60 90 30" ]'
step the preview of moss
# Its first band, moss alone, drawn; then a grab once the whole preview
# has stopped changing.
waitfor 'read mr mg mb <<< "$(pixel_at 856 69)"; [ $(( (mr-60)*(mr-60) + (mg-90)*(mg-90) + (mb-30)*(mb-30) )) -le 12 ]'
steadygrab "$D/preview.png" 360x400+838+49
for n in 0 1 2 3 4 5 6 7 8 9; do for k in 0 1 2 3 4 5 6 7 8 9; do
  echo "$n $k $(pixel "$D/preview.png" $((838 + 36 * k + 18)) $((49 + 40 * n + 20)))"
done; done > "$D/preview.txt"
step add, cancelled
click 737 59
chooser
choosercancel
waitfor '[ "$(pixel_at 500 $(row 0))" = "255 255 255" ]'
shot "$D/cancelled.png"
echo "row0 $(pixel "$D/cancelled.png" 500 $(row 0))" > "$D/cancelled.txt"
echo "preview $(pixel "$D/cancelled.png" 1000 200)" >> "$D/cancelled.txt"
step add
click 737 59
chooser
chooserok
waitfor '[ "$(pixel_at 500 $(row 2))" = "60 80 128" ]'
step a bad name is refused, a good one taken
click 500 35
key ctrl+a
typetext "pale"
typetext "=x"
waitfor '[ "$(pixel_at 650 35)" != "255 255 255" ]'
echo "bad $(pixel_at 650 35)" > "$D/names.txt"
key BackSpace BackSpace
waitfor '[ "$(pixel_at 650 35)" = "255 255 255" ]'
step move up
click 718 125
waitfor '[ "$(pixel_at 500 $(row 1))" = "60 80 128" ]'
step edit sky with the first palette cell
click 400 $(row 2)
waitfor '[ "$(pixel_at 500 $(row 2))" = "60 80 128" ]'
click 737 81
chooser
clickin "$c" 9 30
chooserok
# The row has changed and finished repainting (a look in between can see it
# half drawn).
waitfor '[ "$(pixel_at 300 $(row 2))" != "135 206 235" ] && boxstill 300 $(row 2) 1 1'
echo "edited $(pixel_at 300 $(row 2))" >> "$D/names.txt"
step delete moss answered No, then sky answered Yes
click 400 $(row 0)
waitfor '[ "$(pixel_at 500 $(row 0))" = "60 80 128" ]'
click 737 103
waitfor '[ -n "$(others)" ]'
q=$(others); geom "$q"
clickin "$q" $((WIDTH-57)) $((HEIGHT-11))
waitfor '[ -z "$(others)" ]'
echo "after no $(pixel_at 300 $(row 0))" >> "$D/names.txt"
click 400 $(row 2)
waitfor '[ "$(pixel_at 500 $(row 2))" = "60 80 128" ]'
click 737 103
waitfor '[ -n "$(others)" ]'
q=$(others); geom "$q"
clickin "$q" $((WIDTH-19)) $((HEIGHT-11))
waitfor '[ -z "$(others)" ]'
waitfor '[ "$(pixel_at 300 $(row 2))" = "255 255 255" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // Band n over stripe k: the background tinted with moss at 100 - 10 n
  // percent, within 2 of each channel.
  const std::string preview = kvtest::readFile(dir + "preview.txt");
  const int backs[10][3] = {{255, 255, 255}, {255, 255, 220}, {0, 255, 0},   {0, 128, 0},
                            {0, 0, 255},     {172, 200, 234}, {254, 3, 253}, {255, 220, 200},
                            {0, 255, 255},   {0, 0, 0}};
  const int moss[3] = {60, 90, 30};
  for (int n = 0; n < 10; ++n)
    for (int k = 0; k < 10; ++k) {
      SCOPED_TRACE("band " + std::to_string(n) + " stripe " + std::to_string(k));
      int got[3] = {-1, -1, -1};
      ASSERT_EQ(
          std::sscanf(coloursPixel(preview, n, k).c_str(), "%d %d %d", &got[0], &got[1], &got[2]),
          3);
      const double p = (100 - 10 * n) / 100.0;
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], backs[k][c] + (moss[c] - backs[k][c]) * p, 2.0) << "channel " << c;
    }
  // Cancel left no row selected and no preview: the page's own colour.
  const std::string cancelled = kvtest::readFile(dir + "cancelled.txt");
  EXPECT_NE(cancelled.find("row0 255 255 255"), std::string::npos) << cancelled;
  EXPECT_EQ(cancelled.find("preview 255 255 255"), std::string::npos) << cancelled;
  const std::string names = kvtest::readFile(dir + "names.txt");
  EXPECT_EQ(names.find("bad 255 255 255"), std::string::npos) << names;
  EXPECT_NE(names.find("after no 60 90 30"), std::string::npos) << names;
  EXPECT_NE(names.find("edited 0 0 0"), std::string::npos) << names;
  // The chooser opened on yellow at 25 %; the bad name left the good one;
  // the list's order after the move; sky deleted, moss kept.
  EXPECT_EQ(coloursSection(dir + kColoursConfig + "colours.ini", "colours"),
            "moss=60,90,30\npale=yellow:25\n");
}

// Importing a configparser-written file replaces the colour of an existing
// name, renames a bad name and sorts the library; an export holds the
// colours and the quick colours.
TEST(ProgramResourcesColours, ImportAndExport) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programrescolours-files");
  fs::create_directories(dir + kColoursConfig);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + kColoursConfig + "colours.ini",
                                "[colours]\r\nsky=135,206,235\r\nmoss=60,90,30\r\n"
                                "[quick colours]\r\n0=red:50;1;warm\r\n"));
  const kvtest::ToolResult w = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
       "c.optionxform=str\nc['colours']={'sky':'0,0,128','amber':'255,191,0','b]ad':'red'}\n"
       "c.write(open(sys.argv[1],'w'))\n",
       dir + "work/more.colours"});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const std::string steps = std::string(coloursHelpers) + R"SH(
step start
start
waitfor menuup
key Escape
resources
click 100 77
waitfor 'grep -q "resource panel 5 made" "$log"'
step import
click 150 112
f=$(win '^Choose file')
pickfile "$f" 300 88
waitfor 'grep -q "^amber=" "$HOME/Documents/Korvane/configuration/korvane5/colours.ini"'
step export
click 150 130
name '"colours" file' exported
waitfor '[ -n "$(find "$HOME" "$D/work" -name "exported*" 2>/dev/null)" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(coloursSection(dir + kColoursConfig + "colours.ini", "colours"),
            "amber=255,191,0\nb-ad=red\nmoss=60,90,30\nsky=0,0,128\n");
  std::string exported;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().rfind("exported", 0) == 0) exported = e.path().string();
  ASSERT_FALSE(exported.empty());
  EXPECT_EQ(coloursSection(exported, "colours"),
            "amber=255,191,0\nb-ad=red\nmoss=60,90,30\nsky=0,0,128\n");
  EXPECT_EQ(coloursSection(exported, "quick colours"), "0=red:50;1;warm\n");
}
