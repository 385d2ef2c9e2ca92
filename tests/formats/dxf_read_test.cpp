// DXF reading: files ezdxf writes (R12, R2000 and a UTF-8 R2007 file) read
// with every placed vertex where ezdxf's own expansion of the inserts puts
// it; the edge cases of the format as small files; hostile files (self- and
// mutually inserting blocks, deep and fanned-out nesting, huge counts,
// binary DXF, cut files) fail or are skipped in bounded memory and time.
#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_dxf.h"
#include "tests/common/kvtest.h"
#include "tests/formats/dxf_fixture.h"

using namespace korvane;

namespace {

using dxftest::file;

struct DxfExpected {
  std::string kind, layer;
  double height = 0, rotation = 0;
  std::vector<xyrec> pts;
};

std::vector<DxfExpected> dxfReadExpected(const std::string& path) {
  std::vector<DxfExpected> out;
  std::istringstream in(dxftest::script({"expect", path}));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    DxfExpected e;
    size_t n = 0;
    l >> e.kind >> e.layer >> e.height >> e.rotation >> n;
    for (size_t i = 0; i < n; ++i) {
      xyrec p;
      l >> p.x >> p.y;
      e.pts.push_back(p);
    }
    out.push_back(e);
  }
  return out;
}

const std::string& dxfReadFixtures() {
  static const std::string dir = [] {
    const std::string d = kvtest::freshDir("dxf-ezdxf");
    dxftest::script({"make", d});
    // GDAL's DXF writer: points, lines (a multi-line as two) and a polygon
    // with a hole (written as a HATCH, which the reader skips).
    kvtest::writeFile(d + "in.geojson",
                      R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[451000.5,206000.25]}},
{"type":"Feature","properties":{},"geometry":{"type":"MultiLineString","coordinates":[[[0,0],[10,5],[20,0]],[[30,30],[40,40]]]}},
{"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1.5,2.5],[3.25,4.125]]}},
{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0],[0,100],[100,100],[100,0],[0,0]],[[10,10],[20,10],[20,20],[10,20],[10,10]]]}}
]})");
    kvtest::runTool({"ogr2ogr", "-f", "DXF", d + "ogr.dxf", d + "in.geojson"});
    return d;
  }();
  return dir;
}

bool dxfReadText(TgobArray& g, const std::string& text, TReadDxf* reader = nullptr,
                 std::string* err = nullptr) {
  const std::string dir = kvtest::freshDir("dxf-small");
  kvtest::writeFile(dir + "a.dxf", text);
  TReadDxf own(g);
  TReadDxf& r = reader ? *reader : own;
  r.filename = dir + "a.dxf";
  const bool ok = r.doImport();
  if (err) *err = r.err();
  return ok;
}

int32_t dxfReadTypeOf(const std::string& kind) {
  return kind == "point" ? o_point : kind == "line" ? o_line : kind == "text" ? o_text : o_polyGon;
}

} // namespace

TEST(DxfRead, EveryPlacedVertexIsWhereEzdxfPutsIt) {
  DXF_NEED_EZDXF();
  for (const char* name : {"r12.dxf", "r2000.dxf", "utf8.dxf", "ogr.dxf"}) {
    SCOPED_TRACE(name);
    const std::string path = dxfReadFixtures() + name;
    if (std::string(name) == "ogr.dxf" && !kvtest::haveTool("ogr2ogr")) continue;
    const std::vector<DxfExpected> want = dxfReadExpected(path);
    ASSERT_FALSE(want.empty());
    TgobArray g;
    TReadDxf r(g);
    r.filename = path;
    ASSERT_TRUE(r.doImport()) << r.err();
    EXPECT_TRUE(r.problems.empty());
    ASSERT_EQ(g.getcount(), int32_t(want.size()));
    std::map<std::string, int> wantLayers, gotLayers;
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("object " + std::to_string(i) + " " + want[i].kind);
      const DxfExpected& e = want[i];
      Tgob* ob = g.getItem(int32_t(i));
      ++wantLayers[e.layer];
      ++gotLayers[ob->getcol(0)];
      EXPECT_EQ(ob->getcol(0), e.layer);
      EXPECT_EQ(ob->obType(), dxfReadTypeOf(e.kind));
      ASSERT_EQ(ob->xy.size(), 1u);
      const Txyvalues& p = ob->xy[0];
      if (e.kind == "circle") {
        // A ring of 91 points on the circle ezdxf places.
        ASSERT_EQ(p.size(), 91u);
        for (const xyrec& q : p)
          EXPECT_NEAR(std::hypot(q.x - e.pts[0].x, q.y - e.pts[0].y), e.pts[1].x, 1e-9);
        EXPECT_EQ(p.front(), p.back());
        continue;
      }
      ASSERT_EQ(p.size(), e.pts.size());
      for (size_t k = 0; k < p.size(); ++k) {
        EXPECT_NEAR(p[k].x, e.pts[k].x, 1e-9) << "vertex " << k;
        EXPECT_NEAR(p[k].y, e.pts[k].y, 1e-9) << "vertex " << k;
      }
      if (e.kind == "text") {
        EXPECT_NEAR(ob->textheight, e.height, 1e-9);
        const double dr = std::remainder(double(ob->textrotation) - e.rotation, 360.0);
        EXPECT_NEAR(dr, 0, 1e-9);
      }
    }
    EXPECT_EQ(gotLayers, wantLayers);
    // Each layer's objects share one style number per kind: its place in
    // the sorted layer list plus the kind's offset.
    for (int32_t i = 0; i < g.getcount(); ++i) {
      Tgob* ob = g.getItem(i);
      int32_t place = -1;
      for (size_t k = 0; k < r.layers.size(); ++k)
        if (r.layers[k].name == ob->getcol(0)) place = int32_t(k);
      const int32_t offset = ob->obType() == o_point  ? 20000
                             : ob->obType() == o_line ? 10000
                             : ob->obType() == o_text ? 30000
                                                      : 0;
      EXPECT_EQ(ob->styleNumber, place + offset);
    }
  }
}

TEST(DxfRead, TextsAttributesAndCodePages) {
  DXF_NEED_EZDXF();
  TgobArray g;
  TReadDxf r(g);
  r.filename = dxfReadFixtures() + "utf8.dxf";
  ASSERT_TRUE(r.doImport()) << r.err();
  EXPECT_EQ(r.acadver, "AC1021");
  ASSERT_GE(g.getcount(), 1);
  EXPECT_EQ(g.getItem(0)->getcaption(), "Caerdydd ŵ ŷ €");
  // ezdxf writes characters outside the code page of an R12 file as \U+xxxx.
  g.clear();
  r.filename = dxfReadFixtures() + "r12.dxf";
  ASSERT_TRUE(r.doImport()) << r.err();
  const int32_t name = g.getColumns().indexOf("name");
  ASSERT_GE(name, 1);
  // The insert that carries NAME=first fills it for its two objects; the
  // other inserts of the block carry none.
  int first = 0, empty = 0;
  for (int32_t i = 0; i < g.getcount(); ++i) {
    const std::string v = g.getItem(i)->getcol(name);
    first += v == "first";
    empty += v.empty();
  }
  EXPECT_EQ(first, 2);
  EXPECT_EQ(empty, g.getcount() - 2);

  struct Case {
    const char* id;
    std::string dxf;
    std::string caption;
    int32_t hj, vj;
  };
  const Case cases[] = {
      {"text-1 no 72 or 73: left, centred", file({{0, "TEXT"}, {10, "1"}, {20, "2"}, {1, "a"}}),
       "a", j_left, j_centre},
      {"text-2 73=0 on its bottom", file({{0, "TEXT"}, {1, "a"}, {73, "0"}}), "a", j_left,
       j_bottom},
      {"text-3 72=2 73=3", file({{0, "TEXT"}, {1, "a"}, {72, "2"}, {73, "3"}}), "a", j_right,
       j_top},
      {"text-4 \\U+ escapes", file({{0, "TEXT"}, {1, "Pen-y-bont \\U+0175\\U+0177"}}),
       "Pen-y-bont ŵŷ", j_left, j_centre},
      {"text-5 %% codes", file({{0, "TEXT"}, {1, "45%%d %%p1 100%%%"}}), "45° ±1 100%", j_left,
       j_centre},
      {"cp-1 ANSI_1252 bytes",
       file({{0, "TEXT"}, {1, "caf\xE9"}}, {}, {{9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}), "café",
       j_left, j_centre},
      {"cp-2 ANSI_1250 bytes",
       file({{0, "TEXT"}, {1, "\x9C"}}, {}, {{9, "$DWGCODEPAGE"}, {3, "ANSI_1250"}}), "ś", j_left,
       j_centre},
      {"cp-3 AC1021 is UTF-8 whatever the code page",
       file({{0, "TEXT"}, {1, "\xC5\xB5"}}, {},
            {{9, "$ACADVER"}, {1, "AC1021"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}),
       "ŵ", j_left, j_centre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray t;
    ASSERT_TRUE(dxfReadText(t, c.dxf));
    ASSERT_EQ(t.getcount(), 1);
    EXPECT_EQ(t.getItem(0)->getcaption(), c.caption);
    EXPECT_EQ(t.getItem(0)->hJustify(), c.hj);
    EXPECT_EQ(t.getItem(0)->vJustify(), c.vj);
  }
}

TEST(DxfRead, GeometryEdgeCases) {
  struct Case {
    const char* id;
    std::string dxf;
    int32_t type;           // of the one object; 0 for none
    std::vector<xyrec> pts; // its first part
  };
  const std::vector<std::pair<int, std::string>> blockA = {
      {0, "BLOCK"}, {2, "a"},  {10, "5"}, {20, "5"}, {0, "LINE"},
      {10, "5"},    {20, "5"}, {11, "6"}, {21, "5"}, {0, "ENDBLK"}};
  const Case cases[] = {
      {"ins-1 scale before rotation: (1,0) scaled to (2,0), turned to (0,2)",
       file({{0, "INSERT"}, {2, "A"}, {10, "100"}, {20, "200"}, {41, "2"}, {42, "3"}, {50, "90"}},
            blockA),
       o_line,
       {{100, 200}, {100, 202}}},
      {"hdr-1 $INSBASE and $DIMLFAC neither move nor scale",
       file({{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}, {},
            {{9, "$INSBASE"}, {10, "100"}, {20, "100"}, {9, "$DIMLFAC"}, {40, "2"}}),
       o_line,
       {{1, 2}, {3, 4}}},
      {"lw-1 closed LWPOLYLINE is closed",
       file({{0, "LWPOLYLINE"},
             {90, "3"},
             {70, "1"},
             {10, "0"},
             {20, "0"},
             {10, "4"},
             {20, "0"},
             {10, "4"},
             {20, "3"}}),
       o_polyGon,
       {{0, 0}, {4, 0}, {4, 3}, {0, 0}}},
      {"lw-2 vertices beyond code 90 are ignored",
       file({{0, "LWPOLYLINE"},
             {90, "2"},
             {10, "0"},
             {20, "0"},
             {10, "4"},
             {20, "0"},
             {10, "9"},
             {20, "9"}}),
       o_line,
       {{0, 0}, {4, 0}}},
      {"pl-1 closed POLYLINE repeating its first point gets no extra point",
       file({{0, "POLYLINE"},
             {66, "1"},
             {70, "1"},
             {0, "VERTEX"},
             {10, "0"},
             {20, "0"},
             {0, "VERTEX"},
             {10, "1"},
             {20, "0"},
             {0, "VERTEX"},
             {10, "1"},
             {20, "1"},
             {0, "VERTEX"},
             {10, "0"},
             {20, "0"},
             {0, "SEQEND"}}),
       o_polyGon,
       {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
      {"pl-2 a VERTEX's code 70 leaves the polyline closed",
       file({{0, "POLYLINE"},
             {66, "1"},
             {70, "1"},
             {0, "VERTEX"},
             {10, "0"},
             {20, "0"},
             {70, "0"},
             {0, "VERTEX"},
             {10, "1"},
             {20, "0"},
             {70, "0"},
             {0, "VERTEX"},
             {10, "1"},
             {20, "1"},
             {70, "0"},
             {0, "SEQEND"}}),
       o_polyGon,
       {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
      {"pl-3 polyface mesh makes nothing",
       file({{0, "POLYLINE"},
             {70, "64"},
             {0, "VERTEX"},
             {10, "0"},
             {20, "0"},
             {0, "VERTEX"},
             {10, "1"},
             {20, "0"},
             {0, "SEQEND"}}),
       0,
       {}},
      {"ps-1 paper-space entity makes nothing",
       file({{0, "LINE"}, {67, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}),
       0,
       {}},
      {"ps-2 paper-space block yields nothing",
       file({{0, "INSERT"}, {2, "P"}},
            {{0, "BLOCK"}, {2, "P"}, {67, "1"}, {0, "POINT"}, {10, "1"}, {20, "1"}, {0, "ENDBLK"}}),
       0,
       {}},
      {"case-1 lower-case names read alike",
       "0\nsection\n2\nentities\n0\npoint\n10\n3\n20\n4\n0\nendsec\n0\neof\n",
       o_point,
       {{3, 4}}},
      {"circle-1 radius 2 at (10,20) starts at the top",
       file({{0, "CIRCLE"}, {10, "10"}, {20, "20"}, {40, "2"}}),
       o_polyGon,
       {{10, 22}}},
      {"ins-2 undefined block places nothing", file({{0, "INSERT"}, {2, "nowhere"}}), 0, {}},
      {"crlf-1 CR LF line ends",
       "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOINT\r\n 10\r\n1.5\r\n 20\r\n-2\r\n  "
       "0\r\nENDSEC\r\n  0\r\nEOF\r\n",
       o_point,
       {{1.5, -2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    std::string err;
    ASSERT_TRUE(dxfReadText(g, c.dxf, nullptr, &err)) << err;
    if (c.type == 0) {
      EXPECT_EQ(g.getcount(), 0);
      continue;
    }
    ASSERT_EQ(g.getcount(), 1);
    Tgob* ob = g.getItem(0);
    EXPECT_EQ(ob->obType(), c.type);
    ASSERT_GE(ob->xy[0].size(), c.pts.size());
    if (c.type != o_polyGon || c.pts.size() > 1) {
      EXPECT_EQ(ob->xy[0].size(), c.pts.size());
    }
    for (size_t k = 0; k < c.pts.size(); ++k) {
      EXPECT_NEAR(ob->xy[0][k].x, c.pts[k].x, 1e-9);
      EXPECT_NEAR(ob->xy[0][k].y, c.pts[k].y, 1e-9);
    }
  }
  // A file without entities gives an empty drawing with the "feature" column.
  TgobArray g;
  ASSERT_TRUE(dxfReadText(g, dxftest::pairs({{0, "EOF"}})));
  EXPECT_EQ(g.getcount(), 0);
  EXPECT_EQ(g.getColumns().getName(0), "feature");
}

TEST(DxfRead, LayerStyleNumbersAreFixedOncePerFile) {
  // B is met first, A later: every object of B still has B's one number.
  TgobArray g;
  TReadDxf r(g);
  ASSERT_TRUE(dxfReadText(g,
                          file({{0, "POINT"},
                                {8, "B"},
                                {10, "0"},
                                {20, "0"},
                                {0, "POINT"},
                                {8, "A"},
                                {10, "1"},
                                {20, "1"},
                                {0, "POINT"},
                                {8, "b"},
                                {10, "2"},
                                {20, "2"},
                                {0, "LINE"},
                                {8, "Roads"},
                                {0, "LINE"},
                                {8, "ROADS"}}),
                          &r));
  ASSERT_EQ(g.getcount(), 5);
  EXPECT_EQ(g.getItem(0)->styleNumber, 20001);
  EXPECT_EQ(g.getItem(1)->styleNumber, 20000);
  EXPECT_EQ(g.getItem(2)->styleNumber, 20001);
  EXPECT_EQ(g.getItem(3)->styleNumber, 10002);
  EXPECT_EQ(g.getItem(4)->styleNumber, 10002);
  // Names differing only in case are one layer, spelled as first met.
  ASSERT_EQ(r.layers.size(), 3u);
  EXPECT_EQ(r.layers[0].name, "A");
  EXPECT_EQ(r.layers[1].name, "B");
  EXPECT_EQ(r.layers[2].name, "Roads");
  EXPECT_EQ(r.layers[1].id, 1);
  EXPECT_EQ(r.layers[2].id, 2);
}

TEST(DxfRead, HostileFilesFailOrSkipInBoundedMemory) {
  const std::vector<std::pair<int, std::string>> line = {
      {0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}};
  auto block = [&](const std::string& name, const std::vector<std::string>& inserts,
                   bool withLine) {
    std::vector<std::pair<int, std::string>> b = {{0, "BLOCK"}, {2, name}};
    if (withLine) b.insert(b.end(), line.begin(), line.end());
    for (const std::string& i : inserts) {
      b.push_back({0, "INSERT"});
      b.push_back({2, i});
      b.push_back({10, "1"});
    }
    b.push_back({0, "ENDBLK"});
    return b;
  };
  auto cat = [](std::vector<std::vector<std::pair<int, std::string>>> parts) {
    std::vector<std::pair<int, std::string>> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<std::pair<int, std::string>> insertX = {{0, "INSERT"}, {2, "X"}};
  {
    SCOPED_TRACE("cycle-1 a block inserting itself");
    TgobArray g;
    TReadDxf r(g);
    ASSERT_TRUE(dxfReadText(g, file(insertX, block("X", {"X"}, true)), &r));
    EXPECT_EQ(g.getcount(), 1);
    ASSERT_FALSE(r.problems.empty());
    EXPECT_NE(r.problems[0].find("block X inserts itself"), std::string::npos) << r.problems[0];
  }
  {
    SCOPED_TRACE("cycle-2 two blocks inserting each other");
    TgobArray g;
    TReadDxf r(g);
    ASSERT_TRUE(
        dxfReadText(g, file(insertX, cat({block("X", {"Y"}, true), block("Y", {"X"}, true)})), &r));
    EXPECT_EQ(g.getcount(), 2);
    EXPECT_EQ(r.problems.size(), 1u);
  }
  for (int depth : {16, 17}) {
    SCOPED_TRACE("depth-" + std::to_string(depth));
    std::vector<std::vector<std::pair<int, std::string>>> blocks;
    blocks.push_back(block("N0", {}, true));
    for (int i = 1; i < depth; ++i)
      blocks.push_back(block("N" + std::to_string(i), {"N" + std::to_string(i - 1)}, false));
    TgobArray g;
    TReadDxf r(g);
    ASSERT_TRUE(dxfReadText(
        g, file({{0, "INSERT"}, {2, "N" + std::to_string(depth - 1)}}, cat(blocks)), &r));
    EXPECT_EQ(g.getcount(), depth <= 16 ? 1 : 0);
    EXPECT_EQ(r.problems.empty(), depth <= 16);
    if (depth <= 16) {
      // Each level adds its insertion point (1, 0).
      EXPECT_NEAR(g.getItem(0)->xy[0][0].x, depth - 1, 1e-9);
    }
  }
  {
    SCOPED_TRACE("fan-1 ten inserts of ten inserts, nine deep, fails at the cap at once");
    std::vector<std::vector<std::pair<int, std::string>>> blocks;
    blocks.push_back(block("F0", {}, true));
    for (int i = 1; i < 10; ++i)
      blocks.push_back(block("F" + std::to_string(i),
                             std::vector<std::string>(10, "F" + std::to_string(i - 1)), false));
    TgobArray g;
    std::string err;
    EXPECT_FALSE(dxfReadText(g, file({{0, "INSERT"}, {2, "F9"}}, cat(blocks)), nullptr, &err));
    EXPECT_NE(err.find("more than 10000000 entities"), std::string::npos) << err;
    EXPECT_EQ(g.getcount(), 0);
  }
  {
    SCOPED_TRACE("count-1 a LWPOLYLINE claiming 10^9 vertices");
    TgobArray g;
    std::string err;
    EXPECT_FALSE(dxfReadText(g, file({{0, "LWPOLYLINE"}, {90, "1000000000"}, {10, "0"}, {20, "0"}}),
                             nullptr, &err));
    EXPECT_NE(err.find("claims 1000000000 vertices"), std::string::npos) << err;
  }
  {
    SCOPED_TRACE("bin-1 binary DXF");
    TgobArray g;
    std::string err;
    EXPECT_FALSE(
        dxfReadText(g, std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0\0", 26), nullptr, &err));
    EXPECT_NE(err.find("binary DXF files cannot be read"), std::string::npos) << err;
  }
  {
    SCOPED_TRACE("code-1 a line that is no group code");
    TgobArray g;
    std::string err;
    EXPECT_FALSE(dxfReadText(g, "hello\nworld\n", nullptr, &err));
    EXPECT_NE(err.find("holds no group code"), std::string::npos) << err;
  }
  {
    SCOPED_TRACE("missing-1");
    TgobArray g;
    TReadDxf r(g);
    r.filename = kvtest::freshDir("dxf-missing") + "none.dxf";
    EXPECT_FALSE(r.doImport());
    EXPECT_NE(r.err().find("cannot open"), std::string::npos);
  }
}

TEST(DxfRead, FilesCutAtAnyLengthReadOrFailCleanly) {
  DXF_NEED_EZDXF();
  const std::string whole = kvtest::readFile(dxfReadFixtures() + "r2000.dxf");
  ASSERT_FALSE(whole.empty());
  const std::string dir = kvtest::freshDir("dxf-cut");
  const size_t step = std::max<size_t>(1, whole.size() / 97);
  for (size_t n = 0; n < whole.size(); n += step) {
    kvtest::writeFile(dir + "cut.dxf", whole.substr(0, n));
    TgobArray g;
    TReadDxf r(g);
    r.filename = dir + "cut.dxf";
    if (r.doImport()) {
      for (int32_t i = 0; i < g.getcount(); ++i) EXPECT_FALSE(g.getItem(i)->xy.empty());
    } else {
      EXPECT_FALSE(r.err().empty());
    }
  }
}
