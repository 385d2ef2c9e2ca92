// Attribute exchange of the Databases section on a small drawing, judged by
// GDAL (ogrinfo, its SQLite dialect for areas and containment) and by the
// tables Python's csv module writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "formats/r_csv.h"
#include "storage/r_dbase.h"
#include "storage/r_dataBase.h"
#include "tests/common/kvtest.h"
#include "utilities/tabs/r_dataExchange.h"
#include "utilities/tabs/r_dataPanel.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Three polygons: an L-shape (whose box centre lies outside it), a square
// and a triangle, each with an id, a caption and a "name" attribute.
struct TexchangeFixture {
  const char* id;
  const char* caption;
  const char* name;
  const char* wkt;
  Txyvalues ring;
};

const TexchangeFixture kShapes[] = {
    {"10",
     "Ell",
     "old1",
     "POLYGON((0 0,300 0,300 100,100 100,100 300,0 300,0 0))",
     {{0, 0}, {300, 0}, {300, 100}, {100, 100}, {100, 300}, {0, 300}, {0, 0}}},
    {"20",
     "Square",
     "old2",
     "POLYGON((500 0,600 0,600 100,500 100,500 0))",
     {{500, 0}, {600, 0}, {600, 100}, {500, 100}, {500, 0}}},
    {"30",
     "Tri",
     "old3",
     "POLYGON((0 500,400 500,0 800,0 500))",
     {{0, 500}, {400, 500}, {0, 800}, {0, 500}}},
};

void exchangeDrawing(TgobArray& g) {
  g.addColumn("name", "", ftString);
  for (const TexchangeFixture& s : kShapes) {
    const int32_t i = g.add(o_polyGon, s.ring);
    Tgob* ob = g.getItem(i);
    ob->setcol(col_id, s.id);
    ob->setcol(col_caption, s.caption);
    ob->setcol(0, s.name);
  }
}

std::string exchangeOgr(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"ogrinfo", "-q"};
  all.insert(all.end(), args.begin(), args.end());
  const auto r = kvtest::runTool(all);
  return r.exitCode == 0 ? r.out : "error: " + r.err;
}

class DataExchange : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    registerDbaseExport();
    registerCsvTables();
    dir = kvtest::freshDir("dataexchange");
  }
  std::string dir;
};

// Export to dBase with every built-in field: GDAL lists the objects and the
// fields; each area equals GDAL's area of the same ring and each seed point
// lies inside its polygon. A drawing export offers no built-in field.
TEST_F(DataExchange, ExportedAttributesAgreeWithGdal) {
  KV_NEED_TOOL("ogrinfo");
  TgobArray g;
  exchangeDrawing(g);
  std::string why;
  const TiList codes = {col_id, col_caption, col_stylenum, col_area, col_seedx, 0};
  ASSERT_TRUE(dataExportAttributes(g, codes, dir + "att.dbf", why)) << why;
  const std::string all = exchangeOgr({"-al", dir + "att.dbf"});
  EXPECT_NE(all.find("OGRFeature(att):2\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("OGRFeature(att):3\n"), std::string::npos) << all;
  for (const char* f : {"  ID (", "  CAPTION (", "  STYLENUM (", "  AREA_M2 (", "  SEEDX_M (",
                        "  SEEDY_M (", "  NAME ("})
    EXPECT_NE(all.find(f), std::string::npos) << f << all;
  // A CSV joining each ring's text to the exported values, for GDAL's SQLite dialect.
  std::string csv = "wkt,area,sx,sy\n";
  for (size_t i = 0; i < 3; ++i) {
    const auto row = exchangeOgr({"-dialect", "sqlite", "-sql",
                                  "SELECT AREA_M2, SEEDX_M, SEEDY_M FROM att WHERE ID = '" +
                                      std::string(kShapes[i].id) + "'",
                                  dir + "att.dbf"});
    auto value = [&](const std::string& key) {
      const size_t at = row.find(key + " (");
      if (at == std::string::npos) return std::string("nan");
      const size_t eq = row.find("= ", at);
      return row.substr(eq + 2, row.find('\n', eq) - eq - 2);
    };
    csv += "\"" + std::string(kShapes[i].wkt) + "\"," + value("AREA_M2") + "," + value("SEEDX_M") +
           "," + value("SEEDY_M") + "\n";
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", csv));
  const std::string sql = exchangeOgr(
      {"-dialect", "sqlite", "-sql",
       "SELECT SUM(ABS(ST_Area(GeomFromText(wkt)) - CAST(area AS REAL)) <= "
       "1e-6 * ST_Area(GeomFromText(wkt))) AS areas, SUM(ST_Contains(GeomFromText(wkt), "
       "MakePoint(CAST(sx AS REAL), CAST(sy AS REAL)))) AS inside FROM t",
       dir + "t.csv"});
  EXPECT_NE(sql.find("areas (Integer) = 3"), std::string::npos) << sql << csv;
  EXPECT_NE(sql.find("inside (Integer) = 3"), std::string::npos) << sql << csv;

  // The options panel offers no built-in field for a drawing target.
  TdataExportOptions opts(nullptr);
  opts.g = &g;
  opts.format = file_dra;
  opts.setOption(3);
  ASSERT_EQ(opts.fieldBox->Count(), 1);
  EXPECT_EQ(opts.fieldBox->getID(0), 0);
  opts.format = file_dbf;
  opts.setOption(3);
  EXPECT_EQ(opts.fieldBox->Count(), 8);
}

// A table whose texts need UTF-8 is written with its ".cpg" beside it under
// the target's own name, and one written over it in code page 850 drops it:
// GDAL reads the texts back as they were each time, and the folder holds
// the table (and its code page file) alone, no temporary files.
TEST_F(DataExchange, AnExportKeepsItsOwnCodePageFileAndLeavesNoTemporaries) {
  KV_NEED_TOOL("ogrinfo");
  auto names = [this] {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  TgobArray g;
  exchangeDrawing(g);
  g.getItem(0)->setcol(0, "Ωmega Łódź"); // Greek and Polish letters
  std::string why;
  ASSERT_TRUE(dataExportAttributes(g, {col_id, 0}, dir + "att.dbf", why)) << why;
  EXPECT_EQ(names(), (std::vector<std::string>{"att.cpg", "att.dbf"}));
  std::string all = exchangeOgr({"-al", dir + "att.dbf"});
  EXPECT_NE(all.find("NAME (String) = Ωmega Łódź"), std::string::npos) << all;

  // Written again as a table of code page 850 (the whole-table export of a
  // drawing), with no ".cpg" of its own.
  g.getItem(0)->setcol(0, "Café");
  ASSERT_TRUE(dataWriteReplacing(
      dir + "att.dbf",
      [&g](const std::string& tmp, std::string& w) {
        if (g.SaveAttributes(tmp, true, false)) return true;
        w = g.err();
        return false;
      },
      why))
      << why;
  EXPECT_EQ(names(), (std::vector<std::string>{"att.dbf"}));
  all = exchangeOgr({"-al", dir + "att.dbf"});
  EXPECT_NE(all.find("NAME (String) = Café"), std::string::npos) << all;
}

// Import by "id" from CSV and dBase: values read back, the new column takes
// the table's type, a name differing only in case counts as existing; in
// serial order with fewer rows than objects the later objects keep theirs.
TEST_F(DataExchange, ImportedColumnsByLinkAndInSerialOrder) {
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("ogr2ogr");
  const auto made = kvtest::runTool({"python3", "-c",
                                     "import csv,sys\n"
                                     "w=csv.writer(open(sys.argv[1],'w',newline=''))\n"
                                     "w.writerow(['id','NAME','owner','count'])\n"
                                     "w.writerow(['30','tri, new','Smith \"the elder\"','7'])\n"
                                     "w.writerow(['10','ell new','Jones','12'])\n",
                                     dir + "t.csv"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "t.dbf", dir + "t.csv", "-oo",
                             "AUTODETECT_TYPE=YES"})
                .exitCode,
            0);
  for (const char* file : {"t.csv", "t.dbf"}) {
    SCOPED_TRACE(file);
    TgobArray g;
    exchangeDrawing(g);
    Tdata table;
    table.setname(dir + file);
    ASSERT_EQ(table.getRecords(), 2);
    const TiList cols = {1, 2, 3};
    const TiList existing = dataExistingColumns(g, table, cols);
    ASSERT_EQ(existing.size(), 1u);
    EXPECT_EQ(existing[0], 1); // "NAME" against "name"
    EXPECT_EQ(dataImportColumns(g, table, col_id, 0, cols), 2);
    ASSERT_EQ(g.columns().count(), 3);
    EXPECT_EQ(g.getItem(0)->getcol(0), "ell new");
    EXPECT_EQ(g.getItem(1)->getcol(0), "old2"); // no row: kept
    EXPECT_NE(g.getItem(2)->getcol(0).find("tri, new"), std::string::npos);
    EXPECT_EQ(g.getItem(0)->getcol(1), "Jones");
    EXPECT_NE(g.getItem(2)->getcol(1).find("the elder"), std::string::npos);
    if (std::string(file) == "t.dbf") {
      EXPECT_EQ(g.columns().getitem(2)->fttype, table.getcolumns().getitem(3)->fttype);
    }
    // Serial order: rows 0 and 1 go to objects 0 and 1; object 2 keeps its values.
    TgobArray s;
    exchangeDrawing(s);
    EXPECT_EQ(dataImportColumns(s, table, col_none, -1, TiList{1}), 2);
    EXPECT_EQ(s.getItem(0)->getcol(0).find("tri"), 0u);
    EXPECT_EQ(s.getItem(1)->getcol(0), "ell new");
    EXPECT_EQ(s.getItem(2)->getcol(0), "old3");
  }
}

// "Update external data field": an object's area written into a dBase field
// by id, read back by GDAL; a drawing's user fields removed through a
// temporary file keep objects and captions.
TEST_F(DataExchange, UpdatedFieldAndRemovedAttributes) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  ASSERT_TRUE(kvtest::writeFile(dir + "u.csv", "id,area\n20,0\n10,0\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "u.dbf", dir + "u.csv", "-oo",
                             "AUTODETECT_TYPE=YES"})
                .exitCode,
            0);
  TgobArray g;
  exchangeDrawing(g);
  {
    Tdata table;
    table.setname(dir + "u.dbf");
    EXPECT_EQ(dataUpdateField(g, table, col_id, 0, col_area, 1), 2);
    ASSERT_TRUE(table.updateOriginal()) << table.err();
  }
  const std::string back = exchangeOgr({"-al", dir + "u.dbf"});
  EXPECT_NE(back.find("area (Integer) = 10000"), std::string::npos) << back;
  EXPECT_NE(back.find("area (Integer) = 50000"), std::string::npos) << back;

  ASSERT_TRUE(SaveDraFile(g, dir + "d.dra"));
  EXPECT_EQ(dataUserFieldCount(dir + "d.dra"), 1);
  std::string why;
  ASSERT_TRUE(dataRemoveUserAttributes(dir + "d.dra", why)) << why;
  TgobArray r;
  ASSERT_TRUE(ReadDra(r, dir + "d.dra"));
  EXPECT_EQ(r.columns().count(), 0);
  ASSERT_EQ(r.count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.getItem(i)->caption(), kShapes[i].caption);
    // The writer may turn a ring round: the same points, in either direction.
    ASSERT_EQ(r.getItem(i)->xy.size(), 1u);
    Txyvalues got = r.getItem(i)->xy[0], want = kShapes[i].ring;
    const auto less = [](const xyrec& a, const xyrec& b) {
      return a.x < b.x || (a.x == b.x && a.y < b.y);
    };
    std::sort(got.begin(), got.end(), less);
    std::sort(want.begin(), want.end(), less);
    EXPECT_EQ(got, want);
  }
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
  EXPECT_FALSE(dataRemoveUserAttributes(dir + "missing.dra", why));
}

} // namespace
