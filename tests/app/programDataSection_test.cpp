// The Resources tab's data section in the assembled program: "Choose
// database" opens a dBase file, made by GDAL, through the program's own
// picker, and the section's page shows the table's rows. Nothing is set by
// the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

TEST(XvfbDataSection, ChooseDatabaseOpensADbaseFile) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programdatasection");
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", "id,name\n1,Hill\n2,Dale\n3,Moss\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "work/farms.dbf",
                             dir + "t.csv", "-oo", "AUTODETECT_TYPE=YES"})
                .exitCode,
            0);
  // The table's names stand in the second column, one row every 21 pixels.
  const std::string steps = R"SH(
header() { [ "$(pixel_at 200 "$1")" = "80 20 62" ]; }
step start
start
waitfor menuup
step the Resources tab, its data section
click 405 13
waitfor 'header 117'
click 100 125
waitfor '[ "$(pixel_at 65 147)" != "$(pixel_at 65 600)" ]'
step choose database
click 65 147
# The picker is a window of its own: its first file row, then OK.
waitfor '[ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -gt 1 ]'
rclick() { xdotool mousemove "$1" "$2" mousedown 1 mouseup 1; }
pk=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -vx "$wid" | head -1)
rclick 661 376
waitfor "okup $pk"
rclick 1025 653
waitfor '[ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -eq 1 ]'
step the rows of the table, each name in its row, the new row empty
waitfor '[ "$(darkin 414 74 60 14)" -gt 5 ]'
steadygrab "$D/table.png" 60x84+414+74
for y in 74 95 116 137; do echo "$(darkin 414 $y 60 14)" >> "$D/ink.txt"; done
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  std::vector<long> ink;
  std::istringstream lines(kvtest::readFile(dir + "ink.txt"));
  for (long n = 0; lines >> n;) ink.push_back(n);
  ASSERT_EQ(ink.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_GT(ink[i], 5) << "row " << i;
  EXPECT_EQ(ink[3], 0) << "the new row";
}
