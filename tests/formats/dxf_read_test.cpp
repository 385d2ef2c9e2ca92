// DXF reading: files ezdxf writes (R12, R2000 and a UTF-8 R2007 file) read
// with every placed vertex where ezdxf's own expansion of the inserts puts
// it; the edge cases of the format as small files; hostile files (self- and
// mutually inserting blocks, deep and fanned-out nesting, huge counts,
// binary DXF, cut files) fail or are skipped in bounded memory and time.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_dxf.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "tests/formats/dxf_fixture.h"

using namespace korvane;

namespace {

using dxftest::file;

// One segment of a polyline with arcs as ezdxf places it: a straight line
// from p0 to p1, or the curve c + a cos t + b sin t for t from t0 to t1 (an
// arc, or the ellipse an arc becomes under unequal scales).
struct DxfSegment {
  bool curve = false, arc = false;
  xyrec p0, p1;  // line
  xyrec c, a, b; // curve
  double t0 = 0, t1 = 0;
  xyrec at(double t) const {
    return {c.x + a.x * std::cos(t) + b.x * std::sin(t),
            c.y + a.y * std::cos(t) + b.y * std::sin(t)};
  }
  // The parameter of the curve's point nearest p (exact for a point on it).
  double param(const xyrec& p) const {
    const double det = a.x * b.y - b.x * a.y;
    const double dx = p.x - c.x, dy = p.y - c.y;
    return std::atan2((a.x * dy - a.y * dx) / det, (b.y * dx - b.x * dy) / det);
  }
};

struct DxfExpected {
  std::string kind, layer;
  double height = 0, rotation = 0;
  std::vector<xyrec> pts;
  std::vector<DxfSegment> segs; // "path": a polyline with arcs
};

std::vector<DxfExpected> dxfReadExpected(const std::string& path) {
  std::vector<DxfExpected> out;
  std::istringstream in(dxftest::script({"expect", path}));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    DxfExpected e;
    size_t n = 0;
    l >> e.kind;
    if (e.kind == "path") {
      l >> e.kind >> e.layer >> n;
      for (size_t i = 0; i < n; ++i) {
        DxfSegment s;
        std::string t;
        l >> t;
        if (t == "L") {
          l >> s.p0.x >> s.p0.y >> s.p1.x >> s.p1.y;
        } else {
          int arc = 0;
          s.curve = true;
          l >> arc >> s.c.x >> s.c.y >> s.a.x >> s.a.y >> s.b.x >> s.b.y >> s.t0 >> s.t1;
          s.arc = arc == 1;
          s.p0 = s.at(s.t0), s.p1 = s.at(s.t1);
        }
        e.segs.push_back(s);
      }
      out.push_back(e);
      continue;
    }
    l >> e.layer >> e.height >> e.rotation >> n;
    for (size_t i = 0; i < n; ++i) {
      xyrec p;
      l >> p.x >> p.y;
      e.pts.push_back(p);
    }
    out.push_back(e);
  }
  return out;
}

bool dxfReadNear(const xyrec& p, const xyrec& q, double tol) {
  return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol;
}

// Checks a drawn polyline against ezdxf's segments: the vertices run through
// every segment's ends in order (either way along an arc, which ezdxf keeps
// counter-clockwise), every vertex between them lies on the curve within
// its range to 1e-9, and an arc's chords span at most 4 degrees, so none
// strays from the arc by more than r (1 - cos 2 deg).
void dxfReadCheckPath(const Txyvalues& v, const std::vector<DxfSegment>& segs) {
  constexpr double tol = 1e-9, step = 4 * M_PI / 180 + 1e-9;
  ASSERT_FALSE(v.empty());
  size_t at = 0;
  for (size_t k = 0; k < segs.size(); ++k) {
    SCOPED_TRACE("segment " + std::to_string(k));
    const DxfSegment& s = segs[k];
    const bool forward = dxfReadNear(v[at], s.p0, tol);
    ASSERT_TRUE(forward || (s.curve && dxfReadNear(v[at], s.p1, tol)))
        << "vertex " << at << " (" << v[at].x << ", " << v[at].y
        << ") is not at the segment's start";
    const xyrec end = forward ? s.p1 : s.p0;
    if (!s.curve) {
      ASSERT_LT(at + 1, v.size());
      EXPECT_TRUE(dxfReadNear(v[at + 1], end, tol)) << "vertex " << at + 1;
      ++at;
      continue;
    }
    double last = forward ? s.t0 : s.t1;
    size_t i = at + 1;
    for (; i < v.size() && !dxfReadNear(v[i], end, tol); ++i) {
      double t = s.param(v[i]);
      while (t < s.t0 - 1e-12) t += 2 * M_PI;
      EXPECT_LE(t, s.t1 + 1e-9) << "vertex " << i << " beyond the arc";
      EXPECT_TRUE(dxfReadNear(v[i], s.at(t), tol)) << "vertex " << i << " off the curve";
      if (s.arc) {
        EXPECT_LE(std::fabs(t - last), step) << "vertex " << i;
      }
      last = t;
    }
    ASSERT_LT(i, v.size()) << "the segment's end is never reached";
    if (s.arc) {
      EXPECT_LE(std::fabs((forward ? s.t1 : s.t0) - last), step);
    }
    at = i;
  }
  EXPECT_EQ(at + 1, v.size()) << "vertices beyond the last segment";
}

// The reader's notes of paper space and heights, with their counts, as
// "paper N; flat N" (none: 0).
std::string dxfReadNotes(const std::vector<std::string>& problems) {
  int paper = 0, flat = 0;
  for (const std::string& p : problems) {
    const int n = std::atoi(p.c_str() + (p.rfind("DXF: ", 0) == 0 ? 5 : 0));
    if (p.find("in paper space") != std::string::npos)
      paper += n;
    else if (p.find("heights vary") != std::string::npos)
      flat += n;
    else
      ADD_FAILURE() << p;
  }
  return "paper " + std::to_string(paper) + "; flat " + std::to_string(flat);
}

// The same of ogrinfo's features: those with PaperSpace set, and those of
// model space whose z varies.
std::string dxfReadOgrNotes(const std::string& path) {
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-ro", "-q", "-al", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  int paper = 0, flat = 0;
  std::istringstream in(r.out);
  std::string line;
  bool inPaper = false;
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) inPaper = false;
    if (line.find("PaperSpace (Integer(Boolean)) = 1") != std::string::npos) {
      inPaper = true;
      ++paper;
    }
    if (inPaper || line.find(" Z (") == std::string::npos) continue;
    std::string t = line.substr(line.find('('));
    for (char& c : t)
      if (c == '(' || c == ')' || std::isupper(uint8_t(c))) c = ' ';
    std::istringstream tuples(t);
    std::string tuple;
    std::vector<double> zs;
    while (std::getline(tuples, tuple, ',')) {
      std::istringstream nums(tuple);
      double x = 0, y = 0, z = 0;
      if (nums >> x >> y >> z) zs.push_back(z);
    }
    for (double z : zs)
      if (std::fabs(z - zs.front()) > 1e-9 * (1 + std::fabs(zs.front()))) {
        ++flat;
        break;
      }
  }
  return "paper " + std::to_string(paper) + "; flat " + std::to_string(flat);
}

const std::string& dxfReadFixtures() {
  static const std::string dir = [] {
    const std::string d = kvtest::freshDir("dxf-ezdxf");
    dxftest::script({"make", d});
    // GDAL's DXF writer: points, lines (a multi-line as two) and a polygon
    // with a hole (written as a HATCH, judged against ogrinfo below).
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

// The WKT of every feature ogrinfo reads, in order.
std::vector<std::string> dxfReadOgrWkt(const std::string& path) {
  const auto r = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> out;
  std::istringstream in(r.out);
  std::string line;
  static const std::regex geom(R"(^  ((MULTI)?(POINT|LINESTRING|POLYGON)( Z)? \(.*)$)");
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, geom)) out.push_back(m[1].str());
  return out;
}

// The kind and the rings of x, y of a WKT of ogrinfo's (z dropped).
struct DxfOgrGeom {
  std::string kind; // POINT, LINESTRING, POLYGON
  std::vector<Txyvalues> rings;
};
DxfOgrGeom dxfReadParseWkt(const std::string& wkt) {
  DxfOgrGeom g;
  g.kind = wkt.substr(0, wkt.find(' '));
  // every innermost "( ... )" is a ring
  size_t at = 0;
  while ((at = wkt.find('(', at)) != std::string::npos) {
    const size_t close = wkt.find(')', at);
    const size_t next = wkt.find('(', at + 1);
    if (close == std::string::npos) break;
    if (next != std::string::npos && next < close) {
      at = next;
      continue;
    }
    Txyvalues ring;
    std::istringstream pts(wkt.substr(at + 1, close - at - 1));
    std::string pt;
    while (std::getline(pts, pt, ',')) {
      std::istringstream v(pt);
      xyrec p;
      v >> p.x >> p.y;
      ring.push_back(p);
    }
    g.rings.push_back(ring);
    at = close;
  }
  return g;
}

// Area of a polygon's outline less its holes.
double dxfReadArea(const Tgob& ob) {
  double total = 0;
  for (size_t k = 0; k < ob.xy.size(); ++k) {
    double a = 0;
    const Txyvalues& r = ob.xy[k];
    for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
    total += (k == 0 ? 1 : -1) * std::fabs(a) / 2;
  }
  return total;
}

} // namespace

// GDAL writes polygons as HATCH entities: each reads as ogrinfo reads it,
// holes and all, and every other feature of the file as before.
TEST(DxfRead, GdalHatchesReadAsOgrinfoReadsThem) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string d = kvtest::freshDir("dxf-ogr-hatch");
  ASSERT_TRUE(kvtest::writeFile(d + "p.geojson",
                                R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0],[0,100],[100,100],[100,0],[0,0]],[[10,10],[20,10],[20,20],[10,10]],[[50,50],[60,50],[60,60],[50,50]]]}},
{"type":"Feature","properties":{},"geometry":{"type":"MultiPolygon","coordinates":[[[[200,0],[200,50],[250,50],[200,0]]],[[[300.125,0],[300,50],[350,50.5],[300.125,0]]]]}},
{"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[5,5]]}},
{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[451000.5,206000.25]}}
]})"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "DXF", d + "p.dxf", d + "p.geojson"}).exitCode, 0);
  for (const std::string& path : {d + "p.dxf", dxfReadFixtures() + "ogr.dxf"}) {
    SCOPED_TRACE(path);
    const std::vector<std::string> want = dxfReadOgrWkt(path);
    TgobArray g;
    TReadDxf r(g);
    r.filename = path;
    ASSERT_TRUE(r.doImport()) << r.err();
    EXPECT_TRUE(r.problems.empty()) << r.problems[0];
    ASSERT_EQ(g.getcount(), int32_t(want.size()));
    for (int32_t i = 0; i < g.getcount(); ++i) {
      SCOPED_TRACE("object " + std::to_string(i) + ": " + want[size_t(i)]);
      const DxfOgrGeom w = dxfReadParseWkt(want[size_t(i)]);
      const Tgob& ob = *g.getItem(i);
      EXPECT_EQ(ob.obType(), w.kind == "POINT"        ? o_point
                             : w.kind == "LINESTRING" ? o_line
                                                      : o_polyGon);
      ASSERT_EQ(ob.xy.size(), w.rings.size());
      for (size_t k = 0; k < w.rings.size(); ++k) {
        ASSERT_EQ(ob.xy[k].size(), w.rings[k].size()) << "ring " << k;
        for (size_t j = 0; j < w.rings[k].size(); ++j) {
          EXPECT_NEAR(ob.xy[k][j].x, w.rings[k][j].x, 1e-9);
          EXPECT_NEAR(ob.xy[k][j].y, w.rings[k][j].y, 1e-9);
        }
      }
    }
  }
}

// Boundary paths of edges (lines, arcs either way, elliptic arcs) and of
// bulged polylines read as the polygon GDAL reads, to the chord error of
// arcs; a hatch of a spline edge is left out and reported with the entity
// types this reader does not read.
TEST(DxfRead, HatchEdgesArcsAndSkippedEntities) {
  KV_NEED_TOOL("ogrinfo");
  using P = std::vector<std::pair<int, std::string>>;
  // A 100 x 60 box whose right side is a half circle bulging out (drawn
  // counter-clockwise), with a hole of a circle drawn clockwise and a hole
  // of a whole ellipse.
  const P edges = {
      {0, "HATCH"}, {8, "A"},  {10, "0"},   {20, "0"},   {30, "0"},   {2, "SOLID"}, {70, "1"},
      {71, "0"},    {91, "3"}, {92, "1"},   {93, "4"},   {72, "1"},   {10, "0"},    {20, "0"},
      {11, "100"},  {21, "0"}, {72, "2"},   {10, "100"}, {20, "30"},  {40, "30"},   {50, "270"},
      {51, "90"},   {73, "1"}, {72, "1"},   {10, "100"}, {20, "60"},  {11, "0"},    {21, "60"},
      {72, "1"},    {10, "0"}, {20, "60"},  {11, "0"},   {21, "0"},   {97, "0"},    {92, "16"},
      {93, "1"},    {72, "2"}, {10, "30"},  {20, "30"},  {40, "10"},  {50, "0"},    {51, "360"},
      {73, "0"},    {97, "0"}, {92, "16"},  {93, "1"},   {72, "3"},   {10, "70"},   {20, "30"},
      {11, "15"},   {21, "0"}, {40, "0.5"}, {50, "0"},   {51, "360"}, {73, "1"},    {97, "0"},
      {75, "0"},    {76, "1"}, {98, "1"},   {10, "1"},   {20, "1"}};
  // A square whose top edge bulges into a half circle, as a polyline path.
  const P bulged = {{0, "HATCH"}, {8, "B"},    {10, "0"},  {20, "0"}, {30, "0"},   {2, "SOLID"},
                    {70, "1"},    {71, "0"},   {91, "1"},  {92, "2"}, {72, "1"},   {73, "1"},
                    {93, "4"},    {10, "200"}, {20, "0"},  {42, "0"}, {10, "240"}, {20, "0"},
                    {42, "0"},    {10, "240"}, {20, "40"}, {42, "1"}, {10, "200"}, {20, "40"},
                    {42, "0"},    {97, "0"},   {75, "0"},  {76, "1"}, {98, "0"}};
  const P spline = {{0, "HATCH"}, {8, "C"},  {10, "0"},  {20, "0"}, {30, "0"}, {2, "SOLID"},
                    {70, "1"},    {71, "0"}, {91, "1"},  {92, "1"}, {93, "1"}, {72, "4"},
                    {94, "3"},    {73, "0"}, {74, "0"},  {95, "8"}, {96, "4"}, {40, "0"},
                    {10, "0"},    {20, "0"}, {10, "5"},  {20, "5"}, {97, "0"}, {75, "0"},
                    {76, "1"},    {98, "0"}, {0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"},
                    {50, "0"},    {51, "90"}};
  P all = edges;
  all.insert(all.end(), bulged.begin(), bulged.end());
  all.insert(all.end(), spline.begin(), spline.end());
  const std::string dir = kvtest::freshDir("dxf-hatch-edges");
  ASSERT_TRUE(kvtest::writeFile(dir + "h.dxf", dxftest::file(all)));
  TgobArray g;
  TReadDxf r(g);
  r.filename = dir + "h.dxf";
  ASSERT_TRUE(r.doImport()) << r.err();
  ASSERT_EQ(g.getcount(), 2);
  const Tgob& a = *g.getItem(0);
  EXPECT_EQ(a.obType(), o_polyGon);
  ASSERT_EQ(a.xy.size(), 3u);
  const Tgob& b = *g.getItem(1);
  ASSERT_EQ(b.xy.size(), 1u);
  for (const Txyvalues& ring : a.xy) EXPECT_EQ(ring.front(), ring.back());
  // The areas GDAL finds: the box and half disc less the two holes, the
  // square and half disc.
  const auto ogr = kvtest::runTool({"ogrinfo", "-ro", "-q", dir + "h.dxf", "-sql",
                                    "SELECT OGR_GEOM_AREA AS area FROM entities"});
  ASSERT_EQ(ogr.exitCode, 0) << ogr.err;
  std::vector<double> areas;
  static const std::regex area(R"(area \(Real\) = ([-0-9.e+]+))");
  for (auto it = std::sregex_iterator(ogr.out.begin(), ogr.out.end(), area);
       it != std::sregex_iterator(); ++it)
    areas.push_back(std::stod((*it)[1].str()));
  ASSERT_GE(areas.size(), 2u) << ogr.out;
  const double exact[] = {100 * 60 + M_PI * 900 / 2 - M_PI * 100 - M_PI * 15 * 7.5,
                          40 * 40 + M_PI * 400 / 2};
  const double ours[] = {dxfReadArea(a), dxfReadArea(b)};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    // chords of at most 4 degrees lose under 0.2 % of a disc's area
    EXPECT_NEAR(ours[k], exact[k], exact[k] * 0.002);
    EXPECT_NEAR(ours[k], areas[size_t(k)], exact[k] * 0.004);
  }
  ASSERT_EQ(r.problems.size(), 2u);
  EXPECT_NE(r.problems[0].find("1 HATCH entities were left out"), std::string::npos)
      << r.problems[0];
  EXPECT_NE(r.problems[1].find("skipped: 1 ARC"), std::string::npos) << r.problems[1];
  // A hatch holds no more vertices than a file may place.
  TgobArray none;
  TReadDxf tight(none);
  tight.filename = dir + "h.dxf";
  tight.maxPoints = 50;
  EXPECT_FALSE(tight.doImport());
  EXPECT_NE(tight.err().find("a HATCH has more than 50 vertices"), std::string::npos)
      << tight.err();
  EXPECT_EQ(none.getcount(), 0);
}

// Arc edges whose angles lie beyond where adding a turn changes the number
// (1e17 and up) read at once, as the same angles brought onto the circle.
TEST(DxfRead, HatchArcsOfFarAnglesReadAsTheirAnglesOnTheCircle) {
  using P = std::vector<std::pair<int, std::string>>;
  auto arc = [](const char* start, const char* end, const char* ccw) {
    return P{{0, "HATCH"}, {8, "A"},  {10, "0"},  {20, "0"},   {30, "0"}, {2, "SOLID"},
             {70, "1"},    {71, "0"}, {91, "1"},  {92, "1"},   {93, "1"}, {72, "2"},
             {10, "0"},    {20, "0"}, {40, "10"}, {50, start}, {51, end}, {73, ccw}};
  };
  const struct {
    const char *id, *start, *end, *ccw, *sameStart, *sameEnd;
  } cases[] = {
      {"1e35 counter-clockwise", "1e35", "90", "1", "312", "90"},
      {"1e17 counter-clockwise", "1e17", "90", "1", "280", "90"},
      {"-1e35 clockwise", "-1e35", "90", "0", "-312", "90"},
      {"far end", "10", "1e300", "1", "10", "0"},
  };
  const std::string dir = kvtest::freshDir("dxf-far-arcs");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(dir + "far.dxf", dxftest::file(arc(c.start, c.end, c.ccw))));
    ASSERT_TRUE(
        kvtest::writeFile(dir + "near.dxf", dxftest::file(arc(c.sameStart, c.sameEnd, c.ccw))));
    TgobArray far, near;
    TReadDxf rf(far), rn(near);
    rf.filename = dir + "far.dxf";
    rn.filename = dir + "near.dxf";
    ASSERT_TRUE(rf.doImport()) << rf.err();
    ASSERT_TRUE(rn.doImport()) << rn.err();
    ASSERT_EQ(far.getcount(), near.getcount());
    for (int32_t i = 0; i < far.getcount(); ++i) {
      ASSERT_EQ(far.getItem(i)->xy.size(), near.getItem(i)->xy.size());
      EXPECT_NEAR(dxfReadArea(*far.getItem(i)), dxfReadArea(*near.getItem(i)), 1e-6);
    }
  }
}

TEST(DxfRead, EveryPlacedVertexIsWhereEzdxfPutsIt) {
  DXF_NEED_EZDXF();
  for (const char* name : {"r12.dxf", "r2000.dxf", "utf8.dxf", "tilt.dxf"}) {
    SCOPED_TRACE(name);
    const std::string path = dxfReadFixtures() + name;
    const std::vector<DxfExpected> want = dxfReadExpected(path);
    ASSERT_FALSE(want.empty());
    TgobArray g;
    TReadDxf r(g);
    r.filename = path;
    ASSERT_TRUE(r.doImport()) << r.err();
    // What is not drawn as it stands is said, as ogrinfo counts it: the
    // entities of paper space, and those whose placed heights vary (on a
    // tilted plane, or along a 3-D line; an insert one with its objects).
    EXPECT_EQ(dxfReadNotes(r.problems), dxfReadOgrNotes(path));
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
      if (!e.segs.empty()) {
        dxfReadCheckPath(p, e.segs);
        continue;
      }
      if (e.kind == "circle") {
        // A ring of 91 points on the circle ezdxf places, seen from above
        // (an ellipse when its plane is tilted or its scales unequal).
        ASSERT_EQ(p.size(), 91u);
        DxfSegment ring;
        ring.curve = true;
        ring.c = e.pts[0], ring.a = e.pts[1], ring.b = e.pts[2];
        for (const xyrec& q : p) EXPECT_TRUE(dxfReadNear(q, ring.at(ring.param(q)), 1e-9));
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
  // The insert that carries NAME=first fills it for its three objects; the
  // other inserts of the block carry none.
  int first = 0, empty = 0;
  for (int32_t i = 0; i < g.getcount(); ++i) {
    const std::string v = g.getItem(i)->getcol(name);
    first += v == "first";
    empty += v.empty();
  }
  EXPECT_EQ(first, 3);
  EXPECT_EQ(empty, g.getcount() - 3);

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
      {"lw-2 vertices beyond code 90 are ignored, their bulges too",
       file({{0, "LWPOLYLINE"},
             {90, "2"},
             {70, "1"},
             {10, "0"},
             {20, "0"},
             {10, "4"},
             {20, "0"},
             {10, "9"},
             {20, "9"},
             {42, "1"}}),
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
      // A bulge is the arc's sagitta over half its chord: tan(2 deg) bends
      // the chord (0,0)-(2,0) by 8 degrees, two chords meeting at the apex,
      // below the chord when positive (counter-clockwise), above when not.
      {"bulge-1 LWPOLYLINE vertex bulge",
       file({{0, "LWPOLYLINE"},
             {90, "2"},
             {10, "0"},
             {20, "0"},
             {42, "0.03492076949174773"},
             {10, "2"},
             {20, "0"}}),
       o_line,
       {{0, 0}, {1, -0.03492076949174773}, {2, 0}}},
      {"bulge-2 VERTEX bulge, negative",
       file({{0, "POLYLINE"},
             {66, "1"},
             {0, "VERTEX"},
             {10, "0"},
             {20, "0"},
             {42, "-0.03492076949174773"},
             {0, "VERTEX"},
             {10, "2"},
             {20, "0"},
             {0, "SEQEND"}}),
       o_line,
       {{0, 0}, {1, 0.03492076949174773}, {2, 0}}},
      {"bulge-3 a 3-D polyline has no arcs",
       file({{0, "POLYLINE"},
             {70, "8"},
             {0, "VERTEX"},
             {10, "0"},
             {20, "0"},
             {42, "1"},
             {0, "VERTEX"},
             {10, "2"},
             {20, "0"},
             {0, "SEQEND"}}),
       o_line,
       {{0, 0}, {2, 0}}},
      {"bulge-4 a bulge whose centre overflows stays straight",
       file({{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {42, "1e308"}, {10, "1e300"}, {20, "0"}}),
       o_line,
       {{0, 0}, {1e300, 0}}},
      {"bulge-5 a bulged zero-length segment adds nothing",
       file({{0, "LWPOLYLINE"},
             {10, "1"},
             {20, "1"},
             {42, "1"},
             {10, "1"},
             {20, "1"},
             {10, "3"},
             {20, "1"}}),
       o_line,
       {{1, 1}, {1, 1}, {3, 1}}},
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

// Everything an object holds of what was read, as a line of text.
std::string dxfReadDumpObject(Tgob& ob) {
  std::string out;
  char num[96];
  out += std::to_string(ob.obType()) + " " + std::to_string(ob.styleNumber) + " [" +
         ob.getcaption() + "] uid " + std::to_string(ob.uid);
  std::snprintf(num, sizeof num, " z %.17g h %.17g r %.17g", ob.z, ob.textheight,
                double(ob.textrotation));
  out += num;
  for (const std::string& v : ob.getDataList()) out += " <" + v + ">";
  for (const Txyvalues& part : ob.xy)
    for (const xyrec& p : part) {
      std::snprintf(num, sizeof num, " %.17g,%.17g", p.x, p.y);
      out += num;
    }
  return out + "\n";
}

std::string dxfReadDumpLayers(const TReadDxf& r) {
  std::string out;
  for (const TdxfLayer& l : r.layers) out += "layer " + l.name + " " + std::to_string(l.id) + "\n";
  return out;
}

// Everything a drawing holds of what was read, as text, to compare reads.
std::string dxfReadDump(TgobArray& g, const TReadDxf& r) {
  std::string out;
  for (int32_t i = 0; i < g.getcount(); ++i) out += dxfReadDumpObject(*g.getItem(i));
  return out + dxfReadDumpLayers(r);
}

// One drawing's entities, blocks and attribute tags in four section orders
// (blocks after entities, a block defined after the entities that insert
// it, entities on both sides of a block section): each reads the same.
struct DxfOrderCase {
  const char* id;
  std::string text;
};
std::vector<DxfOrderCase> dxfSectionOrderCases() {
  using P = std::vector<std::pair<int, std::string>>;
  // Block B holds a line and inserts block C; C holds a circle.
  const P blockB = {{0, "BLOCK"}, {2, "B"},  {10, "1"},  {20, "1"},    {0, "LINE"},   {8, "zz"},
                    {10, "0"},    {20, "0"}, {11, "2"},  {21, "3"},    {0, "INSERT"}, {2, "C"},
                    {10, "5"},    {20, "5"}, {50, "30"}, {0, "ENDBLK"}};
  const P blockC = {{0, "BLOCK"}, {2, "C"},  {0, "CIRCLE"}, {8, "a"},
                    {10, "0"},    {20, "0"}, {40, "3"},     {0, "ENDBLK"}};
  // A point, an insert of B with a tag no definition has, a text, an insert
  // of a block never defined, and a line on a layer that sorts before.
  const P first = {{0, "POINT"}, {8, "m"},      {10, "1"},    {20, "2"},    {0, "INSERT"},
                   {8, "ins"},   {66, "1"},     {2, "B"},     {10, "10"},   {20, "10"},
                   {41, "2"},    {0, "ATTRIB"}, {2, "NAME"},  {1, "first"}, {0, "ATTRIB"},
                   {2, "EXTRA"}, {1, "later"},  {0, "SEQEND"}};
  const P second = {{0, "TEXT"},   {8, "beta"}, {1, "t & u"},  {10, "3"}, {20, "4"},  {40, "2.5"},
                    {0, "INSERT"}, {2, "NOPE"}, {0, "LINE"},   {8, "Aa"}, {10, "7"},  {20, "7"},
                    {11, "8"},     {21, "8"},   {0, "INSERT"}, {2, "B"},  {10, "-4"}, {20, "0"}};
  auto section = [](const char* name, const std::vector<P>& parts) {
    std::string s = dxftest::pairs({{0, "SECTION"}, {2, name}});
    for (const P& p : parts) s += dxftest::pairs(p);
    return s + dxftest::pairs({{0, "ENDSEC"}});
  };
  const std::string eof = dxftest::pairs({{0, "EOF"}});
  return {
      {"order-1 blocks, then entities",
       section("BLOCKS", {blockB, blockC}) + section("ENTITIES", {first, second}) + eof},
      {"order-2 entities, then blocks",
       section("ENTITIES", {first, second}) + section("BLOCKS", {blockB, blockC}) + eof},
      {"order-3 a block that B inserts defined after the entities",
       section("BLOCKS", {blockB}) + section("ENTITIES", {first, second}) +
           section("BLOCKS", {blockC}) + eof},
      {"order-4 entities on both sides of a block section",
       section("BLOCKS", {blockC}) + section("ENTITIES", {first}) + section("BLOCKS", {blockB}) +
           section("ENTITIES", {second}) + eof},
  };
}

TEST(DxfRead, SectionOrderAndLateDefinitionsDoNotChangeWhatIsRead) {
  const std::vector<DxfOrderCase> cases = dxfSectionOrderCases();
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    TReadDxf r(g);
    std::string err;
    ASSERT_TRUE(dxfReadText(g, c.text, &r, &err)) << err;
    const std::string dump = dxfReadDump(g, r);
    if (expected.empty()) {
      expected = dump;
      // point, B's line and circle, text, line, B's line and circle again
      ASSERT_EQ(g.getcount(), 7) << dump;
      const Tcolumns& cols = g.getColumns();
      ASSERT_EQ(cols.count(), 3); // feature, name, extra
      for (int32_t i = 0; i < g.getcount(); ++i)
        EXPECT_EQ(int32_t(g.getItem(i)->getDataList().size()), cols.count()) << i;
      EXPECT_EQ(g.getItem(1)->getcol(2), "later");
      EXPECT_EQ(g.getItem(2)->obType(), o_polyGon);
      EXPECT_EQ(g.getItem(4)->styleNumber, 10001) << "layer Aa sorts after a";
      EXPECT_EQ(g.getItem(0)->styleNumber, 20003);
    }
    EXPECT_EQ(dump, expected);
  }
}

// Read object by object (importEach, which a layer's conversion to a
// drawing file uses), a file hands on the objects a whole read holds, in
// its order, and the converted file is the one a whole read writes, byte
// for byte. A refused object stops the reading; a failed conversion leaves
// its folder as it was.
TEST(DxfRead, ObjectsHandedOnAsReadAreThoseOfAWholeRead) {
  const std::string dir = kvtest::freshDir("dxf-each");
  std::vector<std::string> paths;
  int n = 0;
  for (const DxfOrderCase& c : dxfSectionOrderCases()) {
    paths.push_back(dir + "order" + std::to_string(++n) + ".dxf");
    kvtest::writeFile(paths.back(), c.text);
  }
  for (const char* name : {"r12.dxf", "r2000.dxf", "utf8.dxf", "tilt.dxf", "plain.dxf"})
    paths.push_back(dxfReadFixtures() + name);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    TgobArray whole;
    TReadDxf r(whole);
    r.filename = path;
    std::vector<TdxfLayer> tableWhole, tableEach;
    r.headerLayers = &tableWhole;
    ASSERT_TRUE(r.doImport()) << r.err();
    ASSERT_GT(whole.getcount(), 0);
    const std::string expected = dxfReadDump(whole, r);
    TgobArray each;
    TReadDxf e(each);
    e.filename = path;
    e.headerLayers = &tableEach;
    std::string got;
    ASSERT_TRUE(e.importEach([&](Tgob& ob) {
      got += dxfReadDumpObject(ob);
      return true;
    })) << e.err();
    EXPECT_EQ(got + dxfReadDumpLayers(e), expected);
    EXPECT_EQ(each.getcount(), 0);
    EXPECT_EQ(each.getColumns().count(), whole.getColumns().count());
    EXPECT_EQ(e.problems, r.problems);
    ASSERT_EQ(tableEach.size(), tableWhole.size()) << "the LAYER table, once";
    for (size_t k = 0; k < tableEach.size(); ++k) {
      EXPECT_EQ(tableEach[k].name, tableWhole[k].name);
      EXPECT_EQ(tableEach[k].id, tableWhole[k].id);
    }

    TwriteDra w;
    ASSERT_TRUE(w.write(whole, dir + "whole.dra")) << w.err();
    std::string why;
    ASSERT_TRUE(convertDxfFile(path, dir + "each.dra", &why)) << why;
    EXPECT_TRUE(kvtest::readFile(dir + "each.dra") == kvtest::readFile(dir + "whole.dra"));
  }

  // The sink refuses the third object: nothing more is handed on.
  TgobArray g;
  TReadDxf r(g);
  r.filename = paths[0];
  int handed = 0;
  EXPECT_FALSE(r.importEach([&](Tgob&) { return ++handed < 3; }));
  EXPECT_EQ(handed, 3);
  EXPECT_EQ(g.getcount(), 0);

  // Stopped by the user while objects are handed on: the reading fails, so
  // a stopped conversion leaves no drawing that looks whole.
  std::vector<std::pair<int, std::string>> points;
  for (int i = 0; i < 3000; ++i)
    points.insert(points.end(), {{0, "POINT"}, {10, std::to_string(i)}, {20, "1"}});
  kvtest::writeFile(dir + "many.dxf", dxftest::file(points));
  TgobArray many;
  TReadDxf stop(many);
  stop.filename = dir + "many.dxf";
  int taken = 0;
  EXPECT_FALSE(stop.importEach([&](Tgob&) {
    if (++taken == 1) createOs().setabort(true);
    return true;
  }));
  createOs().setabort(false);
  EXPECT_NE(stop.err().find("reading stopped"), std::string::npos) << stop.err();
  EXPECT_LT(taken, 3000);
  EXPECT_EQ(many.getcount(), 0);

  // A file that fails partway, and a target folder that does not exist.
  const std::string out = kvtest::freshDir("dxf-each-out");
  const std::string text = dxfSectionOrderCases()[0].text, eof = dxftest::pairs({{0, "EOF"}});
  kvtest::writeFile(dir + "cut.dxf", text.substr(0, text.size() - eof.size()) + "nope\nx\n");
  std::string why;
  EXPECT_FALSE(convertDxfFile(dir + "cut.dxf", out + "cut.dra", &why));
  EXPECT_NE(why.find("group code"), std::string::npos) << why;
  EXPECT_FALSE(convertDxfFile(paths[0], out + "none/cut.dra", &why));
  EXPECT_NE(why.find("drawing not written"), std::string::npos) << why;
  EXPECT_TRUE(std::filesystem::is_empty(out));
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
  // Grids of inserts: the counts multiply what one insert places, and the
  // cap is met before anything is placed.
  struct Grid {
    const char* id;
    std::vector<std::pair<int, std::string>> codes;
    bool ok;
    int32_t objects;
  };
  const Grid grids[] = {
      {"grid-1 3 x 2", {{70, "3"}, {71, "2"}, {44, "10"}, {45, "5"}}, true, 6},
      {"grid-2 zero spacing: one copy per column", {{70, "3"}, {71, "1000"}, {44, "10"}}, true, 3},
      {"grid-3 counts below 1 read as 1", {{70, "0"}, {71, "-5"}, {44, "1"}, {45, "1"}}, true, 1},
      {"grid-4 hostile counts", {{70, "100000"}, {71, "100000"}, {44, "1"}, {45, "1"}}, false, 0},
      {"grid-5 counts beyond 64 bits",
       {{70, "9223372036854775807"}, {71, "9223372036854775807"}, {44, "1"}, {45, "1"}},
       false,
       0},
  };
  for (const Grid& c : grids) {
    SCOPED_TRACE(c.id);
    std::vector<std::pair<int, std::string>> ins = {{0, "INSERT"}, {2, "X"}};
    ins.insert(ins.end(), c.codes.begin(), c.codes.end());
    TgobArray g;
    std::string err;
    EXPECT_EQ(dxfReadText(g, file(ins, block("X", {}, true)), nullptr, &err), c.ok) << err;
    EXPECT_EQ(g.getcount(), c.objects);
    if (!c.ok) {
      EXPECT_NE(err.find("more than 10000000 entities"), std::string::npos) << err;
    }
  }
  {
    SCOPED_TRACE("grid-6 grids nested in grids fail at the cap");
    TgobArray g;
    std::string err;
    const std::vector<std::pair<int, std::string>> inner = {
        {0, "BLOCK"}, {2, "Y"},  {0, "INSERT"}, {2, "X"},
        {70, "4000"}, {71, "1"}, {44, "1"},     {0, "ENDBLK"}};
    EXPECT_FALSE(
        dxfReadText(g,
                    file({{0, "INSERT"}, {2, "Y"}, {70, "2000"}, {71, "2"}, {44, "1"}, {45, "1"}},
                         cat({block("X", {}, true), inner})),
                    nullptr, &err));
    EXPECT_NE(err.find("more than 10000000 entities"), std::string::npos) << err;
  }
  {
    SCOPED_TRACE("pts-1 arcs multiply the vertices, which are capped too");
    // A half circle of 45 chords, in a grid of 30 inserts: 1380 vertices.
    const std::vector<std::pair<int, std::string>> arc = {
        {0, "BLOCK"}, {2, "H"},  {0, "LWPOLYLINE"}, {10, "0"},    {20, "0"},
        {42, "1"},    {10, "2"}, {20, "0"},         {0, "ENDBLK"}};
    for (int64_t cap : {1380, 1379}) {
      TgobArray g;
      TReadDxf r(g);
      r.maxPoints = cap;
      std::string err;
      EXPECT_EQ(
          dxfReadText(g, file({{0, "INSERT"}, {2, "H"}, {70, "30"}, {44, "3"}}, arc), &r, &err),
          cap == 1380)
          << err;
      EXPECT_EQ(g.getcount(), cap == 1380 ? 30 : 0);
      if (cap < 1380) {
        EXPECT_NE(err.find("more than 1379 vertices"), std::string::npos) << err;
      }
    }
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

// A pipe named as a drawing is refused at once with its cause, never waited on.
TEST(DxfRead, APipeIsRefusedAtOnce) {
  const std::string fifo = kvtest::freshDir("dxf-pipe") + "layer.dxf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  kvtest::returnsWithoutWaitingOnPipe(fifo, "TReadDxf", [&] {
    TgobArray g;
    TReadDxf r(g);
    r.filename = fifo;
    EXPECT_FALSE(r.doImport());
    EXPECT_NE(r.err().find("not a regular file: a pipe"), std::string::npos) << r.err();
  });
}
