// GPX reading and writing: files made by ogr2ogr and gpsbabel read with the
// coordinates and names ogrinfo gives; our files judged by xmllint, ogrinfo
// and gpsbabel; the reader's rules on odd items in one table.
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "formats/r_gpx.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// One item as both sides list it: its name and its parts' points.
struct GpxItem {
  std::string name;
  std::vector<std::vector<std::pair<double, double>>> parts;
};

// The features of the named layers of `ogrinfo -al`, in layer order: the
// "name" field and the geometry's parts (POINT, LINESTRING, MULTILINESTRING).
std::vector<GpxItem> gpxOgrItems(const std::string& file) {
  auto r = kvtest::runTool({"ogrinfo", "-al", "-q", file, "waypoints", "routes", "tracks"});
  std::vector<GpxItem> out;
  std::istringstream in(r.out);
  std::string line;
  const std::regex num(R"(-?[0-9.]+(e[-+]?[0-9]+)?)");
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0)
      out.emplace_back();
    else if (!out.empty() && line.rfind("  name (String) = ", 0) == 0)
      out.back().name = line.substr(18);
    else if (!out.empty() && (line.rfind("  POINT", 0) == 0 || line.rfind("  LINESTRING", 0) == 0 ||
                              line.rfind("  MULTILINESTRING", 0) == 0)) {
      // parts are the bracketed runs of numbers
      std::string geom = line.substr(line.find('('));
      if (line.find("MULTI") == std::string::npos) geom = "(" + geom + ")";
      size_t i = 1;
      while ((i = geom.find('(', i)) != std::string::npos) {
        const size_t e = geom.find(')', i);
        const std::string run = geom.substr(i + 1, e - i - 1);
        std::vector<double> v;
        for (auto it = std::sregex_iterator(run.begin(), run.end(), num);
             it != std::sregex_iterator(); ++it)
          v.push_back(std::stod(it->str()));
        out.back().parts.emplace_back();
        for (size_t k = 0; k + 1 < v.size(); k += 2)
          out.back().parts.back().push_back({v[k], v[k + 1]});
        i = e;
      }
    }
  }
  return out;
}

std::vector<GpxItem> gpxOurItems(TgobArray& g) {
  std::vector<GpxItem> out;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    GpxItem it{ob->caption(), {}};
    for (const Txyvalues& part : ob->xy) {
      it.parts.emplace_back();
      for (const xyrec& p : part) it.parts.back().push_back({p.x, p.y});
    }
    out.push_back(it);
  }
  return out;
}

void gpxExpectSame(const std::vector<GpxItem>& ours, const std::vector<GpxItem>& ogr) {
  ASSERT_EQ(ours.size(), ogr.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i) + " " + ogr[i].name);
    EXPECT_EQ(ours[i].name, ogr[i].name);
    ASSERT_EQ(ours[i].parts.size(), ogr[i].parts.size());
    for (size_t p = 0; p < ours[i].parts.size(); ++p) {
      ASSERT_EQ(ours[i].parts[p].size(), ogr[i].parts[p].size());
      for (size_t k = 0; k < ours[i].parts[p].size(); ++k) {
        EXPECT_NEAR(ours[i].parts[p][k].first, ogr[i].parts[p][k].first, 1e-9);
        EXPECT_NEAR(ours[i].parts[p][k].second, ogr[i].parts[p][k].second, 1e-9);
      }
    }
  }
}

// Waypoints, a route and a track of two segments as GeoJSON, made into a GPX
// file by ogr2ogr through a GeoPackage of three layers.
std::string gpxMadeByOgr(const std::string& dir) {
  kvtest::writeFile(dir + "/pts.geojson",
                    R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"A & B < C","desc":"first"},"geometry":{"type":"Point","coordinates":[-1.2345678901,51.123456789]}},
{"type":"Feature","properties":{"name":"Caf\u00e9","sym":"Flag"},"geometry":{"type":"Point","coordinates":[0.5,52.25]}}]})");
  kvtest::writeFile(dir + "/rte.geojson",
                    R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Route one"},"geometry":{"type":"LineString","coordinates":[[-1.1,51.1],[-1.2,51.2],[-1.3,51.25]]}}]})");
  kvtest::writeFile(dir + "/trk.geojson",
                    R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Track two"},"geometry":{"type":"MultiLineString","coordinates":[[[-2.0,53.0],[-2.1,53.1]],[[-2.5,53.5],[-2.6,53.6],[-2.7,53.65]]]}}]})");
  const std::string gpkg = dir + "/src.gpkg", gpx = dir + "/ogr.gpx";
  EXPECT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "GPKG", gpkg, dir + "/pts.geojson", "-nln", "waypoints"})
          .exitCode,
      0);
  EXPECT_EQ(kvtest::runTool({"ogr2ogr", "-update", gpkg, dir + "/rte.geojson", "-nln", "routes"})
                .exitCode,
            0);
  EXPECT_EQ(kvtest::runTool({"ogr2ogr", "-update", gpkg, dir + "/trk.geojson", "-nln", "tracks"})
                .exitCode,
            0);
  EXPECT_EQ(kvtest::runTool({"ogr2ogr", "-f", "GPX", gpx, gpkg}).exitCode, 0);
  return gpx;
}

} // namespace

TEST(Gpx, ReadsFilesMadeByOgrAndGpsbabel) {
  if (!kvtest::haveTool("ogr2ogr")) GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
  const std::string dir = kvtest::freshDir("gpx-ogr");
  const std::string ogr = gpxMadeByOgr(dir);
  std::vector<std::string> files{ogr};
  if (kvtest::haveTool("gpsbabel")) {
    const std::string babel = dir + "/babel.gpx";
    auto r =
        kvtest::runTool({"gpsbabel", "-i", "gpx", "-f", ogr, "-o", "gpx,gpxver=1.1", "-F", babel});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    files.push_back(babel);
  }
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    TgobArray g;
    Tgpx r;
    ASSERT_TRUE(r.read(g, f)) << r.err();
    gpxExpectSame(gpxOurItems(g), gpxOgrItems(f));
    ASSERT_EQ(g.count(), 4);
    EXPECT_EQ(g.getItem(0)->obType(), o_point);
    EXPECT_EQ(g.getItem(1)->getcol(0), "Flag"); // feature: the waypoint's sym
    EXPECT_EQ(g.getItem(0)->getcol(1), "first");
    EXPECT_EQ(g.getItem(3)->obType(), o_line);
    EXPECT_EQ(g.getItem(3)->xy.size(), 2u); // one part per segment
    EXPECT_TRUE(r.warnings.empty());
  }
}

// The reader's rules on odd items, one file each.
TEST(Gpx, ReaderRules) {
  const std::string dir = kvtest::freshDir("gpx-rules");
  struct Case {
    const char* id;
    const char* body;
    const char* items; // type:caption:points per part, joined by " "
    int32_t skipped;
  };
  const Case cases[] = {
      {"wpt-1 self-closing", R"(<wpt lat="51" lon="-1"/><wpt lat="52" lon="-2"></wpt>)",
       "1:1:1 1:2:1", 0},
      {"wpt-2 no numeric position is skipped, not put at 0,0",
       R"(<wpt lat="51"><name>a</name></wpt><wpt lat="x" lon="1"/><wpt lat="1" lon="2"><name>b</name></wpt>)",
       "1:b:1", 2},
      {"wpt-3 line breaks between attributes",
       "<wpt\nlat=\"51\"\r\n\tlon=\"-1\"><name>x</name><desc>d</desc></wpt>", "1:x:1", 0},
      {"name-1 description names an unnamed item",
       R"(<wpt lat="1" lon="1"><desc>only</desc></wpt>)", "1:only:1", 0},
      {"trk-1 segments stay apart, repeated points dropped",
       R"(<trk><name>T</name><trkseg><trkpt lat="1" lon="1"/><trkpt lat="1" lon="1"/><trkpt lat="2" lon="2"/></trkseg><trkseg><trkpt lat="5" lon="5"/><trkpt lat="6" lon="6"/></trkseg></trk>)",
       "2:T:2,2", 0},
      {"trk-2 a bad point is skipped and counted",
       R"(<trk><trkseg><trkpt lat="1" lon="1"/><trkpt lon="2"/><trkpt lat="3" lon="3"/></trkseg></trk>)",
       "2:1:2", 1},
      {"rte-1 route name before point names",
       R"(<rte><rtept lat="1" lon="1"><name>p1</name></rtept><rtept lat="2" lon="2"><name>p2</name></rtept><name>R</name></rte>)",
       "2:R:2", 0},
      {"rte-2 first point name names an unnamed route",
       R"(<rte><rtept lat="1" lon="1"><name>p1</name></rtept><rtept lat="2" lon="2"><name>p2</name></rtept></rte>)",
       "2:p1:2", 0},
      {"ent-1 references decode", R"(<wpt lat="1" lon="1"><name>A &amp; B</name></wpt>)",
       "1:A & B:1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = dir + "/case.gpx";
    kvtest::writeFile(path, std::string("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">") + c.body +
                                "</gpx>\n");
    TgobArray g;
    Tgpx r;
    ASSERT_TRUE(r.read(g, path)) << r.err();
    std::string got;
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      if (!got.empty()) got += " ";
      got += std::to_string(ob->obType()) + ":" + ob->caption() + ":";
      for (size_t p = 0; p < ob->xy.size(); ++p)
        got += (p ? "," : "") + std::to_string(ob->xy[p].size());
    }
    EXPECT_EQ(got, c.items);
    EXPECT_EQ(r.skipped, c.skipped);
    EXPECT_EQ(r.warnings.empty(), c.skipped == 0);
  }
}

TEST(Gpx, CutAndMissingFiles) {
  const std::string dir = kvtest::freshDir("gpx-cut");
  TgobArray g;
  Tgpx r;
  EXPECT_FALSE(r.read(g, dir + "/none.gpx"));
  EXPECT_NE(r.err().find("none.gpx"), std::string::npos) << r.err();
  EXPECT_EQ(g.getColumns().getcount(), 2); // the columns are there all the same
  // A file cut inside a track keeps what was read and says where it stopped.
  const std::string full =
      R"(<gpx><wpt lat="1" lon="2"><name>w</name></wpt><trk><trkseg><trkpt lat="3" lon="4"/><trkpt lat="5" lon="6"/><trkpt lat="7")";
  kvtest::writeFile(dir + "/cut.gpx", full);
  ASSERT_TRUE(r.read(g, dir + "/cut.gpx"));
  ASSERT_EQ(g.count(), 2);
  EXPECT_EQ(g.getItem(1)->xy[0].size(), 2u);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("ends inside a tag"), std::string::npos) << r.warnings[0];
  // Every cut of a small file reads cleanly.
  for (size_t n = 0; n <= full.size(); ++n) {
    kvtest::writeFile(dir + "/cut.gpx", full.substr(0, n));
    EXPECT_TRUE(r.read(g, dir + "/cut.gpx"));
  }
  double x1, y1, x2, y2;
  kvtest::writeFile(dir + "/b.gpx", R"(<gpx><wpt lat="1" lon="2"/><wpt lat="-3" lon="4"/></gpx>)");
  ASSERT_TRUE(GpxBounds(dir + "/b.gpx", x1, y1, x2, y2));
  EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({2, -3, 4, 1}));
}

namespace {

// A drawing of points and lines in the British National Grid.
void gpxGridDrawing(TgobArray& g) {
  g.addColumn("kind", "", ftString);
  g.addColumn("notes", "", ftString);
  g.addColumn("height", "", ftString);
  const struct {
    int32_t type;
    const char* caption;
    const char* kind;
    const char* notes;
    const char* height;
    TpolyXyValues parts;
  } obs[] = {
      {o_point, "A & B < C", "Flag", "note ]]> with <b>", "12.5", {{{530000, 180000}}}},
      {o_point, "", "quote\"s", "", "", {{{531000, 181000}}}},
      {o_line,
       "Road 'one'",
       "",
       "desc & more",
       "",
       {{{530000, 180000}, {532000, 182500}, {533000, 181000}}}},
      // a track: a segment per part, a closed one per ring
      {o_line,
       "two parts",
       "path",
       "",
       "",
       {{{530000, 180000}, {530500, 180500}},
        {{531000, 180000}, {531500, 180500}, {532000, 180000}}}},
      {o_polyGon,
       "field",
       "",
       "",
       "",
       {{{534000, 180000}, {535000, 180000}, {535000, 181000}},
        {{534200, 180200}, {534400, 180200}, {534400, 180400}, {534200, 180200}}}},
  };
  for (const auto& o : obs) {
    const int32_t i = g.add(o.type, o.parts);
    Tgob* ob = g.getItem(i);
    ob->fcaption = o.caption;
    ob->setcol(0, o.kind);
    ob->setcol(1, o.notes);
    ob->setcol(2, o.height);
  }
}

} // namespace

TEST(Gpx, WrittenFilesReadByXmllintOgrAndGpsbabel) {
  const std::string dir = kvtest::freshDir("gpx-write");
  TgobArray g;
  gpxGridDrawing(g);
  std::vector<Txyvalues> before;
  for (int32_t i = 0; i < g.count(); ++i) before.push_back(g.getItem(i)->xy[0]);
  epsgDatabasePath() = KV_EPSG_DB;
  TlatLong2 ll;
  ll.setProj(p_UKgrid);
  ll.acceptNonOSTN = true;
  const std::string file = dir + "/ours.gpx";
  TgpxWrite w(file);
  w.LL = &ll;
  w.write(g, 0, 1, 2);
  ASSERT_TRUE(w.save()) << w.err();
  EXPECT_EQ(w.written, 5);
  EXPECT_EQ(w.unconverted, 0);
  // The drawing keeps its own coordinates, bit for bit.
  for (int32_t i = 0; i < g.count(); ++i) {
    const Txyvalues& now = g.getItem(i)->xy[0];
    ASSERT_EQ(now.size(), before[size_t(i)].size());
    for (size_t k = 0; k < now.size(); ++k) {
      EXPECT_EQ(now[k].x, before[size_t(i)][k].x);
      EXPECT_EQ(now[k].y, before[size_t(i)][k].y);
    }
  }
  const std::string text = kvtest::readFile(file);
  EXPECT_NE(text.find("<name>A &amp; B &lt; C</name>"), std::string::npos);
  EXPECT_NE(text.find("<ele>12.500000</ele>"), std::string::npos);
  // no time or height the drawing does not hold: the document's own time only
  const auto count = [&text](const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<ele>"), 1u);
  EXPECT_EQ(count("<time>"), 1u);
  EXPECT_NE(text.find("\r\n</gpx>\r\n"), std::string::npos);
  if (kvtest::haveTool("xmllint")) {
    auto r = kvtest::runTool({"xmllint", "--noout", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  // Read back by our reader: names, features and descriptions whole.
  TgobArray back;
  Tgpx r;
  ASSERT_TRUE(r.read(back, file));
  ASSERT_EQ(back.count(), 5);
  EXPECT_EQ(back.getItem(3)->caption(), "two parts");
  ASSERT_EQ(back.getItem(3)->xy.size(), 2u);
  EXPECT_EQ(back.getItem(3)->xy[1].size(), 3u);
  ASSERT_EQ(back.getItem(4)->xy.size(), 2u);
  for (const Txyvalues& ring : back.getItem(4)->xy) {
    ASSERT_EQ(ring.size(), 4u); // closed
    EXPECT_EQ(ring.front().x, ring.back().x);
    EXPECT_EQ(ring.front().y, ring.back().y);
  }
  EXPECT_EQ(back.getItem(0)->caption(), "A & B < C");
  EXPECT_EQ(back.getItem(0)->getcol(0), "Flag");
  EXPECT_EQ(back.getItem(0)->getcol(1), "note ]]> with <b>");
  EXPECT_EQ(back.getItem(1)->getcol(0), "quote\"s");
  EXPECT_EQ(back.getItem(2)->caption(), "Road 'one'");
  double lon = 0, lat = 0;
  ll.getLL(530000, 180000, lon, lat);
  EXPECT_NEAR(back.getItem(0)->xy[0][0].x, lon, 1e-6);
  EXPECT_NEAR(back.getItem(0)->xy[0][0].y, lat, 1e-6);
  if (kvtest::haveTool("ogrinfo")) {
    const auto items = gpxOgrItems(file);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].name, "A & B < C");
    EXPECT_EQ(items[2].name, "Road 'one'");
    EXPECT_EQ(items[2].parts[0].size(), 3u);
    EXPECT_EQ(items[3].name, "two parts");
    ASSERT_EQ(items[3].parts.size(), 2u);
    EXPECT_EQ(items[3].parts[1].size(), 3u);
    ASSERT_EQ(items[4].parts.size(), 2u);
    EXPECT_EQ(items[4].parts[0].size(), 4u);
    const auto info = kvtest::runTool({"ogrinfo", "-al", "-q", file, "waypoints"});
    const size_t second = info.out.find("OGRFeature(waypoints):1");
    ASSERT_NE(second, std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("ele (Real)", second), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("time (DateTime) = 2"), std::string::npos) << info.out;
  }
  if (kvtest::haveTool("gpsbabel")) {
    // The waypoints, then the route's points, each with a header line.
    const struct {
      const char* kind;
      size_t lines;
      const char* has;
    } lists[] = {{"-w", 3, "A & B < C"}, {"-r", 4, "Road 'one'"}};
    for (const auto& l : lists) {
      auto b =
          kvtest::runTool({"gpsbabel", l.kind, "-i", "gpx", "-f", file, "-o", "unicsv", "-F", "-"});
      ASSERT_EQ(b.exitCode, 0) << b.err;
      size_t lines = 0;
      for (char c : b.out) lines += c == '\n';
      EXPECT_EQ(lines, l.lines) << b.out;
      EXPECT_NE(b.out.find(l.has), std::string::npos) << b.out;
    }
  }
  epsgDatabasePath().clear();
}

TEST(Gpx, EmptyExportAndFailedWrite) {
  const std::string dir = kvtest::freshDir("gpx-empty");
  TgobArray g;
  {
    TgpxWrite w(dir + "/empty.gpx");
    w.write(g, 0, 1, 2);
    ASSERT_TRUE(w.save());
  }
  const std::string text = kvtest::readFile(dir + "/empty.gpx");
  EXPECT_EQ(text.find("<bounds"), std::string::npos); // no box turned inside out
  EXPECT_TRUE(text.ends_with("\r\n</gpx>\r\n"));
  if (kvtest::haveTool("xmllint")) {
    EXPECT_EQ(kvtest::runTool({"xmllint", "--noout", dir + "/empty.gpx"}).exitCode, 0);
  }
  // A target that cannot be written is reported, and the old file stays.
  gpxGridDrawing(g);
  TgpxWrite bad(dir + "/no/such/folder/x.gpx");
  bad.write(g, 0, 1, 2);
  EXPECT_FALSE(bad.save());
  EXPECT_NE(bad.err().find("x.gpx"), std::string::npos) << bad.err();
}
