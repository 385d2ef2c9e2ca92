// The layer editor's click page in the assembled program: a project whose
// settings carry tokens of its own is opened through the project panel, its
// layer's properties are opened and the Click options page is shown with
// "display document" chosen. After the layer's columns the page's token list
// offers "<project name>" and then the project's tokens; the two picked from
// the list make a document path the page accepts, which the layer keeps and
// a save of the project writes. Nothing is set by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const clickPageHelpers = R"SH(
export LC_ADDRESS=en_GB.UTF-8
)SH";

} // namespace

TEST(ProgramClickPage, TheClickPageOffersTheProjectsTokens) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("program-click-page");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(dir + "points.csv", "id,name,x,y\n1,mill,412000,301000\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             work + "points.shp", dir + "points.csv", "-oo", "X_POSSIBLE_NAMES=x",
                             "-oo", "Y_POSSIBLE_NAMES=y", "-select", "id,name"})
                .exitCode,
            0);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=add layer\nfilename=" + work +
                                                         "points.shp\ncommand=save project\n"
                                                         "filename=" +
                                                         work + "survey.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  std::string geo = kvtest::readFile(work + "survey.geo");
  const std::string eol = geo.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  geo += eol + "[tokens]" + eol + "parish=Wicken" + eol + "surveyor=Jane Doe" + eol;
  ASSERT_TRUE(kvtest::writeFile(work + "survey.geo", geo));

  const std::string steps = std::string(clickPageHelpers) + R"SH(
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
step layer properties
props() {
  xdotool mousemove --window "$wid" 200 300; settle; rowmenu
  [ "$(rootdark 285 140 200 120)" -gt 60 ] || return 1
  entry 330 147
  # The editor opens once the program answers again (long under a loaded
  # sanitizer run); a second try before then would close it.
  local k
  answered
  for k in $(seq 1 40); do [ "$(pixel_at 600 300)" != "255 255 255" ] && return 0; sleep 0.25; done
  return 1
}
waitfor props
step the Click options page
green() { local p; p=$(pixel_at "$1" "$2"); set -- $p; [ "$2" -gt 100 ] && [ "$1" -lt 100 ]; }
waitfor 'green 303 197 || { click 517 176; sleep 0.5; false; }'
step view a document
waitfor 'green 303 219 || { click 303 219; sleep 0.5; false; }'
# The document path is empty, and so not valid (pink).
pink() { local p; p=$(pixel_at 600 279); set -- $p; [ "$1" -gt 240 ] && [ "$3" -lt 245 ]; }
waitfor pink
step pick the project name and the parish from the token list
# Each pick is written into the path, the second making it longer; a pick
# still not shown after a while is made again.
click 645 506
waitfor '! pink || { sleep 2; ! pink; } || { click 645 506; false; }'
one=$(darkin 300 270 600 18)
longer() { [ "$(darkin 300 270 600 18)" -gt $((one + 20)) ]; }
click 645 524
waitfor 'longer || { sleep 2; longer; } || { click 645 524; false; }'
step save the project through a script sent to the window
"$EXE" "$D/save.script"
waitfor '[ -s "$D/work/saved.geo" ]'
quit
)SH";
  ASSERT_TRUE(kvtest::writeFile(dir + "save.script",
                                "command=save project\nfilename=" + work + "saved.geo\n"));
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The two rows held the tokens in the order the page lists them, and the
  // command they made was taken by the layer.
  const std::string saved = kvtest::readFile(work + "saved.geo");
  EXPECT_NE(saved.find("click option=document"), std::string::npos) << saved;
  // (A pick made again while the first was still on its way writes its
  // token twice.)
  const std::regex line("click command line=(<project name>)+(<parish>)+\\r?\\n");
  EXPECT_TRUE(std::regex_search(saved, line)) << saved;
}
