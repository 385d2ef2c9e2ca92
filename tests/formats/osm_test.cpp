// OpenStreetMap XML reading and writing: a multipolygon of three outer ways
// and one inner way, sorted by osmium, reads as GDAL's polygon of the same
// area; our files pass osmium's reference and content checks and GDAL reads
// their points, lines and multipolygons; malformed ids are skipped.
#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_osm.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

double osmRingArea(const Txyvalues& r) {
  double a = 0;
  for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
    a += (r[j].x + r[i].x) * (r[j].y - r[i].y);
  return std::fabs(a) / 2;
}

// A square of three outer ways (one of them reversed) with a square hole,
// a named node, an untagged node and a tagged road, deliberately unsorted.
const char* const osmMultipolygon = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <relation id="50" version="1">
  <member type="way" ref="12" role="outer"/>
  <member type="way" ref="11" role="outer"/>
  <member type="way" ref="13" role="outer"/>
  <member type="way" ref="14" role="inner"/>
  <tag k="type" v="multipolygon"/>
  <tag k="landuse" v="meadow"/>
  <tag k="name" v="Big &amp; Green"/>
 </relation>
 <way id="11" version="1"><nd ref="1"/><nd ref="2"/><nd ref="3"/></way>
 <way id="12" version="1"><nd ref="4"/><nd ref="3"/></way>
 <way id="13" version="1"><nd ref="4"/><nd ref="5"/><nd ref="1"/></way>
 <way id="14" version="1"><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="9"/><nd ref="6"/></way>
 <way id="15" version="1"><nd ref="1"/><nd ref="7"/><tag k="highway" v="track"/><tag k="name:cy" v="x"/></way>
 <node id="1" version="1" lat="51.0000000" lon="-1.0000000"/>
 <node id="2" version="1" lat="51.0000000" lon="-0.9000000"/>
 <node id="3" version="1" lat="51.1000000" lon="-0.9000000"/>
 <node id="4" version="1" lat="51.1000000" lon="-1.0000000"/>
 <node id="5" version="1" lat="51.0500000" lon="-1.0100000"/>
 <node id="6" version="1" lat="51.0200000" lon="-0.9800000"/>
 <node id="7" version="1" lat="51.0200000" lon="-0.9600000"/>
 <node id="8" version="1" lat="51.0400000" lon="-0.9600000"/>
 <node id="9" version="1" lat="51.0400000" lon="-0.9800000"/>
 <node id="20" version="1" lat="51.05" lon="-0.95"><tag k="name" v="Well"/><tag k="created_by" v="x"/></node>
 <node id="21" version="1" lat="51.06" lon="-0.95"><tag k="source" v="survey"/></node>
</osm>
)";

} // namespace

TEST(Osm, MultipolygonReadsAsGdalReadsIt) {
  const std::string dir = kvtest::freshDir("osm-mp");
  const std::string raw = dir + "/raw.osm", sorted = dir + "/sorted.osm";
  kvtest::writeFile(raw, osmMultipolygon);
  std::string file = raw;
  if (kvtest::haveTool("osmium")) {
    auto r = kvtest::runTool({"osmium", "sort", "-o", sorted, raw});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    file = sorted;
  }
  for (const std::string& f : {raw, file}) {
    SCOPED_TRACE(f);
    TgobArray g;
    Tosm r;
    ASSERT_TRUE(r.doImport(g, f)) << r.err();
    TStrings keys = r.features; // in order of first appearance, which sorting changes
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (TStrings{"highway", "landuse"}));
    // the named node, the road (the untagged ring ways are only the polygon), one polygon
    int32_t points = 0, lines = 0, polys = 0;
    Tgob* poly = nullptr;
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      points += ob->obType() == o_point;
      lines += ob->obType() == o_line;
      if (ob->obType() == o_polyGon) ++polys, poly = ob;
    }
    EXPECT_EQ(points, 1);
    EXPECT_EQ(lines, 1);
    ASSERT_EQ(polys, 1);
    EXPECT_EQ(poly->caption(), "Big & Green");
    EXPECT_EQ(poly->getdata("landuse"), "meadow");
    ASSERT_EQ(poly->xy.size(), 2u);
    EXPECT_EQ(poly->xy[0].size(), 6u); // five nodes joined, closed
    const double ours = osmRingArea(poly->xy[0]) - osmRingArea(poly->xy[1]);
    // GDAL's reader needs the file sorted (nodes, ways, relations)
    if (f == sorted && kvtest::haveTool("ogrinfo")) {
      auto o = kvtest::runTool({"ogrinfo", "--config", "OSM_USE_CUSTOM_INDEXING", "NO", "-q", f,
                                "-sql", "SELECT OGR_GEOM_AREA AS a FROM multipolygons"});
      const size_t at = o.out.find("a (Real) = ");
      ASSERT_NE(at, std::string::npos) << o.out << o.err;
      const double theirs = std::stod(o.out.substr(at + 11));
      EXPECT_NEAR(ours, theirs, 1e-9 * theirs);
      o = kvtest::runTool({"ogrinfo", "--config", "OSM_USE_CUSTOM_INDEXING", "NO", "-q", f, "-sql",
                           "SELECT COUNT(*) AS n FROM lines"});
      EXPECT_NE(o.out.find("n (Integer) = 1\n"), std::string::npos) << o.out << o.err;
    }
  }
}

TEST(Osm, MalformedIdsAreSkippedAndCounted) {
  const std::string dir = kvtest::freshDir("osm-bad");
  kvtest::writeFile(dir + "/bad.osm", R"(<osm version="0.6">
<node id="1" lat="51" lon="-1"/><node id="x2" lat="52" lon="-2"><tag k="name" v="lost"/></node>
<node id="3" lat="5x" lon="-1"><tag k="name" v="nowhere"/></node>
<node id="4" lat="51.5" lon="-1"><tag k="name" v="kept"/></node>
<way id="9"><nd ref="1"/><nd ref="y"/><nd ref="4"/><nd ref="77"/></way>
<way id="z"><nd ref="1"/><nd ref="4"/></way>
</osm>)");
  TgobArray g;
  Tosm r;
  ASSERT_TRUE(r.doImport(g, dir + "/bad.osm"));
  ASSERT_EQ(g.count(), 2);
  EXPECT_EQ(g.getItem(0)->caption(), "kept");
  EXPECT_EQ(g.getItem(1)->xy[0].size(), 2u); // the missing node 77 is passed over
  EXPECT_EQ(r.skipped, 4);
  ASSERT_FALSE(r.warnings.empty());
  EXPECT_FALSE(r.doImport(g, dir + "/none.osm"));
}

TEST(Osm, WrittenFilesPassOsmiumAndGdal) {
  const std::string dir = kvtest::freshDir("osm-write");
  TgobArray g;
  g.addColumn("kind", "", ftString);
  struct Ob {
    int32_t type;
    const char* caption;
    const char* kind;
    TpolyXyValues parts;
  };
  const Ob obs[] = {
      {o_point, "A & B < \"C\"", "", {{{-1, 51}}}},
      {o_point, "", "", {{{-1.5, 51}}}}, // untagged: a node only
      {o_line, "road", "track", {{{-1, 51}, {-0.9, 51.1}, {-0.8, 51}}}},
      {o_polyGon, "field", "meadow", {{{0, 50}, {1, 50}, {1, 51}, {0, 50}}}},
      {o_polyGon,
       "holed",
       "wood",
       {{{2, 50}, {3, 50}, {3, 51}, {2, 51}, {2, 50}},
        {{2.2, 50.2}, {2.4, 50.2}, {2.4, 50.4}, {2.2, 50.2}}}},
      // Two islands: both rings are outer rings.
      {o_polyGon,
       "islands",
       "",
       {{{4, 50}, {5, 50}, {5, 51}, {4, 51}, {4, 50}}, {{6, 50}, {7, 50}, {7, 51}, {6, 50}}}},
      // Every part of a line: a way each, with the line's tags.
      {o_line, "two parts", "path", {{{8, 50}, {8.5, 50.5}}, {{9, 50}, {9.5, 50.5}, {9, 51}}}},
  };
  for (const Ob& o : obs) {
    Tgob* ob = g.getItem(g.add(o.type, o.parts));
    ob->fcaption = o.caption;
    ob->setcol(0, o.kind);
  }
  const std::string file = dir + "/ours.osm";
  TosmWrite w(file);
  w.write(g);
  ASSERT_TRUE(w.save()) << w.err();
  const std::string text = kvtest::readFile(file);
  EXPECT_EQ(text.find("version=\"1\""), std::string::npos);
  EXPECT_EQ(text.find("id=\"1\""), std::string::npos);
  EXPECT_NE(text.find("<node id=\"-1\""), std::string::npos);
  EXPECT_NE(text.find("v=\"A &amp; B &lt; &quot;C&quot;\""), std::string::npos);
  // The field's ring: three nodes, the first again at the end.
  EXPECT_NE(text.find("<nd ref=\"-6\"/>\r\n    <nd ref=\"-7\"/>\r\n    <nd ref=\"-8\"/>\r\n    <nd "
                      "ref=\"-6\"/>"),
            std::string::npos)
      << text;
  if (kvtest::haveTool("xmllint")) {
    EXPECT_EQ(kvtest::runTool({"xmllint", "--noout", file}).exitCode, 0);
  }
  if (kvtest::haveTool("osmium")) {
    auto refs = kvtest::runTool({"osmium", "check-refs", "-r", file});
    EXPECT_EQ(refs.exitCode, 0) << refs.out << refs.err;
    auto info = kvtest::runTool({"osmium", "fileinfo", "-e", file});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Number of nodes: 27"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Number of ways: 8"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Number of relations: 2"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Largest node ID: -1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Largest way ID: -1\n"), std::string::npos) << info.out;
  }
  if (kvtest::haveTool("ogrinfo")) {
    auto o = kvtest::runTool({"ogrinfo", "--config", "OSM_USE_CUSTOM_INDEXING", "NO", "-q", file,
                              "-sql", "SELECT name FROM points"});
    EXPECT_NE(o.out.find("name (String) = A & B < \"C\""), std::string::npos) << o.out << o.err;
    o = kvtest::runTool({"ogrinfo", "--config", "OSM_USE_CUSTOM_INDEXING", "NO", "-q", file, "-sql",
                         "SELECT name FROM lines"});
    EXPECT_NE(o.out.find("name (String) = road"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("name (String) = field"), std::string::npos) << o.out; // no area key
    o = kvtest::runTool({"ogrinfo", "--config", "OSM_USE_CUSTOM_INDEXING", "NO", "-q", file, "-sql",
                         "SELECT COUNT(*) AS n FROM lines WHERE name = 'two parts'"});
    EXPECT_NE(o.out.find("n (Integer) = 2\n"), std::string::npos) << o.out << o.err;
    o = kvtest::runTool({"ogrinfo", "--config", "OSM_USE_CUSTOM_INDEXING", "NO", "-q", file, "-sql",
                         "SELECT name, OGR_GEOM_AREA AS a FROM multipolygons ORDER BY name"});
    EXPECT_NE(o.out.find("name (String) = holed"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("a (Real) = 0.98"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("name (String) = islands"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("a (Real) = 1.5"), std::string::npos) << o.out;
  }
  // Read back: captions and tags whole.
  TgobArray back;
  Tosm r;
  ASSERT_TRUE(r.doImport(back, file));
  int32_t polys = 0, parts = 0;
  for (int32_t i = 0; i < back.count(); ++i) {
    Tgob* ob = back.getItem(i);
    if (ob->caption() == "two parts") {
      ++parts;
      EXPECT_EQ(ob->getdata("kind"), "path");
    }
    if (ob->obType() == o_point) {
      EXPECT_EQ(ob->caption(), "A & B < \"C\"");
    }
    if (ob->obType() == o_polyGon) {
      ++polys;
      if (ob->caption() == "holed")
        EXPECT_EQ(ob->xy.size(), 2u);
      else
        EXPECT_EQ(ob->caption(), "islands");
    }
  }
  EXPECT_EQ(polys, 3); // the holed polygon and each island
  EXPECT_EQ(parts, 2);
}

TEST(Osm, EmptyExportHasNoBounds) {
  const std::string dir = kvtest::freshDir("osm-empty");
  TgobArray g;
  TosmWrite w(dir + "/empty.osm");
  w.write(g);
  ASSERT_TRUE(w.save());
  const std::string text = kvtest::readFile(dir + "/empty.osm");
  EXPECT_EQ(text.find("bounds"), std::string::npos);
  EXPECT_TRUE(text.ends_with("</osm>\r\n"));
  TosmWrite bad(dir + "/no/folder/x.osm");
  EXPECT_FALSE(bad.save());
}
