// A layer's click command in the assembled program: a passive shapefile
// layer whose click choice starts a program named by the project file, with
// the object's "note" field as its argument. The palette's select tool with
// the layer as query layer, a click on the polygon: the program does not
// start until the question is answered yes, then gets the field's value
// `a b -x` as one argument, and no selection is shown; a second click starts
// it again without asking.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

TEST(ProgramSelectClick, ALayersClickCommandGetsTheFieldAsOneArgumentOnceAllowed) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programselectclick");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(
      dir + "c.csv", "fidx,WKT,note\n0,\"POLYGON ((400000 300000,400000 300200,400200 300200,"
                     "400200 300000,400000 300000))\",a b -x\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             work + "c.shp", dir + "c.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                             "KEEP_GEOM_COLUMNS=NO"})
                .exitCode,
            0);
  // The program the click starts writes each argument on a line of its own.
  const std::string rec = work + "rec.sh";
  ASSERT_TRUE(kvtest::writeFile(
      rec, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " + dir + "args.txt\n"));
  fs::permissions(rec, fs::perms::owner_all);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script",
                                "command=add layer\nfilename=" + work +
                                    "c.shp\ncommand=save project\nfilename=" + work + "c.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  std::string geo = kvtest::readFile(work + "c.geo");
  const std::string eol = geo.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string group = "[Map-layer 1]" + eol;
  const size_t at = geo.find(group);
  ASSERT_NE(at, std::string::npos) << geo;
  geo.insert(at + group.size(),
             "click option=exe" + eol + "click command line=" + rec + " <note>" + eol);
  ASSERT_TRUE(kvtest::writeFile(work + "c.geo", geo));

  const std::string steps = R"SH(
export LC_ADDRESS=en_GB.UTF-8
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
mark() { marked=$(wc -l < "$log"); }
since() { tail -n +$((marked + 1)) "$log" | grep -q "$1"; }
step start on the project
start "$D/work/c.geo"
waitfor 'grep -q "layers end" "$log"'
step the select tool, its query list set to the layer
click 267 760
waitfor 'grep -q "update no objects selected" "$log"'
mark
click 112 812
waitfor 'since "setlayer\|update no objects selected"'
step a click on the polygon asks before the program starts
n=$(windows)
mark
click 787 522
waitfor "[ \$(windows) -gt $n ]"
shot "$D/question.png"
[ ! -e "$D/args.txt" ]
ask=$(xdotool search --onlyvisible --pid "$pid" | tail -1)
geom "$ask"
clickin "$ask" $((WIDTH - 16)) $((HEIGHT - 13))
waitfor '[ -s "$D/args.txt" ]'
[ "$(cat "$D/args.txt")" = "a b -x" ]
! since "update 1 object selected"
step a second click starts it again without asking
click 787 522
waitfor '[ "$(wc -l < "$D/args.txt")" = 2 ]'
[ "$(windows)" = "$n" ]
grep -q "confirm (yes): Start the program" "$log"
[ "$(grep -c "confirm (yes)" "$log")" = 1 ]
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
