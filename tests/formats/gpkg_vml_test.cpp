// The VectorMap Local reader on a small file with the product's tables and
// R*Tree tables, built here.
#include "tests/formats/gpkg_fixture.h"

namespace kvgpkg {
namespace {

class VmlTest : public GpkgTest {
protected:
  void SetUp() override {
    GpkgTest::SetUp();
    file = path("vml.gpkg");
    TliteDB db;
    db.suppressErrorMessages = true;
    db.setfile(file);
    ASSERT_TRUE(db.valid());
    const char* ddl[] = {
        "CREATE TABLE gpkg_contents (table_name TEXT, min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, "
        "max_y DOUBLE)",
        "CREATE TABLE gpkg_ogr_contents (table_name TEXT, feature_count INTEGER)",
        "CREATE TABLE VectorMapPoint (fid INTEGER PRIMARY KEY, geom BLOB, featureCode INTEGER, "
        "featureDescription TEXT, orientation INTEGER)",
        "CREATE TABLE Line (fid INTEGER PRIMARY KEY, geom BLOB, featureCode INTEGER, "
        "featureDescription TEXT)",
        "CREATE TABLE Area (fid INTEGER PRIMARY KEY, geom BLOB, featureCode INTEGER, "
        "featureDescription TEXT)",
        "CREATE TABLE Text (fid INTEGER PRIMARY KEY, geom BLOB, featureCode INTEGER, "
        "featureDescription TEXT, anchorPosition INTEGER, font INTEGER, height REAL, orientation "
        "INTEGER, textString TEXT)",
        "CREATE TABLE RoadCLine (fid INTEGER PRIMARY KEY, geom BLOB, featureCode INTEGER, "
        "featureDescription TEXT, roadName TEXT, roadNumber TEXT)",
        "CREATE TABLE RailCLine (fid INTEGER PRIMARY KEY, geom BLOB, featureCode INTEGER, "
        "featureDescription TEXT)"};
    for (const char* s : ddl) ASSERT_TRUE(db.ExecSQL(s)) << db.lastError;
    for (const char* t : {"VectorMapPoint", "Line", "Area", "Text", "RoadCLine", "RailCLine"})
      ASSERT_TRUE(db.ExecSQL(std::string("CREATE VIRTUAL TABLE rtree_") + t +
                             "_geom USING rtree(id, minx, maxx, miny, maxy)"))
          << db.lastError;
    ASSERT_TRUE(db.ExecSQL("INSERT INTO gpkg_contents VALUES ('Area', 0, 0, 30, 30), ('Text', "
                           "6, 6, 25, 25), ('VectorMapPoint', 5, 5, 30, 30)"));
    ASSERT_TRUE(db.ExecSQL("INSERT INTO gpkg_ogr_contents VALUES ('Area', 2), ('Line', 1), "
                           "('Text', 2), ('VectorMapPoint', 2)"));
    TgobArray g;
    auto feature = [&](const char* table, int fid, int32_t type, TpolyXyValues parts,
                       const std::string& extraSql, TsqlParams extra) {
      Tgob* ob = g.getItem(g.add(type, parts));
      TmemStream mem;
      ASSERT_TRUE(encodeGob(*ob, 27700, mem));
      TsqlParams p = {TsqlParam::Int(fid), TsqlParam::Blob(&mem), TsqlParam::Int(1000 + fid),
                      TsqlParam::Text(std::string(table) + " " + std::to_string(fid))};
      p.insert(p.end(), extra.begin(), extra.end());
      ASSERT_TRUE(db.ExecSQL(
          std::string("INSERT INTO ") + table + " VALUES (?, ?, ?, ?" + extraSql + ")", p, true))
          << db.lastError;
      ASSERT_TRUE(db.ExecSQL(std::string("INSERT INTO rtree_") + table +
                                 "_geom VALUES (?, ?, ?, "
                                 "?, ?)",
                             {TsqlParam::Int(fid), TsqlParam::Real(ob->x1), TsqlParam::Real(ob->x2),
                              TsqlParam::Real(ob->y1), TsqlParam::Real(ob->y2)},
                             true));
    };
    auto square = [](double x, double y, double s) {
      return TpolyXyValues{{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}}};
    };
    auto I = TsqlParam::Int;
    auto T = TsqlParam::Text;
    feature("Area", 1, o_polyGon, square(0, 0, 10), "", {});
    feature("Area", 2, o_polyGon, square(20, 20, 10), "", {});
    feature("Line", 1, o_line, {{{0, 0}, {10, 10}}}, "", {});
    feature("VectorMapPoint", 1, o_point, {{{5, 5}}}, ", ?", {I(900)});
    feature("VectorMapPoint", 2, o_point, {{{30, 30}}}, ", ?", {I(0)});
    feature("Text", 1, o_text, {{{6, 6}}}, ", ?, ?, ?, ?, ?",
            {I(4), I(2), TsqlParam::Real(1.5), I(450), T("Hello")});
    feature("Text", 2, o_text, {{{25, 25}}}, ", ?, ?, ?, ?, ?",
            {I(6), I(1), TsqlParam::Real(2), I(0), T("There")});
    feature("RoadCLine", 1, o_line, {{{0, 5}, {10, 5}}}, ", ?, ?", {T("Main St"), T("A1")});
    feature("RailCLine", 1, o_line, {{{0, 7}, {10, 7}}}, "", {});
  }
  std::string file;
};

// The kinds of the objects handed out, in order, with their feature codes.
std::vector<std::pair<int32_t, uint32_t>> handedOut(Tvml& v) {
  std::vector<std::pair<int32_t, uint32_t>> r;
  v.returntoStart();
  Tgob* ob = nullptr;
  while (v.getNext(ob)) r.push_back({ob->fobtype, ob->dataid});
  return r;
}

TEST_F(VmlTest, SearchesByBox) {
  Tvml v;
  ASSERT_TRUE(v.setname(file));
  EXPECT_EQ(v.gpkg->fminx, 0);
  EXPECT_EQ(v.gpkg->fmaxy, 30);
  EXPECT_EQ(v.gpkg->polycnt, 2);
  EXPECT_EQ(v.gpkg->pointcnt, 2);
  using Out = std::vector<std::pair<int32_t, uint32_t>>;
  struct {
    const char* id;
    double x1, y1, x2, y2;
    bool found;
    Out out;
  } const cases[] = {
      {"vml-1 whole file",
       0,
       0,
       0,
       0,
       true,
       {{6, 1001}, {6, 1002}, {2, 1001}, {1, 1001}, {1, 1002}, {20, 1001}, {20, 1002}}},
      {"vml-2 x1 = x2 is the whole file",
       7,
       0,
       7,
       50,
       true,
       {{6, 1001}, {6, 1002}, {2, 1001}, {1, 1001}, {1, 1002}, {20, 1001}, {20, 1002}}},
      {"vml-3 boxes that only touch are left out", 10, 10, 20, 20, false, {}},
      {"vml-4 lower left", 4, 4, 8, 8, true, {{6, 1001}, {2, 1001}, {1, 1001}, {20, 1001}}},
      {"vml-5 upper right", 24, 24, 26, 26, true, {{6, 1002}, {20, 1002}}},
      {"vml-6 outside the file", 100, 100, 200, 200, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(v.findObjects(c.x1, c.y1, c.x2, c.y2), c.found);
    EXPECT_EQ(handedOut(v), c.out);
    EXPECT_EQ(v.total, c.out.size());
    // no centre lines unless asked for
    EXPECT_EQ(v.cntRd, v.cntL);
    EXPECT_EQ(v.cntRl, v.cntL);
  }
  // values of the last whole-file search
  ASSERT_TRUE(v.findObjects());
  Tgob* pt = v.pointG->getItem(0);
  EXPECT_EQ(pt->textrotation, 90);
  EXPECT_EQ(pt->getcol(0), "VectorMapPoint 1");
  Tgob* t1 = v.textG->getItem(0);
  EXPECT_EQ(t1->fcaption, "Hello");
  EXPECT_EQ(t1->hJustify(), 6);
  EXPECT_EQ(t1->vJustify(), 6);
  EXPECT_EQ(t1->textheight, 1.5);
  EXPECT_EQ(t1->textrotation, 45);
  EXPECT_EQ(t1->getcol(1), "2");
  Tgob* t2 = v.textG->getItem(1);
  EXPECT_EQ(t2->hJustify(), 2);
  EXPECT_EQ(t2->vJustify(), 8);
  EXPECT_EQ(v.polyG->getItem(1)->xy.size(), 1u);
  EXPECT_EQ(v.polyG->getItem(1)->x1, 20);
  EXPECT_EQ(v.lineG->getItem(0)->xy, (TpolyXyValues{{{0, 0}, {10, 10}}}));

  // centre lines when asked for: roads with name and number, then rails
  v.gpkg->withCentrelines = true;
  ASSERT_TRUE(v.findObjects(4, 4, 8, 8));
  EXPECT_EQ(v.cntRd - v.cntL, 1);
  EXPECT_EQ(v.cntRl - v.cntRd, 1);
  Tgob* road = v.roadG->getItem(0);
  EXPECT_EQ(road->fobtype, o_line);
  EXPECT_EQ(road->fcaption, "Main St");
  EXPECT_EQ(road->getcol(1), "A1");
  EXPECT_EQ(v.railG->getItem(0)->xy, (TpolyXyValues{{{0, 7}, {10, 7}}}));
}

TEST_F(VmlTest, FeatureByFeature) {
  TVMLgpkg v;
  ASSERT_TRUE(v.setname(file));
  v.withCentrelines = true;
  ASSERT_TRUE(v.findObjects(4, 4, 8, 8));
  std::vector<std::pair<int32_t, uint32_t>> seen;
  while (v.getNext()) seen.push_back({v.obType, v.featureCode});
  EXPECT_EQ(seen,
            (std::vector<std::pair<int32_t, uint32_t>>{
                {6, 1001}, {2, 1001}, {o_road, 1001}, {o_rail, 1001}, {1, 1001}, {20, 1001}}));
  EXPECT_EQ(v.textStr, "Hello");
  EXPECT_EQ(v.orientation, 45);
  EXPECT_EQ(v.anchorPosition, 4);
  EXPECT_EQ(v.xy, (TpolyXyValues{{{6, 6}}}));
  ASSERT_TRUE(v.getRoad(0));
  EXPECT_EQ(v.roadName, "Main St");
  EXPECT_EQ(v.roadNumber, "A1");
  EXPECT_EQ(v.extent.right, 10);
  EXPECT_EQ(v.featureCodeOf(6, 0), 1001u);
  EXPECT_EQ(v.featureCodeOf(6, 5), 0u);
  // by kind and wanted feature codes
  ASSERT_TRUE(v.findObjects());
  EXPECT_TRUE(v.getNext(1, TcList{1002}));
  EXPECT_EQ(v.xy, (TpolyXyValues{{{30, 30}}}));
  EXPECT_FALSE(v.getNext(1, TcList{1001})); // 1001 lies before the position reached
  v.returnToStart();
  EXPECT_TRUE(v.getNext(6, TcList{1002}));
  EXPECT_EQ(v.description, "Area 2");
  EXPECT_FALSE(v.getPoly(7));
}

TEST_F(VmlTest, ReadsTheWholeFileAndFailsCleanly) {
  Tvml v;
  TgobArray g;
  ASSERT_TRUE(v.read(g, file));
  ASSERT_EQ(g.count(), 7);
  EXPECT_EQ(g.getItem(6)->fcaption, "There");
  EXPECT_EQ(g.x2, 30);
  // the copies stay valid after the next search
  v.findObjects(100, 100, 200, 200);
  EXPECT_EQ(g.getItem(0)->xy.size(), 1u);

  Tvml none;
  EXPECT_FALSE(none.setname(path("none.gpkg")));
  EXPECT_FALSE(none.findObjects());
  Tgob* ob = nullptr;
  EXPECT_FALSE(none.getNext(ob));
  EXPECT_EQ(ob, nullptr);
}

} // namespace
} // namespace kvgpkg
