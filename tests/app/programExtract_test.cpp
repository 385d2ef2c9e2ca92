// The Vector section's extracts in the program that scripts/run starts,
// driven by a user's input: "extract" with a criterion typed on the
// criteria page, refreshed and saved (the objects of style number 2), and
// "extract and separate all objects by value" on a text column whose values
// would leave the folder, clash or differ only in case, judged against
// ogrinfo's counts on the shapefile the drawing came from.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_shp.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

const char* const kExtractHelpersPE = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# Row Y1 of the Vector section's menu: rest on it until its menu shows the
# entry at Y2, then click that entry; tried again while the menu has not
# opened.
entry() {
  hovermenu 245 "$1" 290 $(($2-6)) 120 12
  click 340 "$2"
}
# The close cross of the pop-out opened from row Y ends the command.
closepop() {
  local n; n=$(grep -c "vector command closed" "$log" || true)
  click 588 "$1"
  waitfor "[ \$(grep -c 'vector command closed' \"\$log\") -gt $n ]"
}
)SH";

} // namespace

TEST(XvfbProgramExtract, CriteriaExtractAndSplitByValueFromTheVectorSection) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programextract");
  std::filesystem::create_directories(dir + "work");
  // Ten squares from a shapefile that ogr2ogr makes, with names that would
  // leave the folder or clash, then style numbers 0, 1, 2, 0, ...
  const char* const names[] = {"../../escape", "a/b",  "C:x", "",     "Wood",
                               "wood",         "Wood", "a/b", "wood", "Wood"};
  std::string csv = "NAME,WKT\n";
  for (int i = 0; i < 10; ++i) {
    const int x = 1000 + 200 * i;
    char b[200];
    std::snprintf(b, sizeof b, "\"%s\",\"POLYGON ((%d 1000,%d 1190,%d 1190,%d 1000,%d 1000))\"\n",
                  names[i], x, x, x + 190, x + 190, x);
    csv += b;
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "parcels.csv", csv));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "parcels.shp",
                             dir + "parcels.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                             "KEEP_GEOM_COLUMNS=NO", "-nlt", "POLYGON"})
                .exitCode,
            0);
  TgobArray g;
  ASSERT_TRUE(GetVectors(g, dir + "parcels.shp"));
  ASSERT_EQ(g.count(), 10);
  for (int32_t i = 0; i < g.count(); ++i) g.getItem(i)->styleNumber = i % 3;
  ASSERT_TRUE(writeDrawingFile(g, dir + "work/parcels.dra"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, std::string(kExtractHelpersPE) + R"SH(
step start
start
waitfor menuup
step the Utilities tab, Vector
click 458 13
waitfor 'grep -q "Utilities sections: Vector|" "$log"'
click 100 61
waitfor sidestill
shot "$D/vector.png"
step extract
entry 113 113
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor 'grep -q "extract 301 of 10 objects" "$log"'
shot "$D/extract-opened.png"
step a criterion
click 329 166
# The new row's value box, below its column and operator boxes.
waitfor '[ "$(darkin 300 250 60 14)" -gt 10 ]'
click 420 258
typetext 2
# "Refresh" again until the typed value has reached the row.
waitfor 'click 567 166; grep -q "criteria page: 3 of 10 objects selected" "$log"'
shot "$D/refreshed.png"
click 560 137
name '^Select or name new' x301
waitfor '[ -s "$D/work/x301.dra" ] && grep -q "extract saved 3 objects" "$log"'
closepop 113
step split by value
entry 113 131
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor 'grep -q "extract 302 of 10 objects" "$log"'
shot "$D/split-opened.png"
click 317 233
waitfor 'grep -q "split values: 6" "$log"'
shot "$D/split-values.png"
# The save button now offers the recent drawing file under "Browse".
click 560 137
waitfor '[ "$(darkin 560 150 60 12)" -gt 5 ]'
click 580 157
name '^Select or name new' split
waitfor 'grep -q "split 10 objects into 6 files" "$log"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;

  // 301: the objects of style number 2, as they were.
  TgobArray x301;
  ASSERT_TRUE(readDrawingFile(x301, dir + "work/x301.dra"));
  ASSERT_EQ(x301.count(), 3);
  for (int32_t i = 0; i < x301.count(); ++i) EXPECT_EQ(x301.getItem(i)->styleNumber, 2);
  EXPECT_EQ(x301.getItem(0)->getcol(0), "C:x");

  // 302: one file per exact value, every one in the folder, the objects of
  // each as many as ogrinfo counts for its value.
  const kvtest::ToolResult peer = kvtest::runTool(
      {"ogrinfo", "-q", "-dialect", "sqlite", "-sql",
       "SELECT hex(NAME) AS h, COUNT(*) AS n FROM parcels GROUP BY NAME", dir + "parcels.shp"});
  std::map<std::string, int> want, got;
  {
    std::istringstream in(peer.out);
    std::string line, value;
    while (std::getline(in, line)) {
      const size_t eq = line.find("= ");
      if (line.find("h (String) =") != std::string::npos) {
        value.clear();
        const std::string h = eq == std::string::npos ? "" : line.substr(eq + 2);
        for (size_t i = 0; i + 1 < h.size(); i += 2)
          value += char(std::stoi(h.substr(i, 2), nullptr, 16));
        if (value.empty()) value = "blank";
      }
      if (line.find("n (Integer) =") != std::string::npos)
        want[value] = std::stoi(line.substr(eq + 2));
    }
  }
  ASSERT_EQ(want.size(), 6u) << peer.out;
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "work")) {
    const std::string f = e.path().filename().string();
    if (f.rfind("split-", 0) != 0 || e.path().extension() != ".dra") continue;
    ++files;
    TgobArray part;
    ASSERT_TRUE(readDrawingFile(part, e.path().string())) << f;
    for (int32_t i = 0; i < part.count(); ++i) {
      const std::string v = part.getItem(i)->getcol(0);
      ++got[v.empty() ? "blank" : v];
    }
  }
  EXPECT_EQ(files, 6);
  EXPECT_EQ(got, want);
  for (const char* f : {"split-Wood.dra", "split-wood.dra", "split-a_b.dra", "split-C_x.dra",
                        "split-_._.._escape.dra", "split-blank.dra"})
    EXPECT_TRUE(std::filesystem::exists(dir + "work/" + f)) << f;
  EXPECT_FALSE(std::filesystem::exists(dir + "escape.dra"));
}
