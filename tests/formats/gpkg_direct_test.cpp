// A GeoPackage table drawn straight from its file by view box: the features
// of each box equal those ogrinfo's spatial filter finds, repeated boxes,
// tables outside the catalogue, texts, multipolygons and columns.
#include <regex>
#include <set>

#include "tests/formats/gpkg_fixture.h"

namespace kvgpkg {
namespace {

std::string sql3(const std::string& file, const std::string& cmd) {
  return kvtest::runTool({"sqlite3", file, cmd}).out;
}

// Adds a layer made from CSV rows of WKT to a GeoPackage with ogr2ogr.
void ogrLayer(const std::string& dir, const std::string& gpkg, const std::string& layer,
              const std::string& type, const std::string& rows) {
  const std::string in = dir + layer + ".csv";
  kvtest::writeFile(in, "name,kind,wkt\n" + rows);
  std::vector<std::string> args = ogrCsvArgs(gpkg, in);
  args.insert(args.end(), {"-nln", layer, "-nlt", type});
  if (kvtest::readFile(gpkg, nullptr).size() > 0) args.push_back("-update");
  const auto r = kvtest::runTool(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// The fids ogrinfo finds in a table through its spatial filter.
std::set<std::string> ogrFids(const std::string& gpkg, const std::string& layer, double x1,
                              double y1, double x2, double y2) {
  const std::string out =
      kvtest::runTool({"ogrinfo", "-q", "-spat", std::to_string(x1), std::to_string(y1),
                       std::to_string(x2), std::to_string(y2), gpkg, layer})
          .out;
  std::set<std::string> r;
  const std::regex re("OGRFeature\\(.+\\):(\\d+)"); // any layer name
  for (std::sregex_iterator it(out.begin(), out.end(), re), end; it != end; ++it)
    r.insert((*it)[1]);
  return r;
}

TEST_F(GpkgTest, EachBoxHoldsTheFeaturesOfTheSpatialFilter) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string f = path("grid.gpkg");
  std::string pts, lines, polys;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const int x = 1000 + 100 * i, y = 5000 + 100 * j;
      const std::string n = std::to_string(i * 8 + j);
      pts += "p" + n + ",k,\"POINT (" + std::to_string(x) + " " + std::to_string(y) + ")\"\n";
      // diagonal lines and triangles: their envelopes meet many boxes their shapes miss
      lines += "l" + n + ",k,\"LINESTRING (" + std::to_string(x) + " " + std::to_string(y) + "," +
               std::to_string(x + 90) + " " + std::to_string(y + 90) + ")\"\n";
      polys += "a" + n + ",k,\"POLYGON ((" + std::to_string(x) + " " + std::to_string(y) + "," +
               std::to_string(x + 90) + " " + std::to_string(y) + "," + std::to_string(x) + " " +
               std::to_string(y + 90) + "," + std::to_string(x) + " " + std::to_string(y) +
               "))\"\n";
    }
  ogrLayer(dir, f, "pts", "POINT", pts);
  ogrLayer(dir, f, "lines", "LINESTRING", lines);
  ogrLayer(dir, f, "polys", "POLYGON", polys);
  struct {
    const char* id;
    double x1, y1, x2, y2;
  } const boxes[] = {{"box-1 inside", 1250, 5250, 1420, 5420},
                     {"box-2 upper corners of shapes", 1170, 5170, 1195, 5195},
                     {"box-3 touching a point", 1300, 5300, 1350, 5350},
                     {"box-4 inside a triangle", 1510, 5510, 1520, 5520},
                     {"box-5 everything", 0, 0, 9000, 9000},
                     {"box-6 nothing", 0, 0, 10, 10},
                     {"box-7 below the diagonals", 1560, 5505, 1580, 5515}};
  for (const char* layer : {"pts", "lines", "polys"}) {
    TGpkgLayerDirect d(f, layer);
    ASSERT_GT(d.obtype, 0) << d.err();
    EXPECT_EQ(d.count(), 64u);
    TgobArray g;
    for (const auto& b : boxes) {
      SCOPED_TRACE(std::string(layer) + " " + b.id);
      const bool any = d.read(g, b.x1, b.y1, b.x2, b.y2);
      std::set<std::string> ours;
      for (int32_t i = 0; i < g.count(); ++i) ours.insert(g.getItem(i)->fid);
      EXPECT_EQ(ours, ogrFids(f, layer, b.x1, b.y1, b.x2, b.y2));
      EXPECT_EQ(any, !ours.empty());
    }
  }
  // a repeated box leaves the drawing as it is
  TGpkgLayerDirect d(f, "polys");
  TgobArray g;
  ASSERT_TRUE(d.read(g, 1250, 5250, 1420, 5420));
  Tgob* first = g.getItem(0);
  const int32_t n = g.count();
  ASSERT_TRUE(d.read(g, 1250, 5250, 1420, 5420));
  EXPECT_EQ(g.getItem(0), first);
  EXPECT_EQ(g.count(), n);
  EXPECT_EQ(g.getColumns().getcount(), 2);
  // a table missing from gpkg_contents takes its box from its rows
  KV_NEED_TOOL("sqlite3");
  sql3(f, "DELETE FROM gpkg_contents WHERE table_name = 'pts'");
  TGpkgLayerDirect p(f, "pts");
  EXPECT_EQ(p.minx, 1000);
  EXPECT_EQ(p.maxy, 5700);
  ASSERT_TRUE(p.read(g, 1250, 5250, 1420, 5420));
  EXPECT_EQ(g.count(), 4);
  // rows with a missing or broken geometry are left out
  {
    // the index triggers call functions only GDAL has: drop them first
    TliteDB db;
    db.suppressErrorMessages = true;
    db.setfile(f);
    TStrings triggers;
    db.getColumnValues("sqlite_master", "name", "type = 'trigger'", triggers);
    for (const std::string& t : triggers)
      ASSERT_TRUE(db.ExecSQL("DROP TRIGGER " + TsqlBase::qn(t)));
    ASSERT_TRUE(db.ExecSQL("UPDATE pts SET geom = NULL WHERE fid = 28"));
    ASSERT_TRUE(db.ExecSQL("UPDATE pts SET geom = X'47500003FF' WHERE fid = 29"));
  }
  TGpkgLayerDirect q2(f, "pts");
  ASSERT_TRUE(q2.read(g, 1250, 5250, 1420, 5420));
  EXPECT_EQ(g.count(), 2);
}

TEST_F(GpkgTest, DirectTextsMultipolygonsAndColumns) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string f = path("kinds.gpkg");
  ogrLayer(dir, f, "Road_Text", "POINT", "High St,road,\"POINT (10 10)\"\n");
  ogrLayer(dir, f, "Road_Text_Multi", "MULTIPOINT", "x,y,\"MULTIPOINT ((10 10),(11 11))\"\n");
  ogrLayer(dir, f, "woods", "MULTIPOLYGON",
           "Big Wood,wood,\"MULTIPOLYGON (((0 0,5 0,5 5,0 0)),((10 0,15 0,15 5,10 0)),((20 0,25 "
           "0,25 5,20 0)))\"\n");
  TGpkgLayerDirect t(f, "Road_Text");
  EXPECT_EQ(t.obtype, o_text);
  EXPECT_EQ(t.rawObType, o_point);
  EXPECT_EQ(t.epsgCode, 27700);
  TGpkgLayerDirect m(f, "Road_Text_Multi");
  EXPECT_EQ(m.obtype, o_point);
  EXPECT_EQ(m.rawObType, o_multipoint);
  TGpkgLayerDirect w(f, "woods");
  ASSERT_EQ(w.columns().getcount(), 2);
  EXPECT_EQ(w.columns().getName(0), "name");
  EXPECT_EQ(w.columns().getName(1), "kind");
  TgobArray g;
  ASSERT_TRUE(w.read(g, -100, -100, 100, 100));
  ASSERT_EQ(g.count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    Tgob* ob = g.getItem(i);
    EXPECT_EQ(ob->fobtype, o_polyGon);
    EXPECT_EQ(ob->fid, "1");
    EXPECT_EQ(ob->getcol(0), "Big Wood");
    EXPECT_EQ(ob->getcol(1), "wood");
    EXPECT_EQ(ob->x1, 10.0 * i);
  }
  // play hands out each member through the one work object
  std::vector<double> lefts;
  w.onPlay = [&](TGpkgLayerDirect* sender) {
    Tgob* ob = sender->gob();
    EXPECT_EQ(ob->fid, "1");
    EXPECT_EQ(ob->getcol(1), "wood");
    EXPECT_EQ(ob->xy.size(), 1u);
    lefts.push_back(ob->x1);
  };
  w.play(-100, -100, 100, 100);
  EXPECT_EQ(lefts, (std::vector<double>{0, 10, 20}));
  TgobArray tg;
  ASSERT_TRUE(t.read(tg, 0, 0, 20, 20));
  EXPECT_EQ(tg.getItem(0)->fobtype, o_text);
  EXPECT_EQ(tg.getItem(0)->getcol(0), "High St");
  // a table that is not there gives nothing
  TGpkgLayerDirect none(f, "no\"such`table");
  EXPECT_EQ(none.obtype, 0);
  EXPECT_FALSE(none.read(g, 0, 0, 100, 100));
  EXPECT_EQ(g.count(), 0);
}

} // namespace
} // namespace kvgpkg

namespace kvgpkg {
namespace {

// GDAL-made layers whose names read as a schema and a table are direct
// layers of their own: each gives its features, as ogrinfo reads them.
TEST_F(GpkgTest, DirectLayersNamedLikeASchemaAndATable) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string f = path("names.gpkg");
  const char* const names[] = {"victim", "newdb.'victim'", "main.victim", "newdb.victim"};
  int k = 0;
  for (const char* n : names) {
    const std::string x = std::to_string(100 * ++k);
    ogrLayer(dir, f, n, "POINT", std::string(n) + ",k,\"POINT (" + x + " 50)\"\n");
  }
  k = 0;
  for (const char* n : names) {
    SCOPED_TRACE(n);
    const double x = 100.0 * ++k;
    TGpkgLayerDirect d(f, n);
    EXPECT_EQ(d.obtype, o_point) << d.err();
    TgobArray g;
    ASSERT_TRUE(d.read(g, 0, 0, 1000, 100)) << d.err();
    ASSERT_EQ(g.count(), 1);
    EXPECT_EQ(g.getItem(0)->getcol(0), n);
    EXPECT_EQ(g.getItem(0)->x1, x);
    EXPECT_EQ(ogrFids(f, n, 0, 0, 1000, 100), (std::set<std::string>{"1"}));
  }
}

TEST_F(GpkgTest, DirectLayerOfAMissingFileMakesNoFile) {
  TGpkgLayerDirect d(path("missing.gpkg"), "t");
  EXPECT_EQ(d.obtype, 0);
  EXPECT_FALSE(d.err().empty());
  TgobArray g;
  EXPECT_FALSE(d.read(g, 0, 0, 1, 1));
  EXPECT_FALSE(kvtest::readFile(path("missing.gpkg")).size() > 0 ||
               kvtest::runTool({"ls", dir}).out.find("missing") != std::string::npos);
}

} // namespace
} // namespace kvgpkg
