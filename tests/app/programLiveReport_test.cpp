// The live layer's report page in the assembled program, driven through the
// window: Live layer -> Properties -> Report summarises the drawn objects by
// the value of the "summarize by" box, and its export writes the summary as
// CSV that Python's csv module reads, or as the shown lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// The rows of a CSV file as Python's csv module reads them, cells joined by
// '|'; empty when it does not read.
std::vector<std::string> lrCsvRows(const std::string& file) {
  const kvtest::ToolResult r =
      kvtest::runTool({"python3", "-c",
                       "import csv,sys\n"
                       "with open(sys.argv[1], newline='') as f:\n"
                       "  for row in csv.reader(f, strict=True): print('|'.join(row))\n",
                       file});
  std::vector<std::string> rows;
  if (r.exitCode != 0) return rows;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

} // namespace

// A polygon and a line drawn with the palette. The report tab shows one line
// per object type; "Export to file" writes it as CSV (a header of the value,
// the polygon count and hectares, the line count and metres, and one row per
// type); "summarize by" set to "id" and exported as text gives one line per
// object and the layer's totals.
TEST(ProgramLiveReport, TheReportTabSummarisesAndExportsTheLiveLayer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("plr-report");
  const std::string steps = R"SH(
rest() { xdotool mousemove --window "$wid" $(($1-8)) $(($2-3)); settle
         xdotool mousemove --window "$wid" "$1" "$2"; }
step start
start
step a polygon
click 123 743
waitfor 'grep -q "settool polygon" "$log"'
click 600 300
click 800 500
click 1000 350
click 1000 350 3
confirmnew
step a line
drawline
step the Live layer section, then its properties
click 100 399
tabs() { [ "$(rootdark 300 98 360 14)" -gt 40 ]; }
waitfor 'tabs || { rest 230 74; click 230 74; end=$((SECONDS+10)); until tabs || [ $SECONDS -ge $end ]; do sleep 0.2; done; tabs; }'
step the report tab shows the summary
click 600 104
waitfor '[ "$(darkin 290 165 400 40)" -gt 60 ]'
shot "$D/report.png"
step export as CSV
click 528 150
name '^Select or name new "txt,csv" file$' bytype.csv
waitfor '[ -s "$D/work/bytype.csv" ]'
step summarize by id
n=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
click 700 127
waitfor "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -gt $n ]"
shot "$D/list.png"
)SH" + std::string(R"SH(
# The third entry of the list below the box.
click 500 $((127 + 3 * 18))
waitfor "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -le $n ]"
waitfor '[ "$(darkin 290 205 400 40)" -gt 60 ]'
shot "$D/byid.png"
step export as text
click 528 150
name '^Select or name new "txt,csv" file$' byid.txt
waitfor '[ -s "$D/work/byid.txt" ]'
quit
)SH");
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::vector<std::string> rows = lrCsvRows(dir + "work/bytype.csv");
  ASSERT_EQ(rows.size(), 3u) << kvtest::readFile(dir + "work/bytype.csv");
  EXPECT_EQ(rows[0], "value|polygon count|polygon hectares|line count|line length metres");
  EXPECT_EQ(rows[1].rfind("polygon|1|", 0), 0u) << rows[1];
  EXPECT_EQ(rows[1].substr(rows[1].size() - 7), "|0|0.00") << rows[1];
  EXPECT_EQ(rows[2].rfind("line|0|0.00|1|", 0), 0u) << rows[2];
  // The drawn shapes at 1:10,000 on the 96 dpi screen (a pixel is 2.6458 m):
  // the triangle of 35,000 square pixels and the line of 532.84 pixels.
  const auto cell = [](const std::string& row, int k) {
    std::istringstream in(row);
    std::string c;
    for (int i = 0; i <= k; ++i) std::getline(in, c, '|');
    return std::atof(c.c_str());
  };
  const double ha = cell(rows[1], 2), m = cell(rows[2], 4);
  EXPECT_NEAR(ha, 35000 * 2.6458 * 2.6458 / 10000, 0.3) << rows[1];
  EXPECT_NEAR(m, 532.84 * 2.6458, 10) << rows[2];
  const std::string text = kvtest::readFile(dir + "work/byid.txt");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0].rfind("id = ", 0), 0u) << text;
  EXPECT_NE(lines[0].find("1 polygon"), std::string::npos) << text;
  EXPECT_NE(lines[1].find("1 line"), std::string::npos) << text;
  EXPECT_EQ(lines[2].rfind("total number of polygons =  1", 0), 0u) << text;
  EXPECT_EQ(lines[3].rfind("total number of lines =  1", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n"), std::string::npos) << "CR LF line ends";
}
