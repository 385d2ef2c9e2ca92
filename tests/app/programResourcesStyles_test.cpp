// The Resources tab's Styles section in the assembled program: the list of
// style properties exported; the system style set's editor opened and
// saved under a new name; that file chosen to replace the system set and
// left as it was; closing the section frees the editor; the revert asks
// first, and with no installed copy says why and leaves the user's file as
// it was. Judged by configparser, sha256sum and cmp. Nothing is set by the
// test.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const kStylesConfig = "home/Documents/Korvane/configuration/korvane5/";

// The Styles section's rows from y 69, 18 pixels apart.
const char* const stylesHelpers = R"SH(
export LANG=C LC_ALL=C
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
stylerow() { click 150 $((78 + 18 * $1)); }
others() { xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -v "^$wid$" | head -1; }
bright() { set -- $(pixel_at "$1" "$2"); [ "$1" -gt 200 ] && [ "$2" -gt 200 ] && [ "$3" -gt 200 ]; }
config="$HOME/Documents/Korvane/configuration/korvane5"
# The program installed in $D/inst (links to the built program, its
# resources and its EPSG database) without the system style set the build
# puts beside it; EXE then starts it from there.
installbare() {
  local exe_dir; exe_dir=$(dirname "$EXE")
  mkdir -p "$D/inst"
  ln "$EXE" "$D/inst/korvane5" 2>/dev/null || cp "$EXE" "$D/inst/korvane5"
  cp -al "$exe_dir/resources" "$D/inst/resources" 2>/dev/null || cp -r "$exe_dir/resources" "$D/inst/resources"
  [ -e "$exe_dir/epsg.db" ] && { ln "$exe_dir/epsg.db" "$D/inst/epsg.db" 2>/dev/null || cp "$exe_dir/epsg.db" "$D/inst/"; }
  EXE="$D/inst/korvane5"
}
# Starts the program and opens the Styles section.
openstyles() {
  start
  waitfor menuup
  key Escape
  resources
  click 100 61
  waitfor 'grep -q "resource panel 1 made" "$log"'
}
# Opens the style file at row $1 of the picker through the row's
# "Browse for style file", again while the section is still settling.
browse() {
  local f="" n
  for n in 1 2 3 4 5 6; do
    stylerow 3; sleep 0.3; click 330 133
    f=$(winmaybe '^Choose file of type' 10) && break
  done
  [ -n "$f" ] || { step "no file dialog"; return 1; }
  pickfile "$f" 300 $((71 + 18 * $1))
}
)SH";

// The names of a style file's styles, sorted, as configparser reads them.
std::string styleNames(const std::string& file) {
  const kvtest::ToolResult r =
      kvtest::runTool({"python3", "-c",
                       "import configparser,sys\n"
                       "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                       "c.read(sys.argv[1])\n"
                       "print(sorted(c[s]['name'] for s in c.sections() if s!='legend'))\n",
                       file});
  return r.exitCode == 0 ? r.out : "python: " + r.err;
}

} // namespace

TEST(ProgramResourcesStyles, PropertiesSaveAsReplaceAndRevert) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("sha256sum");
  const std::string dir = kvtest::freshDir("programresstyles");
  fs::create_directories(dir + kStylesConfig);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + kStylesConfig + "styles.ini",
                                "[legend]\r\nfont=Lato\r\nfont size=3.00\r\n\r\n"));
  const std::string steps = std::string(stylesHelpers) + R"SH(
step the program installed without a system style set
installbare
step start
openstyles
step export the list of style properties
stylerow 6
name '^Select or name new' props
waitfor '[ -s "$D/work/props.txt" ]'
step edit the system set and save it as a style file
stylerow 0
waitfor 'grep -q "style set editor opened: System styles" "$log"'
stylerow 4
name '^Select or name new' mine
waitfor '[ -s "$D/work/mine.styles" ]'
sha256sum "$D/work/mine.styles" > "$D/before.sha"
step replace the system set by it
stylerow 1
f=$(win '^Choose file')
pickfile "$f" 300 88
waitfor 'grep -q "system style set replaced from" "$log"'
waitfor '[ $(grep -c "style set editor opened: System styles" "$log") -ge 2 ]'
step closing the section frees the editor and writes the replaced set
click 100 61
waitfor 'grep -q "style set editor freed" "$log"'
waitfor 'grep -q "system style set written" "$log"'
cp "$config/styles.ini" "$D/user.ini"
step revert answered No, then Yes with no installed copy
# Far from the last click on the band, so that the two are not one double click.
click 250 61
# Open, its rows' light background is where the bands were.
waitfor 'bright 20 114'
stylerow 2
waitfor '[ -n "$(others)" ]'
q=$(others); geom "$q"
clickin "$q" $((WIDTH-57)) $((HEIGHT-11))
waitfor '[ -z "$(others)" ]'
cmp "$config/styles.ini" "$D/user.ini" && echo "after no: same" > "$D/revert.txt"
stylerow 2
waitfor '[ -n "$(others)" ]'
q=$(others); geom "$q"
clickin "$q" $((WIDTH-19)) $((HEIGHT-11))
waitfor 'grep -q "yo: cannot copy" "$log"'
waitfor '[ -n "$(others)" ]'
q=$(others); geom "$q"
clickin "$q" $((WIDTH-19)) $((HEIGHT-11))
waitfor '[ -z "$(others)" ]'
cmp "$config/styles.ini" "$D/user.ini" && echo "after yes: same" >> "$D/revert.txt"
[ -e "$config/styles.ini_old" ] && echo "old kept" >> "$D/revert.txt"
grep "yo: cannot copy" "$log" >> "$D/revert.txt"
quit
sha256sum "$D/work/mine.styles" > "$D/after.sha"
rm -rf "$D/inst"
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The property list reads as a settings file with its section (the
  // enumerations' texts are lines without values).
  const kvtest::ToolResult props = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False,\n"
       "allow_no_value=True)\nc.optionxform=str\nc.read(sys.argv[1])\n"
       "print(len(c['property names']), c['property names'].get('name'), end='')\n",
       dir + "work/props.txt"});
  EXPECT_EQ(props.exitCode, 0) << props.err;
  EXPECT_NE(props.out.find(" string"), std::string::npos) << props.out;
  EXPECT_GT(std::stoi("0" + props.out.substr(0, props.out.find(' '))), 50) << props.out;
  // The chosen file was only read.
  EXPECT_EQ(kvtest::readFile(dir + "before.sha"), kvtest::readFile(dir + "after.sha"));
  // Neither answer changed the user's file; the failure named the missing copy.
  const std::string revert = kvtest::readFile(dir + "revert.txt");
  EXPECT_NE(revert.find("after no: same"), std::string::npos) << revert;
  EXPECT_NE(revert.find("after yes: same"), std::string::npos) << revert;
  EXPECT_EQ(revert.find("old kept"), std::string::npos) << revert;
  EXPECT_NE(revert.find("styles.ini"), std::string::npos) << revert;
}

// The program installed with a style set beside it (its folder holding links
// to the built program and its resources): "Revert" answered OK makes the
// user's "styles.ini" byte-equal to the installed one and keeps the user's
// as "styles.ini_old".
TEST(ProgramResourcesStyles, RevertCopiesTheInstalledSetAndKeepsTheOld) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programresrevert");
  fs::create_directories(dir + kStylesConfig);
  ASSERT_TRUE(kvtest::writeFile(dir + kStylesConfig + "styles.ini",
                                "[legend]\r\nfont=Lato\r\nfont size=3.00\r\n\r\n"));
  const std::string steps = std::string(stylesHelpers) + R"SH(
step install the program with a style set beside it
installbare
printf '[legend]\r\nfont=Arial\r\nfont size=2.50\r\n\r\n[1]\r\ntype=polygon\r\nuid=1\r\nname=installed\r\ncodes=\r\n\r\n' > "$D/inst/styles.ini"
cp "$config/styles.ini" "$D/user.ini"
step start
openstyles
step revert answered OK
stylerow 2
waitfor '[ -n "$(others)" ]'
q=$(others); geom "$q"
clickin "$q" $((WIDTH-19)) $((HEIGHT-11))
waitfor 'cmp -s "$config/styles.ini" "$D/inst/styles.ini"'
waitfor '[ -z "$(others)" ]'
cmp "$config/styles.ini_old" "$D/user.ini" && echo "old kept" > "$D/revert.txt"
quit
rm -rf "$D/inst"
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "revert.txt"), "old kept\n");
  EXPECT_FALSE(fs::exists(dir + kStylesConfig + "styles.ini.new"));
}

// Two style files opened one after the other from "Create or edit a style
// file": the first, left unedited, keeps every byte (its own line ends and
// number forms, which a rewrite would change); the second, given a style,
// is written when closing the section frees its editor.
TEST(ProgramResourcesStyles, BrowsingStyleFilesWritesOnlyTheEditedOne) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programresbrowse");
  fs::create_directories(dir + "work");
  const std::string a = "[legend]\nfont size=3\n\n[1]\ntype=polygon\nname=Heath\nuid=7\n"
                        "codes=100,40\n";
  const std::string b = "[legend]\nfont size=2.5\n\n[1]\ntype=line\nname=Hedge\nuid=9\n"
                        "codes=100,80\n\n[2]\ntype=point\nname=Stile\nuid=10\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "work/a.styles", a));
  ASSERT_TRUE(kvtest::writeFile(dir + "work/b.styles", b));
  const std::string steps = std::string(stylesHelpers) + R"SH(
step start
openstyles
step the first style file
browse 1
waitfor 'grep -q "style set editor opened: .*a.styles" "$log"'
step the second style file
browse 2
waitfor 'grep -q "style set editor opened: .*b.styles" "$log"'
shot "$D/second.png"
step a style added to the second, then the section closed
click 324 706
waitfor '[ "$(darkin 310 220 250 20)" -gt 100 ]'
shot "$D/added.png"
waitfor 'grep -q "style set editor freed" "$log" || { click 100 61; sleep 1; false; }'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "work/a.styles"), a);
  EXPECT_EQ(styleNames(dir + "work/b.styles"), "['Hedge', 'Stile', 'unnamed']\n");
}

// With no recent style files the sub-menu of "Create or edit a style file"
// holds its three fixed items and no separator. A style added in the system
// set's editor stays in the set when a style file is opened instead, and
// reaches "styles.ini" within a second, as every change of the system set
// does (the editor freed writes nothing of its own); "Export as CSV
// file" writes the open style file's styles; the system editor opened again
// shows the added style, and "Save as" writes the system set with it.
TEST(ProgramResourcesStyles, SwitchingEditorsSaveAsAndCsv) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programresswitch");
  fs::create_directories(dir + kStylesConfig);
  fs::create_directories(dir + "work");
  const std::string system =
      "[legend]\r\nfont size=3.00\r\n\r\n[1]\r\ntype=polygon\r\nname=Moor\r\nuid=3\r\n"
      "codes=100,40\r\n\r\n";
  ASSERT_TRUE(kvtest::writeFile(dir + kStylesConfig + "styles.ini", system));
  ASSERT_TRUE(kvtest::writeFile(dir + "work/a.styles",
                                "[legend]\nfont size=3\n\n[1]\ntype=polygon\nname=Heath\nuid=7\n"
                                "codes=100,40\n"));
  const std::string steps = std::string(stylesHelpers) + R"SH(
step start
openstyles
cp "$config/styles.ini" "$D/start.ini"
step the sub-menu of row 2 with no recent files
submenu() { xdotool mousemove --window "$wid" 140 126 sleep 0.2 mousemove --window "$wid" 150 132; }
waitfor 'submenu; sleep 0.3; [ "$(darkin 296 126 100 12)" -gt 20 ]'
steadygrab "$D/submenu.png" 120x70+292+120
for y in 126 144 162 180; do echo -n "$(darkin 292 $y 120 12) "; done > "$D/submenu.txt"
key Escape
step a style added in the system editor
stylerow 0
waitfor 'grep -q "style set editor opened: System styles" "$log"'
click 324 652
waitfor '[ "$(darkin 310 210 250 20)" -gt 100 ]'
step a style file opened instead
browse 1
waitfor 'grep -q "style set editor opened: .*a.styles" "$log"'
waitfor 'grep -q "name=unnamed" "$config/styles.ini"'
grep -q "name=Moor" "$config/styles.ini" && echo "system file holds both" > "$D/switch.txt"
step export as CSV
stylerow 5
name '^Select or name new' heath
waitfor '[ -s "$D/work/heath.csv" ]'
step the system editor again, saved as a file
stylerow 0
waitfor '[ $(grep -c "style set editor opened: System styles" "$log") -ge 2 ]'
stylerow 4
name '^Select or name new' system
waitfor '[ -s "$D/work/system.styles" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // Three items with text, nothing below them.
  std::istringstream rows(kvtest::readFile(dir + "submenu.txt"));
  int ink[4] = {0, 0, 0, 0};
  rows >> ink[0] >> ink[1] >> ink[2] >> ink[3];
  for (int i = 0; i < 3; ++i) EXPECT_GT(ink[i], 20) << i;
  EXPECT_EQ(ink[3], 0);
  EXPECT_EQ(kvtest::readFile(dir + "switch.txt"), "system file holds both\n");
  const std::string csv = kvtest::readFile(dir + "work/heath.csv");
  EXPECT_NE(csv.find("Heath"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("Moor"), std::string::npos) << csv;
  EXPECT_EQ(styleNames(dir + "work/system.styles"), "['Moor', 'unnamed']\n");
}
