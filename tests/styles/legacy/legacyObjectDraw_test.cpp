// Objects drawn with legacy styles: a polygon with a hole against
// gdal_rasterize, tiny polygons, selection and vertex marks, captions kept
// upright above lines, and the basic style names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "tests/common/kvtest.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

struct ObjectView {
  TdibSection dib{100, 100, 24};
  Tcanvas canvas{&dib};
  Tview vw;
  ObjectView() {
    dib.fill(clWhite);
    vw.canvas = &canvas;
    vw.box = {0, 0, 100, 100};
    vw.xyBox = {0, 0, 100, 100};
    vw.setppmm(4);
  }
};

std::unique_ptr<Tstyledef> objectStyle(int32_t type, const std::vector<std::string>& lines) {
  auto sd = std::make_unique<Tstyledef>();
  sd->obType = type;
  for (const std::string& l : lines) {
    const size_t eq = l.find('=');
    sd->setProperty(l.substr(0, eq), l.substr(eq + 1));
  }
  return sd;
}

// Whether (x, y) lies within 1.5 pixels of an edge of the rings.
bool objectDrawNearOutline(const Tpoints& pts, const std::vector<size_t>& parts, double x,
                           double y) {
  size_t at = 0;
  for (size_t n : parts) {
    for (size_t i = at; i + 1 < at + n; ++i) {
      const double ax = pts[i].x, ay = pts[i].y, bx = pts[i + 1].x, by = pts[i + 1].y;
      const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
      double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      const double ex = ax + t * dx - x, ey = ay + t * dy - y;
      if (ex * ex + ey * ey < 1.5 * 1.5) return true;
    }
    at += n;
  }
  return false;
}

} // namespace

TEST(LegacyObjectDraw, PolygonWithAHoleAgreesWithGdalRasterize) {
  KV_NEED_TOOL("gdal_rasterize");
  KV_NEED_TOOL("gdal_translate");
  TstyleMan& m = styleman();
  auto sd = objectStyle(6, {"fill.colour=red", "fill.opacity=100", "line.width=0.25"});
  m.setStyleDef(sd.get());
  const Tpoints pts{{10, 10}, {90, 14}, {84, 88}, {12, 80}, {10, 10},
                    {30, 30}, {60, 32}, {55, 60}, {30, 30}};
  ObjectView v;
  m.Polygon(v.vw, pts, TiList{5, 4});
  m.setStyleDef(nullptr);

  const std::string dir = kvtest::freshDir("legacy_object");
  std::ostringstream js;
  js << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
     << R"("geometry":{"type":"Polygon","coordinates":[[)";
  auto ring = [&](size_t from, size_t n) {
    for (size_t i = 0; i < n; ++i)
      js << (i ? "," : "") << "[" << pts[from + i].x << "," << -pts[from + i].y << "]";
  };
  ring(0, 5);
  js << "],[";
  ring(5, 4);
  js << "]]}}]}";
  ASSERT_TRUE(kvtest::writeFile(dir + "/poly.geojson", js.str()));
  ASSERT_EQ(
      kvtest::runTool({"gdal_rasterize", "-q", "-burn", "1", "-ot", "Byte", "-ts", "100", "100",
                       "-te", "0", "-100", "100", "0", dir + "/poly.geojson", dir + "/poly.tif"})
          .exitCode,
      0);
  const kvtest::ToolResult xyz =
      kvtest::runTool({"gdal_translate", "-q", "-of", "XYZ", dir + "/poly.tif", "/vsistdout/"});
  ASSERT_EQ(xyz.exitCode, 0);
  std::vector<int32_t> theirs(100 * 100, 0);
  std::istringstream in(xyz.out);
  double x, y;
  int32_t value;
  while (in >> x >> y >> value) {
    const int32_t px = int32_t(x), py = int32_t(-y);
    if (px >= 0 && px < 100 && py >= 0 && py < 100) theirs[size_t(py * 100 + px)] = value;
  }
  // Pixels agree away from the outline (one pixel either side).
  int32_t compared = 0, differing = 0;
  for (int32_t py = 1; py < 99; ++py)
    for (int32_t px = 1; px < 99; ++px) {
      if (objectDrawNearOutline(pts, {5, 4}, px + 0.5, py + 0.5)) continue;
      ++compared;
      const bool ours = v.dib.pixel(px, py) == 0x0000FF;
      differing += ours != (theirs[size_t(py * 100 + px)] == 1);
    }
  EXPECT_GT(compared, 8000);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(v.dib.pixel(40, 40), clWhite); // the hole
}

TEST(LegacyObjectDraw, TinyPolygonsAndMarks) {
  TstyleMan& m = styleman();
  auto sd = objectStyle(6, {"fill.colour=red", "fill.opacity=100"});
  m.setStyleDef(sd.get());
  for (size_t n = 1; n <= 3; ++n) {
    ObjectView v;
    Tpoints pts;
    for (size_t i = 0; i < n; ++i) pts.push_back({50 + int32_t(i) * 10, 50});
    m.Polygon(v.vw, pts, TiList{int32_t(n)});
    int32_t inked = 0;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x) inked += v.dib.pixel(x, y) != clWhite;
    EXPECT_EQ(inked, 1) << n;
    EXPECT_EQ(v.dib.pixel(50, 50), clBlack);
  }
  // A selected polygon gets the 8-pixel yellow outline; selected is then clear.
  {
    ObjectView v;
    m.selected = true;
    m.Polygon(v.vw, Tpoints{{20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}}, TiList{5});
    EXPECT_FALSE(m.selected);
    EXPECT_EQ(v.dib.pixel(50, 22), 0x00FFFFu);
    EXPECT_EQ(v.dib.pixel(50, 17), clWhite); // the outline is clipped to the inside
  }
  // Vertex marks of kind 2: blue at the ends, light blue between; a closed
  // line's first vertex gets a red circle.
  auto lineStyle = objectStyle(2, {"line.width=0.25", "line.colour=black"});
  m.setStyleDef(lineStyle.get());
  m.showvertices = 2;
  {
    ObjectView v;
    m.Polyline(v.vw, Tpoints{{10, 50}, {50, 50}, {90, 50}}, false);
    auto near = [&](int32_t cx, int32_t cy, TColorRef c) {
      for (int32_t y = cy - 10; y <= cy + 10; ++y)
        for (int32_t x = cx - 10; x <= cx + 10; ++x)
          if (v.dib.pixel(x, y) == c) return true;
      return false;
    };
    EXPECT_TRUE(near(10, 50, 0xFF0000));
    EXPECT_TRUE(near(90, 50, 0xFF0000));
    EXPECT_FALSE(near(50, 50, 0xFF0000));
    EXPECT_TRUE(near(50, 50, 0xEAC8AC));
  }
  {
    ObjectView v;
    m.Polyline(v.vw, Tpoints{{20, 20}, {80, 20}, {80, 80}, {20, 20}}, true);
    EXPECT_EQ(v.dib.pixel(14, 20), 0x0000FFu); // radius 6 left of the first vertex
  }
  m.showvertices = 0;
  m.setStyleDef(nullptr);
}

TEST(LegacyObjectDraw, LineCaptionsStayUprightAndAbove) {
  TstyleMan& m = styleman();
  auto sd = objectStyle(2, {"line.width=0.5", "caption.location=label above",
                            "caption.font=Liberation Sans", "caption.height=3",
                            "caption.panel.type=none"});
  ASSERT_TRUE(sd->cap);
  ASSERT_EQ(sd->cap->location, 3);
  m.setStyleDef(sd.get());
  ObjectView a, b;
  m.DrawLineCaption(a.vw, 50, 60, 1, 0, "Road");
  const TRect rightwards = m.LastCaptionBox;
  const double angleRight = m.LastCaptionAngle;
  m.DrawLineCaption(b.vw, 50, 60, -1, 0, "Road");
  const TRect leftwards = m.LastCaptionBox;
  EXPECT_NEAR(m.LastCaptionAngle, angleRight, 1e-9);
  EXPECT_LT(rightwards.bottom, 60);
  EXPECT_LT(leftwards.bottom, 60);
  EXPECT_NEAR(leftwards.top, rightwards.top, 1);
  // Only "§" and no caption symbol: nothing.
  ObjectView c;
  EXPECT_EQ(m.DrawCaption(c.vw, 50, 50, "\xC2\xA7\xC2\xA7"), TRect{});
  m.setStyleDef(nullptr);
  EXPECT_EQ(m.BasicStyleName(13), "river");
  EXPECT_EQ(m.BasicStyleName(8), "");
  EXPECT_EQ(m.BasicStyleCode("road"), 10);
  EXPECT_EQ(m.BasicStyleCode("Road"), 0);
}

// A clip region set on the manager bounds every polygon fill, plain or
// translucent, and is the canvas's clip afterwards; without one the
// canvas's own clip comes back.
TEST(LegacyObjectDraw, PolygonsDrawWithinTheManagersClipRegion) {
  TstyleMan& m = styleman();
  auto sd = objectStyle(6, {"fill.colour=red", "fill.opacity=50"});
  m.setStyleDef(sd.get());
  m.supressBoundaries = true;
  const Trgn left(TRect{0, 0, 50, 100});
  const Tpoints square{{20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}};
  const struct {
    const char* id;
    const Trgn* clip;
    bool quicktransparent;
    TRect clipAfter;
  } cases[] = {
      {"styled fill within clipR", &left, false, {0, 0, 50, 100}},
      {"translucent route within clipR", &left, true, {0, 0, 50, 100}},
      {"no clipR", nullptr, false, {0, 0, 100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ObjectView v;
    m.clipR = c.clip;
    m.quicktransparent = c.quicktransparent;
    m.Polygon(v.vw, square, TiList{5});
    EXPECT_NE(v.dib.pixel(30, 50), clWhite);
    EXPECT_EQ(v.dib.pixel(70, 50) == clWhite, c.clip != nullptr);
    TRect after{};
    v.canvas.Handle()->GetClipBox(after);
    EXPECT_EQ(after.left, c.clipAfter.left);
    EXPECT_EQ(after.right, c.clipAfter.right);
    EXPECT_EQ(after.bottom, c.clipAfter.bottom);
  }
  m.clipR = nullptr;
  m.quicktransparent = false;
  m.supressBoundaries = false;
  m.setStyleDef(nullptr);
}
