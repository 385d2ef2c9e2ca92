// KML reading and writing: files made by ogr2ogr read as ogrinfo reads them,
// also with their tuples one per line; our files judged by xmllint and
// ogrinfo; the reader's rules on names and bad tuples; the style colours.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "formats/r_kml.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

using KmlRing = std::vector<std::pair<double, double>>;
struct KmlFeature {
  std::string name;
  std::vector<KmlRing> rings; // every ring or line of the feature, in order
};

// The rings of a WKT text: each innermost bracketed run of tuples.
std::vector<KmlRing> kmlWktRings(const std::string& wkt) {
  std::vector<KmlRing> out;
  size_t i = 0;
  while ((i = wkt.find('(', i)) != std::string::npos) {
    const size_t e = wkt.find(')', i);
    const size_t next = wkt.find('(', i + 1);
    if (next < e) { // not an innermost run
      i = next;
      continue;
    }
    const std::string run = wkt.substr(i + 1, e - i - 1);
    {
      KmlRing r;
      std::istringstream tuples(run);
      std::string t;
      while (std::getline(tuples, t, ',')) {
        std::istringstream v(t);
        double x, y;
        if (v >> x >> y) r.push_back({x, y});
      }
      out.push_back(r);
    }
    i = e;
  }
  return out;
}

std::vector<KmlFeature> kmlOgrFeatures(const std::string& file) {
  auto r = kvtest::runTool({"ogrinfo", "-al", "-q", file});
  std::vector<KmlFeature> out;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0)
      out.emplace_back();
    else if (!out.empty() && line.rfind("  Name (String) = ", 0) == 0)
      out.back().name = line.substr(18);
    else if (!out.empty() && line.size() > 2 && line[0] == ' ' && line[1] == ' ' &&
             std::isupper(static_cast<unsigned char>(line[2])) &&
             line.find('(') != std::string::npos && line.find(" = ") == std::string::npos)
      out.back().rings = kmlWktRings(line);
  }
  return out;
}

// Our objects grouped as ogrinfo groups them: consecutive objects of one
// name form one feature (a MultiGeometry's parts).
std::vector<KmlFeature> kmlOurFeatures(TgobArray& g) {
  std::vector<KmlFeature> out;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (out.empty() || out.back().name != ob->caption()) out.push_back({ob->caption(), {}});
    for (const Txyvalues& part : ob->xy) {
      KmlRing r;
      for (const xyrec& p : part) r.push_back({p.x, p.y});
      out.back().rings.push_back(r);
    }
  }
  return out;
}

void kmlExpectSame(const std::vector<KmlFeature>& ours, const std::vector<KmlFeature>& ogr) {
  ASSERT_EQ(ours.size(), ogr.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("feature " + std::to_string(i) + " " + ogr[i].name);
    EXPECT_EQ(ours[i].name, ogr[i].name);
    ASSERT_EQ(ours[i].rings.size(), ogr[i].rings.size());
    for (size_t r = 0; r < ours[i].rings.size(); ++r) {
      ASSERT_EQ(ours[i].rings[r].size(), ogr[i].rings[r].size());
      for (size_t k = 0; k < ours[i].rings[r].size(); ++k) {
        EXPECT_NEAR(ours[i].rings[r][k].first, ogr[i].rings[r][k].first, 1e-9);
        EXPECT_NEAR(ours[i].rings[r][k].second, ogr[i].rings[r][k].second, 1e-9);
      }
    }
  }
}

} // namespace

TEST(Kml, ReadsFilesMadeByOgr) {
  if (!kvtest::haveTool("ogr2ogr")) GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
  const std::string dir = kvtest::freshDir("kml-ogr");
  kvtest::writeFile(dir + "/in.geojson", R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"Name":"A & B < C"},"geometry":{"type":"Point","coordinates":[-1.2345678901,51.123456789]}},
{"type":"Feature","properties":{"Name":"road"},"geometry":{"type":"LineString","coordinates":[[-1.1,51.1],[-1.2,51.2],[-1.3,51.25]]}},
{"type":"Feature","properties":{"Name":"park"},"geometry":{"type":"Polygon","coordinates":[[[0,50],[1,50],[1,51],[0,51],[0,50]],[[0.2,50.2],[0.2,50.4],[0.4,50.4],[0.4,50.2],[0.2,50.2]]]}},
{"type":"Feature","properties":{"Name":"islands"},"geometry":{"type":"MultiPolygon","coordinates":[[[[2,50],[3,50],[3,51],[2,50]]],[[[4,50],[5,50],[5,51],[4,50]]]]}}]})");
  const std::string kml = dir + "/ogr.kml";
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "KML", kml, dir + "/in.geojson"}).exitCode, 0);
  // The same file with every tuple on a line of its own.
  std::string text = kvtest::readFile(kml), split;
  bool inCoords = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 13, "<coordinates>") == 0) inCoords = true;
    if (text.compare(i, 14, "</coordinates>") == 0) inCoords = false;
    split += (inCoords && text[i] == ' ') ? '\n' : text[i];
  }
  const std::string lines = dir + "/lines.kml";
  kvtest::writeFile(lines, split);
  for (const std::string& f : {kml, lines}) {
    SCOPED_TRACE(f);
    TgobArray g;
    Tkml r;
    ASSERT_TRUE(r.doImport(g, f)) << r.err();
    kmlExpectSame(kmlOurFeatures(g), kmlOgrFeatures(f));
    EXPECT_EQ(r.skipped, 0);
    ASSERT_EQ(g.count(), 5);
    EXPECT_EQ(g.getItem(2)->obType(), o_polyGon);
    EXPECT_EQ(g.getItem(2)->xy.size(), 2u); // the hole
  }
}

// The reader's rules, one file each.
TEST(Kml, ReaderRules) {
  const std::string dir = kvtest::freshDir("kml-rules");
  struct Case {
    const char* id;
    const char* body;
    const char* objects; // type:caption:feature:points per part
    int32_t skipped;
  };
  const Case cases[] = {
      {"name-1 a name after the Point is its Placemark's",
       "<Placemark><Point><coordinates>1,2</coordinates></Point><name>P</name></Placemark>"
       "<Placemark><name>Q</name><Point><coordinates>3,4</coordinates></Point></Placemark>",
       "1:P::1 1:Q::1", 0},
      {"name-2 a Folder's name is not a geometry's",
       "<Folder><name>F</name><Placemark><Point><coordinates>1,2</coordinates></Point></Placemark>"
       "</Folder>",
       "1:::1", 0},
      {"multi-1 every geometry of a MultiGeometry takes the name",
       "<Placemark><styleUrl>#s1</styleUrl><MultiGeometry><Point><coordinates>1,2</coordinates></"
       "Point>"
       "<LineString><coordinates>1,2 3,4</coordinates></LineString></MultiGeometry><name>M</name>"
       "</Placemark>",
       "1:M:#s1:1 2:M:#s1:2", 0},
      {"tuple-1 line feeds and TABs separate tuples",
       "<Placemark><LineString><coordinates>1,2,0\n3,4,0\t5,6"
       "</coordinates></LineString></Placemark>",
       "2:::3", 0},
      {"tuple-2 a bad tuple is skipped and counted, not put at 0,0",
       "<Placemark><LineString><coordinates>1,2 x,4 5 7,8</coordinates></LineString></Placemark>",
       "2:::2", 2},
      {"poly-1 rings in order",
       "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 4,0 4,4 0,0"
       "</coordinates></LinearRing></outerBoundaryIs><innerBoundaryIs><LinearRing>"
       "<coordinates>1,1 2,1 2,2 1,1</coordinates></LinearRing></innerBoundaryIs>"
       "</Polygon></Placemark>",
       "6:::4,4", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = dir + "/case.kml";
    kvtest::writeFile(path, std::string("<?xml version=\"1.0\"?>\n<kml><Document><name>D</name>") +
                                c.body + "</Document></kml>\n");
    TgobArray g;
    Tkml r;
    ASSERT_TRUE(r.doImport(g, path)) << r.err();
    std::string got;
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      if (!got.empty()) got += " ";
      got += std::to_string(ob->obType()) + ":" + ob->caption() + ":" + ob->getcol(0) + ":";
      for (size_t p = 0; p < ob->xy.size(); ++p)
        got += (p ? "," : "") + std::to_string(ob->xy[p].size());
    }
    EXPECT_EQ(got, c.objects);
    EXPECT_EQ(r.skipped, c.skipped);
  }
  TgobArray g;
  Tkml r;
  EXPECT_FALSE(r.doImport(g, dir + "/none.kml"));
  EXPECT_NE(r.err().find("none.kml"), std::string::npos);
}

TEST(Kml, StyleColours) {
  const struct {
    const char* feature;
    const char* colour;
  } cases[] = {{"255", "cf0000ff"},      {"16711680", "cfff0000"}, {"65280", "cf00ff00"},
               {"woodland", "afffffff"}, {"", "afffffff"},         {"12x", "afffffff"}};
  for (const auto& c : cases) EXPECT_EQ(TkmlWrite::styleColour(c.feature), c.colour) << c.feature;
}

TEST(Kml, WrittenFilesReadByXmllintAndOgr) {
  const std::string dir = kvtest::freshDir("kml-write");
  epsgDatabasePath() = KV_EPSG_DB;
  TgobArray g;
  g.addColumn("kind", "", ftString);
  g.addColumn("notes", "", ftString);
  g.addColumn("height", "", ftString);
  struct Ob {
    int32_t type;
    const char* caption;
    const char* kind;
    const char* notes;
    const char* height;
    TpolyXyValues parts;
  };
  const Ob obs[] = {
      {o_point, "A & B < C", "255", "x", "", {{{530000, 180000}}}},
      {o_line, "Road \"one\"", "woods & <fields>", "", "", {{{530000, 180000}, {532000, 182500}}}},
      {o_polyGon,
       "park",
       "",
       "]]> inside",
       "",
       {{{530000, 180000}, {531000, 180000}, {531000, 181000}, {530000, 180000}},
        {{530200, 180100}, {530800, 180100}, {530800, 180300}, {530200, 180100}}}},
      {o_polyGon,
       "tall",
       "7",
       "",
       "12.5",
       {{{532000, 180000}, {533000, 180000}, {533000, 181000}, {532000, 180000}}}},
      // every part of a line, and two islands with the first one's hole listed last
      {o_line,
       "two parts",
       "",
       "",
       "",
       {{{534000, 180000}, {534500, 180500}},
        {{535000, 180000}, {535500, 180500}, {536000, 180000}}}},
      {o_polyGon,
       "islands",
       "",
       "",
       "",
       {{{537000, 180000}, {538000, 180000}, {538000, 181000}, {537000, 181000}, {537000, 180000}},
        {{539000, 180000}, {540000, 180000}, {540000, 181000}, {539000, 180000}},
        {{537200, 180200}, {537400, 180200}, {537400, 180400}, {537200, 180200}}}},
  };
  for (const Ob& o : obs) {
    Tgob* ob = g.getItem(g.add(o.type, o.parts));
    ob->fcaption = o.caption;
    ob->setcol(0, o.kind);
    ob->setcol(1, o.notes);
    ob->setcol(2, o.height);
  }
  TlatLong2 ll;
  ll.setProj(p_UKgrid);
  ll.acceptNonOSTN = true;
  const std::string file = dir + "/ours.kml";
  TkmlWrite w(file, "Map & more", "");
  w.LL = &ll;
  w.write(g, 0, 1, 2);
  ASSERT_TRUE(w.save()) << w.err();
  EXPECT_EQ(g.getItem(0)->xy[0][0].x, 530000); // the drawing is untouched
  const std::string text = kvtest::readFile(file);
  EXPECT_NE(text.find("<Style id=\"woods &amp; &lt;fields&gt;\">"), std::string::npos);
  EXPECT_NE(text.find("<color>cf0000ff</color>"), std::string::npos);
  EXPECT_NE(text.find("<styleUrl>#default</styleUrl>"), std::string::npos);
  EXPECT_NE(text.find("<description><![CDATA[255 - x]]></description>"), std::string::npos);
  EXPECT_NE(text.find(",12.5\r\n"), std::string::npos); // the curtain's height
  if (kvtest::haveTool("xmllint")) {
    auto r = kvtest::runTool({"xmllint", "--noout", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  // Our reader and ogrinfo agree on it.
  TgobArray back;
  Tkml r;
  ASSERT_TRUE(r.doImport(back, file));
  // the draped polygon: a curtain and the ground polygon; a part a line; an island a polygon
  ASSERT_EQ(back.count(), 9);
  EXPECT_EQ(back.getItem(5)->caption(), "two parts");
  EXPECT_EQ(back.getItem(6)->xy[0].size(), 3u);
  EXPECT_EQ(back.getItem(7)->xy.size(), 2u); // the first island and its hole
  EXPECT_EQ(back.getItem(8)->xy.size(), 1u);
  EXPECT_EQ(back.getItem(0)->caption(), "A & B < C");
  EXPECT_EQ(back.getItem(0)->getcol(0), "#255");
  EXPECT_EQ(back.getItem(1)->getcol(0), "#woods & <fields>");
  double lon = 0, lat = 0;
  ll.getLL(530000, 180000, lon, lat);
  EXPECT_NEAR(back.getItem(0)->xy[0][0].x, lon, 1e-6);
  EXPECT_NEAR(back.getItem(0)->xy[0][0].y, lat, 1e-6);
  if (kvtest::haveTool("ogrinfo")) {
    auto ogr = kmlOgrFeatures(file);
    ASSERT_EQ(ogr.size(), 6u);
    EXPECT_EQ(ogr[4].rings.size(), 2u);
    EXPECT_EQ(ogr[5].rings.size(), 3u);
    EXPECT_EQ(ogr[0].name, "A & B < C");
    EXPECT_EQ(ogr[1].name, "Road \"one\"");
    EXPECT_EQ(ogr[2].rings.size(), 2u);
    kmlExpectSame(kmlOurFeatures(back), ogr);
  }
  epsgDatabasePath().clear();
}

// LookAt: range, heading and tilt of an observer above the ground looking
// at a target on it, six decimals; the file stays valid KML.
TEST(Kml, LookAt) {
  const std::string dir = kvtest::freshDir("kml-look");
  struct Case {
    const char* id;
    double x, y, h, tx, ty;
    const char* lines; // the element's lines after <LookAt>
  } cases[] = {
      {"look-1 north at 45 degrees", 0, 0, 100, 0, 100,
       "<longitude>0.000000</longitude>|<latitude>100.000000</latitude>|<range>141.421356</range>|"
       "<tilt>45.000000</tilt>|<heading>0.000000</heading>"},
      {"look-2 west, low", 10, 10, 0, 0, 10,
       "<longitude>0.000000</longitude>|<latitude>10.000000</latitude>|<range>10.000000</range>|"
       "<tilt>90.000000</tilt>|<heading>270.000000</heading>"},
      {"look-3 straight down", 5, 5, 30, 5, 5,
       "<longitude>5.000000</longitude>|<latitude>5.000000</latitude>|<range>30.000000</range>|"
       "<tilt>0.000000</tilt>|<heading>0.000000</heading>"},
      {"look-4 south-east", 0, 0, 3, 3, -3,
       "<longitude>3.000000</longitude>|<latitude>-3.000000</latitude>|<range>5.196152</range>|"
       "<tilt>54.735610</tilt>|<heading>135.000000</heading>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TkmlWrite w(dir + "look.kml");
    w.lookAt(c.x, c.y, c.h, c.tx, c.ty);
    std::string want = "<LookAt>|" + std::string(c.lines) + "|</LookAt>", got;
    const auto at = std::find(w.list.begin(), w.list.end(), "<LookAt>");
    ASSERT_NE(at, w.list.end());
    for (auto i = at; i != w.list.end(); ++i) got += (got.empty() ? "" : "|") + *i;
    EXPECT_EQ(got, want);
    ASSERT_TRUE(w.save());
  }
  if (kvtest::haveTool("xmllint")) {
    EXPECT_EQ(kvtest::runTool({"xmllint", "--noout", dir + "look.kml"}).exitCode, 0);
  }
  // the target converted from the grid
  epsgDatabasePath() = KV_EPSG_DB;
  TlatLong2 ll;
  ll.setProj(p_UKgrid);
  ll.acceptNonOSTN = true;
  TkmlWrite w(dir + "grid.kml");
  w.LL = &ll;
  w.lookAt(530000, 179000, 1000, 530000, 180000);
  double lon = 0, lat = 0;
  ll.getLL(530000, 180000, lon, lat);
  const auto at = std::find(w.list.begin(), w.list.end(), "<LookAt>");
  ASSERT_LE(at + 6, w.list.end());
  EXPECT_EQ(at[1], "<longitude>" + std::to_string(lon) + "</longitude>");
  EXPECT_EQ(at[3], "<range>1414.213562</range>");
  epsgDatabasePath().clear();
}

TEST(Kml, EmptyExportAndFailedWrite) {
  const std::string dir = kvtest::freshDir("kml-empty");
  TgobArray g;
  TkmlWrite w(dir + "/empty.kml");
  w.write(g, 0, 1, 2);
  ASSERT_TRUE(w.save());
  const std::string text = kvtest::readFile(dir + "/empty.kml");
  EXPECT_EQ(text.find("<Placemark>"), std::string::npos);
  EXPECT_NE(text.find("<name>empty</name>"), std::string::npos);
  EXPECT_TRUE(text.ends_with("</Document>\r\n</kml>\r\n"));
  TkmlWrite bad(dir + "/missing/folder/x.kml");
  EXPECT_FALSE(bad.save());
  EXPECT_NE(bad.err().find("x.kml"), std::string::npos);
}
