// Gazetteer sets: the gazetteer file both ways, add and the find forms,
// exports and imports as gazetteer file, CSV (read back by Python's csv),
// drawing and shapefile (judged by ogrinfo), and the rewrite on release.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "project/r_gaz.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

std::string gazText(const Tgaz& g) {
  TStrings l;
  g.savetoList(l);
  std::string s;
  for (const std::string& x : l) s += x + "\n";
  return s;
}

} // namespace

TEST(Gaz, FileFormBothWays) {
  Tgaz g;
  TStrings out;
  EXPECT_FALSE(g.savetoList(out));
  EXPECT_TRUE(out.empty());

  g.add("Walks", "Market Cross", 120.5, 80.25, 10000);
  g.addGazetteer("Empty");
  g.add("walks", "Bridge", 1, 2, 2500.4);
  EXPECT_EQ(g.count(), 2);
  EXPECT_TRUE(g.changed());
  EXPECT_EQ(gazText(g), "[gazetteers]\ngazetteers=2\n\n[gazetteer:Walks]\n"
                        "Market Cross=120.50,80.25,10000\nBridge=1.00,2.00,2500\n\n"
                        "[gazetteer:Empty]\n\n");

  struct Case {
    const char* id;
    std::string text;
    std::vector<std::string> names;
    std::string last;
  };
  const std::vector<Case> cases = {
      {"ini-1 own text, empty one dropped", gazText(g), {"Walks"}, "Walks"},
      {"ini-2 count missing", "[gazetteers]\n[gazetteer:A]\nx=1,2,3\n", {}, ""},
      {"ini-3 count 0", "[gazetteers]\ngazetteers=0\n[gazetteer:A]\nx=1,2,3\n", {}, ""},
      {"ini-4 case twins, count not a limit",
       "[gazetteers]\ngazetteers=1\nlast gazetteer=c\n[gazetteer:Ab]\nx=1,2,3\n"
       "[gazetteer:AB]\ny=1,2,3\n[gazetteer:C]\nz=1,2,3\n",
       {"Ab", "C"},
       "c"},
      {"ini-5 last names none",
       "[gazetteers]\ngazetteers=1\nlast gazetteer=zz\n[gazetteer:Q]\nq=1\n",
       {"Q"},
       "Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto ini = TZQini::fromText(c.text);
    ASSERT_TRUE(ini);
    Tgaz h;
    h.add("old", "p", 0, 0, 1);
    h.loadfromIni("gazetteers", *ini);
    h.setIni(nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < h.count(); ++i) names.push_back(h.getname(i));
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(h.lastGaz, c.last);
  }
}

TEST(Gaz, AddAndFind) {
  Tgaz g;
  g.add("default", "Market Cross", 120.5, 80.25, 10000);
  g.getgaz(0).push_back("View=1,2,10000,45,30");
  g.getgaz(0).push_back("Bare=7,8,x");
  g.addToDefault("market CROSS", 120.5, 80.25, 5000); // replaces, new spelling
  ASSERT_EQ(g.getgaz(0).size(), 3u);
  EXPECT_EQ(g.getgaz(0)[0], "market CROSS=120.50,80.25,5000");

  double x = -1, y = -1, s = -1, b = -1, f = -1;
  EXPECT_TRUE(g.find("DEFAULT", "bare", x, y, s, b, f));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(s, 10000);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(f, 30);
  EXPECT_TRUE(g.find("default", "View", x, y, s, b, f));
  EXPECT_EQ(b, 45);
  x = -1;
  EXPECT_FALSE(g.find("default", "nowhere", x, y, s));
  EXPECT_FALSE(g.find("nogroup", "View", x, y, s));
  EXPECT_EQ(x, -1);

  EXPECT_EQ(g.find("default", 120.5, 80.25, 5000), 0);
  EXPECT_EQ(g.find("default", 1, 2, 10000), -1); // bearing and fov never match
  EXPECT_EQ(g.find("other", 120.5, 80.25, 5000), -1);

  struct Pos {
    const char* id;
    double x, y, scale;
    bool found;
    const char* name;
  };
  const std::vector<Pos> pos = {
      {"pos-1", 120.5, 80.25, 0, true, "market CROSS"},
      {"pos-2", 120.504, 80.25, 0, false, ""},
      {"pos-3", 120.5, 80.25, 4999, false, ""},
      {"pos-4", 1, 2, 10000, true, "View"},
      {"pos-5", 1, 2, 0, true, "View"},
  };
  for (const Pos& p : pos) {
    SCOPED_TRACE(p.id);
    std::string group = "-", name = "-";
    EXPECT_EQ(g.find(p.x, p.y, p.scale, group, name), p.found);
    EXPECT_EQ(name, p.found ? p.name : "-");
    if (p.found) {
      EXPECT_EQ(group, "default");
    }
  }
  std::string group, name;
  EXPECT_FALSE(g.find(1, 2, 10000, 45, 0, group, name));
  EXPECT_TRUE(g.find(1, 2, 10000, 45, 30, group, name));
  EXPECT_EQ(name, "View");
}

TEST(Gaz, GazAndCsvRoundTrips) {
  const std::string dir = kvtest::freshDir("gaz-files");
  Tgaz g;
  g.add("Places", "Smith's \"Old\" Mill, North", 100.25, 200, 2500);
  g.getgaz(0).push_back("View=1,2,10000,45,30");
  EXPECT_FALSE(g.exportGaz(1, dir + "bad.gaz"));
  EXPECT_FALSE(g.exportGaz(0, dir + "bad.txt"));
  g.addGazetteer("Empty");
  EXPECT_FALSE(g.exportGaz(1, dir + "empty.gaz"));

  ASSERT_TRUE(g.exportGaz(0, dir + "Places.gaz"));
  g.importGaz(dir + "Places.gaz");
  ASSERT_EQ(g.count(), 3);
  EXPECT_EQ(g.getname(2), "Places (1)");
  EXPECT_EQ(g.getgaz(2), g.getgaz(0));

  ASSERT_TRUE(g.exportGaz(0, dir + "walks.csv"));
  g.importGaz(dir + "walks.csv");
  g.importGaz(dir + "walks.csv");
  ASSERT_EQ(g.count(), 5);
  EXPECT_EQ(g.getname(3), "walks");
  EXPECT_EQ(g.getname(4), "walks (1)");
  EXPECT_EQ(g.getgaz(3), g.getgaz(0));

  // A name with a comma and a quote reads back whole in Python's csv reader.
  KV_NEED_TOOL("python3");
  const kvtest::ToolResult r =
      kvtest::runTool({"python3", "-c",
                       "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                       "print(len(rows));print(rows[0]);print(rows[1][0]);print(len(rows[2]))",
                       dir + "walks.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "3\n['item', 'x', 'y', 'scale']\nSmith's \"Old\" Mill, North\n6\n");

  // A wrong header adds nothing; a file of one line adds nothing.
  ASSERT_TRUE(kvtest::writeFile(dir + "wrong.csv", "name,x,y,scale\nA,1,2,3\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "short.csv", "item,x,y,scale\n"));
  g.importGaz(dir + "wrong.csv");
  g.importGaz(dir + "short.csv");
  EXPECT_EQ(g.count(), 5);
}

TEST(Gaz, DrawingAndShapefile) {
  const std::string dir = kvtest::freshDir("gaz-vector");
  Tgaz g;
  g.add("Heritage", "Church", 1000.5, 2000.25, 5000);
  g.getgaz(0).push_back("Tower=3000,4000,2500,90,45");

  ASSERT_TRUE(g.exportGaz(0, dir + "sites.dra")) << g.err();
  g.importGaz(dir + "sites.dra");
  g.importGaz(dir + "sites.dra"); // the name is taken: nothing more
  ASSERT_EQ(g.count(), 2);
  EXPECT_EQ(g.getname(1), "sites");
  double x = 0, y = 0, s = 0, b = 0, f = 0;
  ASSERT_TRUE(g.find("sites", "Tower", x, y, s, b, f));
  EXPECT_EQ(x, 3000);
  EXPECT_EQ(y, 4000);
  EXPECT_EQ(s, 2500);
  EXPECT_EQ(b, 90);
  EXPECT_EQ(f, 45);
  ASSERT_TRUE(g.find("sites", "church", x, y, s));
  EXPECT_DOUBLE_EQ(x, 1000.5);
  EXPECT_DOUBLE_EQ(y, 2000.25);

  g.importGaz(dir + "missing.dra");
  ASSERT_EQ(g.count(), 3);
  EXPECT_TRUE(g.getgaz(2).empty());

  ASSERT_TRUE(g.exportGaz(0, dir + "sites.shp")) << g.err();
  g.importGaz(dir + "sites.shp");
  ASSERT_EQ(g.count(), 3); // "sites" is taken
  g.remove(1);
  g.importGaz(dir + "sites.shp", col_id);
  ASSERT_EQ(g.count(), 3);
  EXPECT_EQ(g.getname(2), "sites");
  EXPECT_EQ(g.getgaz(2).size(), 2u);
  // The number field keeps the scale of an entry with a bearing.
  ASSERT_TRUE(g.find("sites", "1", x, y, s));
  EXPECT_EQ(s, 2500);

  KV_NEED_TOOL("ogrinfo");
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-al", "-q", dir + "sites.shp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("scale (Real)"), std::string::npos) << r.out; // the column as named
  EXPECT_NE(r.out.find("= 5000"), std::string::npos) << r.out;

  // A shapefile that ogr2ogr made names its places by a column of its table.
  KV_NEED_TOOL("ogr2ogr");
  ASSERT_TRUE(kvtest::writeFile(dir + "towns.csv", "x,y,town\n451000,200500.5,Hightown\n"));
  const kvtest::ToolResult o = kvtest::runTool(
      {"ogr2ogr", "-f", "ESRI Shapefile", dir + "towns.shp", dir + "towns.csv", "-oo",
       "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y", "-oo", "KEEP_GEOM_COLUMNS=NO"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  g.importGaz(dir + "towns.shp", 0);
  ASSERT_TRUE(g.find("towns", "Hightown", x, y, s));
  EXPECT_EQ(x, 451000);
  EXPECT_EQ(y, 200500.5);
  EXPECT_EQ(s, 10000);
}

TEST(Gaz, ReleaseRewritesOriginalFile) {
  const std::string dir = kvtest::freshDir("gaz-release");
  {
    Tgaz g;
    g.originalFile = dir + "kept.gaz";
    g.add("a", "p", 1, 2, 3);
  }
  auto ini = std::make_unique<TZQini>(dir + "kept.gaz", true);
  Tgaz h;
  h.loadfromIni("gazetteers", *ini);
  h.setIni(nullptr);
  ASSERT_EQ(h.count(), 1);
  EXPECT_EQ(h.getgaz(0), TStrings{"p=1.00,2.00,3"});
  {
    Tgaz unchanged;
    unchanged.originalFile = dir + "never.gaz";
  }
  EXPECT_FALSE(osFiles().FileExists(dir + "never.gaz"));
}
