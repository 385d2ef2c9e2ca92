// DXF writing: our R12 files pass `python3 -m ezdxf audit`, read in
// `ogrinfo -al` with our counts, layers, coordinates and texts (a two-line
// caption as two stacked TEXTs), ezdxf's recover reads Welsh letters back
// from \U+xxxx, the LAYER table holds exactly the entities' layers, and a
// write that cannot finish reports it.

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_dxf.h"
#include "tests/common/kvtest.h"
#include "tests/formats/dxf_fixture.h"

using namespace korvane;

namespace {

Txyvalues dxfWriteRing(std::initializer_list<xyrec> pts) {
  return Txyvalues(pts);
}

// A drawing of every kind the writer writes, layers named by column 0.
void dxfWriteDrawing(TgobArray& g) {
  g.getColumns().Add(ftString, "layer");
  auto add = [&](int32_t type, TpolyXyValues parts, const std::string& layer) {
    Tgob* ob = g.getItem(g.add(type, parts));
    ob->setcol(0, layer);
    return ob;
  };
  add(o_point, {dxfWriteRing({{451000.25, 206000.5}})}, "river bank");
  add(o_line, {dxfWriteRing({{451000, 206000}, {451010, 206005}, {451020, 206000}})}, "roads");
  add(o_line, {dxfWriteRing({{451000, 206100}, {451050, 206100}})}, "roads");
  add(o_polyGon,
      {dxfWriteRing({{451100, 206100},
                     {451200, 206100},
                     {451200, 206200},
                     {451100, 206200},
                     {451100, 206100}}),
       dxfWriteRing({{451120, 206120}, {451130, 206120}, {451130, 206130}, {451120, 206120}})},
      "a layer name that is longer than thirty-one characters");
  Tgob* t = add(o_text, {dxfWriteRing({{451300, 206300}})}, "texts");
  t->fcaption = "Tŷ Newydd|Heol ŵ";
  t->textheight = 4;
  t->textrotation = 0;
  t->setHjustify(j_left);
  t->setVjustify(j_bottom);
  Tgob* c = add(o_text, {dxfWriteRing({{451400, 206400}})}, "texts");
  c->fcaption = "centre";
  c->textheight = 2;
  c->textrotation = 30;
  c->setHjustify(j_centre);
  c->setVjustify(j_centre);
}

} // namespace

TEST(DxfWrite, FilesPassEzdxfAuditAndReadInOgr) {
  KV_NEED_TOOL("ogrinfo");
  DXF_NEED_EZDXF();
  const std::string dir = kvtest::freshDir("dxf-write");
  TgobArray g;
  dxfWriteDrawing(g);
  TwriteDXF w;
  w.featurecol = 0;
  ASSERT_TRUE(w.write(g, dir + "out.dxf")) << w.err();
  EXPECT_EQ(w.decplaces, 3);
  const std::string bytes = kvtest::readFile(dir + "out.dxf");
  EXPECT_NE(bytes.find("  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_1252\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("  1\r\nT\\U+0177 Newydd\r\n"), std::string::npos);
  // Every line of the file is a group code or its value: pairs never split.
  std::istringstream lines(bytes);
  std::string code, value;
  std::set<std::string> tableLayers, entityLayers;
  bool inTable = false;
  while (std::getline(lines, code) && std::getline(lines, value)) {
    ASSERT_FALSE(code.empty());
    ASSERT_EQ(code.back(), '\r');
    ASSERT_TRUE(std::regex_match(code, std::regex(R"( *-?\d+\r)"))) << code;
    value.pop_back();
    const int c = std::stoi(code);
    if (c == 0) inTable = value == "LAYER";
    if (c == 2 && inTable) tableLayers.insert(value);
    if (c == 8) entityLayers.insert(value);
  }
  entityLayers.insert("0");
  EXPECT_EQ(tableLayers, entityLayers);
  EXPECT_TRUE(entityLayers.count("RIVER_BANK"));
  EXPECT_TRUE(entityLayers.count("A_LAYER_NAME_THAT_IS_LONGER_THA"));

  const auto audit = kvtest::runTool({dxftest::python(), "-m", "ezdxf", "audit", dir + "out.dxf"});
  EXPECT_EQ(audit.exitCode, 0) << audit.out << audit.err;
  EXPECT_NE(audit.out.find("No errors found"), std::string::npos) << audit.out;

  // ogrinfo: one feature per entity, our layers, coordinates to 3 decimals.
  const auto ogr = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", dir + "out.dxf"});
  ASSERT_EQ(ogr.exitCode, 0) << ogr.err;
  const std::string& o = ogr.out;
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = o.find(what); at != std::string::npos; at = o.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("OGRFeature("), 8u) << o; // point, 2 lines, 2 rings, 3 texts
  EXPECT_EQ(count("Layer (String) = ROADS"), 2u);
  EXPECT_NE(o.find("POINT Z (451000.25 206000.5 0)"), std::string::npos) << o;
  EXPECT_NE(o.find("LINESTRING Z (451000 206000 0,451010 206005 0,451020 206000 0)"),
            std::string::npos)
      << o;
  EXPECT_NE(o.find("451120 206120 0,451130 206120 0,451130 206130 0,451120 206120 0"),
            std::string::npos)
      << o;
  // The two-line caption is two TEXTs, the second 1.5 heights below. GDAL
  // shows R12's \U+xxxx escapes as written.
  EXPECT_NE(o.find("Text (String) = T\\U+0177 Newydd"), std::string::npos) << o;
  EXPECT_NE(o.find("Text (String) = Heol \\U+0175"), std::string::npos) << o;
  EXPECT_NE(o.find("POINT Z (451300 206300 0)"), std::string::npos) << o;
  EXPECT_NE(o.find("POINT Z (451300 206294 0)"), std::string::npos) << o;

  // ezdxf's recover decodes \U+xxxx.
  const std::string texts = dxftest::script({"texts", dir + "out.dxf"});
  EXPECT_NE(texts.find("Tŷ Newydd\nHeol ŵ\ncentre\n"), std::string::npos) << texts;

  // Our reader reads it back.
  TgobArray back;
  TReadDxf r(back);
  r.filename = dir + "out.dxf";
  ASSERT_TRUE(r.doImport()) << r.err();
  ASSERT_EQ(back.getcount(), 8);
  EXPECT_EQ(back.getItem(5)->getcaption(), "Tŷ Newydd");
  EXPECT_EQ(back.getItem(6)->getcaption(), "Heol ŵ");
  EXPECT_EQ(back.getItem(7)->getcaption(), "centre");
  EXPECT_NEAR(back.getItem(7)->textrotation, 30, 1e-9);
}

TEST(DxfWrite, LayerTableColoursDecimalsAndFailures) {
  const std::string dir = kvtest::freshDir("dxf-write-cases");
  // Style-number layers: a polygon of style 5 on layer 5 of colour 5, a
  // point of style 20003 on layer 20003 of colour 7; longitudes get 8 places
  // and grid metres 3 (a millimetre).
  TgobArray g;
  Tgob* p = g.getItem(
      g.add(o_polyGon,
            TpolyXyValues{dxfWriteRing({{-3.1, 51.4}, {-3.0, 51.4}, {-3.0, 51.5}, {-3.1, 51.4}})}));
  p->styleNumber = 5;
  Tgob* q = g.getItem(g.addPoint(-3.05, 51.45));
  q->styleNumber = 20003;
  TwriteDXF w;
  ASSERT_TRUE(w.write(g, dir + "ll.dxf")) << w.err();
  EXPECT_EQ(w.decplaces, 8);
  const std::string s = kvtest::readFile(dir + "ll.dxf");
  EXPECT_NE(s.find("  0\r\nLAYER\r\n  2\r\n5\r\n 70\r\n0\r\n 62\r\n5\r\n"), std::string::npos);
  EXPECT_NE(s.find("  0\r\nLAYER\r\n  2\r\n20003\r\n 70\r\n0\r\n 62\r\n7\r\n"), std::string::npos);
  EXPECT_NE(s.find(" 10\r\n-3.05000000\r\n"), std::string::npos);
  TgobArray grid;
  grid.addPoint(451000.1234, 206000.5678);
  ASSERT_TRUE(w.write(grid, dir + "grid.dxf")) << w.err();
  EXPECT_EQ(w.decplaces, 3);
  const std::string gs = kvtest::readFile(dir + "grid.dxf");
  EXPECT_NE(gs.find(" 10\r\n451000.123\r\n 20\r\n206000.568\r\n"), std::string::npos) << gs;
  // col_none puts everything on layer 0.
  w.featurecol = col_none;
  ASSERT_TRUE(w.write(g, dir + "none.dxf"));
  const std::string n = kvtest::readFile(dir + "none.dxf");
  EXPECT_EQ(n.find("  8\r\n5\r\n"), std::string::npos);
  EXPECT_NE(n.find("  8\r\n0\r\n"), std::string::npos);
  // A link planted at the name a working file once had is never written
  // through, and a write that fails midway (a file-size limit) is reported
  // and leaves the target as it was, with no temporary file beside it.
  ASSERT_TRUE(kvtest::writeFile(dir + "victim", "keep"));
  std::filesystem::create_symlink(dir + "victim", dir + "keep.dxf.part");
  ASSERT_TRUE(kvtest::writeFile(dir + "keep.dxf", "old"));
  const bool wrote = kvtest::underFileSizeLimit(512, [&] { return w.write(g, dir + "keep.dxf"); });
  EXPECT_FALSE(wrote);
  EXPECT_NE(w.err().find("File too large"), std::string::npos) << w.err();
  EXPECT_EQ(kvtest::readFile(dir + "keep.dxf"), "old");
  EXPECT_EQ(kvtest::readFile(dir + "victim"), "keep");
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
  EXPECT_FALSE(w.write(g, dir + "missing/x.dxf"));
}
