// The simple legacy line drawer, judged against cairo stroking the same
// polylines aliased with the same dash steps and end caps.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyLineDraw.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

constexpr int32_t kLineW = 240, kLineH = 140;

struct LineMask {
  std::vector<uint8_t> on; // painted (not white)
  bool at(int32_t x, int32_t y) const { return on[size_t(y) * kLineW + size_t(x)] != 0; }
  int64_t count() const {
    int64_t n = 0;
    for (uint8_t v : on) n += v;
    return n;
  }
};

LineMask lineOurs(TSimplelineDraw& d, const std::vector<TPoint>& xy) {
  TdibSection dib(kLineW, kLineH, 24);
  Tcanvas canvas(&dib);
  canvas.Handle()->FillRect({0, 0, kLineW, kLineH}, nullptr);
  Tbrush white;
  white.colour = clWhite;
  canvas.Handle()->FillRect({0, 0, kLineW, kLineH}, &white);
  d.Draw(canvas, xy);
  LineMask m;
  m.on.resize(size_t(kLineW) * kLineH);
  for (int32_t y = 0; y < kLineH; ++y)
    for (int32_t x = 0; x < kLineW; ++x)
      m.on[size_t(y) * kLineW + size_t(x)] = dib.pixel(x, y) != clWhite;
  return m;
}

struct CairoStroke {
  std::vector<double> dashes;
  double offset;
  cairo_line_cap_t cap;
};

LineMask lineCairo(const std::vector<TPoint>& xy, double width,
                   const std::vector<CairoStroke>& strokes) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kLineW, kLineH);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const CairoStroke& st : strokes) {
    cairo_set_line_cap(cr, st.cap);
    cairo_set_dash(cr, st.dashes.data(), int(st.dashes.size()), st.offset);
    cairo_move_to(cr, xy[0].x + 0.5, xy[0].y + 0.5);
    for (size_t i = 1; i < xy.size(); ++i) cairo_line_to(cr, xy[i].x + 0.5, xy[i].y + 0.5);
    cairo_stroke(cr);
  }
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  LineMask m;
  m.on.resize(size_t(kLineW) * kLineH);
  for (int32_t y = 0; y < kLineH; ++y)
    for (int32_t x = 0; x < kLineW; ++x) {
      const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      m.on[size_t(y) * kLineW + size_t(x)] = (px & 0xFFFFFF) != 0xFFFFFF;
    }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return m;
}

// The points along the polyline where steps end, and its vertices.
std::vector<TPointF> lineStepEnds(const std::vector<TPoint>& xy, const std::vector<double>& steps) {
  std::vector<TPointF> out;
  double next = 0;
  size_t k = 0;
  for (size_t i = 0; i + 1 < xy.size(); ++i) {
    const double ax = xy[i].x, ay = xy[i].y, bx = xy[i + 1].x, by = xy[i + 1].y;
    const double d = std::hypot(bx - ax, by - ay);
    out.push_back({ax, ay});
    while (next <= d) {
      out.push_back({ax + (bx - ax) * next / d, ay + (by - ay) * next / d});
      next += steps[k];
      k = (k + 1) % steps.size();
    }
    next -= d;
  }
  out.push_back({double(xy.back().x), double(xy.back().y)});
  return out;
}

// Pixels painted by one side only that lie farther than a pixel from a
// step end (measured from the end of the pen's half width).
int64_t lineStrayPixels(const LineMask& a, const LineMask& b, const std::vector<TPointF>& ends,
                        double width) {
  int64_t stray = 0;
  const double tol = width / 2 + 1.5;
  for (int32_t y = 0; y < kLineH; ++y)
    for (int32_t x = 0; x < kLineW; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      bool nearEnd = false;
      for (const TPointF& e : ends)
        if (std::hypot(x - e.x, y - e.y) <= tol) {
          nearEnd = true;
          break;
        }
      stray += !nearEnd;
    }
  return stray;
}

} // namespace

TEST(LegacyLineDraw, PatternsAgreeWithCairo) {
  const std::vector<TPoint> line = {{10, 20}, {230, 20}};
  // Axis-parallel legs: along a slant the two rasterisers round the edges
  // differently, which has nothing to do with the pattern.
  const std::vector<TPoint> bend = {{10, 40}, {150, 40}, {150, 130}, {60, 130}};
  struct Case {
    const char* id;
    int32_t type, width;
  } cases[] = {{"dashed-1", 21, 1},     {"dashed-3", 21, 3},    {"dots-1", 22, 1},
               {"dots-3", 22, 3},       {"dotdash-1", 23, 1},   {"dotdash-3", 23, 3},
               {"dotdotdash-1", 24, 1}, {"dotdotdash-3", 24, 3}};
  for (const Case& c : cases)
    for (const auto* xy : {&line, &bend}) {
      SCOPED_TRACE(std::string(c.id) + (xy == &line ? " line" : " bend"));
      TSimplelineDraw d;
      d.width = c.width;
      d.colour = d.dotcolour = 0;
      d.dash = 12, d.gap = 6, d.dot = c.width;
      d.settype(c.type);
      const double R = d.patternRepeat, x = d.gap + d.dot / 2;
      std::vector<CairoStroke> strokes;
      const bool twoPasses = c.width > 1 && c.type != 21;
      if (!twoPasses) {
        strokes.push_back({d.step, 0, c.type == 21 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND});
      } else if (c.type == 22) {
        strokes.push_back({d.step, 0, CAIRO_LINE_CAP_ROUND});
      } else {
        strokes.push_back({{d.dash, R - d.dash}, 0, CAIRO_LINE_CAP_BUTT});
        if (c.type == 23)
          strokes.push_back({{1, R - 1}, R - (d.dash + x), CAIRO_LINE_CAP_ROUND});
        else
          strokes.push_back(
              {{0, d.gap + d.dot, 0, R - (d.gap + d.dot)}, R - (d.dash + x), CAIRO_LINE_CAP_ROUND});
      }
      const LineMask ours = lineOurs(d, *xy);
      const LineMask theirs = lineCairo(*xy, c.width, strokes);
      EXPECT_GT(ours.count(), 25);
      EXPECT_NEAR(double(ours.count()), double(theirs.count()), 0.4 * double(theirs.count()));
      EXPECT_EQ(lineStrayPixels(ours, theirs, lineStepEnds(*xy, d.step), c.width), 0);
    }
}

TEST(LegacyLineDraw, RecordsSymbolsZigZagsAndRoadPasses) {
  TstyleMan& m = styleman();
  const double keepPpmm = m.ppmm;
  m.ppmm = 1;
  TLineData rec;
  rec.linetype = 21;
  rec.gap = 0.05, rec.dash = 0.2, rec.spacing = 0.1;
  TSimplelineDraw d;
  d.load(&rec);
  EXPECT_DOUBLE_EQ(d.gap, 2);
  EXPECT_DOUBLE_EQ(d.dash, 3);
  EXPECT_DOUBLE_EQ(d.spacing, 3);  // raised to 2 mm, then to the 3-pixel minimum
  EXPECT_DOUBLE_EQ(rec.gap, 0.05); // the record keeps its values
  m.ppmm = keepPpmm;

  // Symbols every 30 pixels, half the remainder first, alternating.
  TSimplelineDraw s;
  s.spacing = 30;
  s.hasSecondSymbol = true;
  s.settype(25);
  std::vector<std::pair<int32_t, bool>> at;
  s.onSymbol = [&at](TSimplelineDraw& l) { at.emplace_back(l.symbolx, l.isSecondSymbol); };
  lineOurs(s, {{0, 10}, {100, 10}});
  EXPECT_EQ(
      at, (std::vector<std::pair<int32_t, bool>>{{5, false}, {35, true}, {65, false}, {95, true}}));

  // A zig-zag of dash 4 and gap 2: corners 2 pixels to alternate sides every 8 pixels.
  TSimplelineDraw z;
  z.dash = 4, z.gap = 2;
  z.settype(26);
  const LineMask zm = lineOurs(z, {{10, 60}, {90, 60}});
  for (int32_t x : {14, 30, 46, 62}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(zm.at(x, 62) && !zm.at(x, 58));
    EXPECT_TRUE(zm.at(x + 8, 58) && !zm.at(x + 8, 62));
    EXPECT_FALSE(zm.at(x + 8, 63) || zm.at(x + 8, 57) || zm.at(x, 63) || zm.at(x, 57));
  }

  // Road passes: 1 the back line only, 2 the front only.
  TSimplelineDraw r;
  r.width = 1;
  r.colour = 0;
  r.backcolour = 0x00FF00;
  r.backwidth = 7;
  r.settype(20);
  const std::vector<TPoint> xy = {{20, 80}, {200, 80}};
  m.roadstatus = 1;
  const LineMask back = lineOurs(r, xy);
  m.roadstatus = 2;
  const LineMask front = lineOurs(r, xy);
  m.roadstatus = 0;
  const LineMask both = lineOurs(r, xy);
  EXPECT_TRUE(back.at(100, 77) && back.at(100, 80));
  EXPECT_FALSE(front.at(100, 77));
  EXPECT_TRUE(front.at(100, 80));
  EXPECT_TRUE(both.at(100, 77));
}

TEST(LegacyLineDraw, FarLinesStepOverWhatIsOutOfSight) {
  // A dashed line a billion pixels long across the image: drawn only where
  // it shows, with the phase it would have had.
  TSimplelineDraw d;
  d.dash = 10, d.gap = 10, d.width = 1;
  d.settype(21);
  const LineMask far = lineOurs(d, {{-1000000000, 30}, {0, 30}, {1000000000, 30}});
  const LineMask near = lineOurs(d, {{-1000000000 + 20 * 50000000, 30}, {0, 30}, {200, 30}});
  int64_t painted = 0;
  for (int32_t x = 0; x < kLineW; ++x) painted += far.at(x, 30);
  EXPECT_GT(painted, 100);
  EXPECT_LT(painted, 140);
  for (int32_t x = 0; x < 200; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(far.at(x, 30), near.at(x, 30));
  }
  // A zig-zag keeps its sides, and symbols their alternation, across what
  // is stepped over.
  TSimplelineDraw z;
  z.dash = 4, z.gap = 2;
  z.settype(26);
  const LineMask zfar = lineOurs(z, {{-1000000000, 60}, {0, 60}, {200, 60}});
  const LineMask znear = lineOurs(z, {{0, 60}, {200, 60}});
  EXPECT_EQ(lineOurs(z, {{0, 60}, {200, 60}}).on, znear.on); // a redraw is the same
  for (int32_t x = 4; x < 196; ++x)
    for (int32_t y = 56; y <= 64; ++y) {
      SCOPED_TRACE(x * 1000 + y);
      EXPECT_EQ(zfar.at(x, y), znear.at(x, y));
    }
  TSimplelineDraw s;
  s.spacing = 30;
  s.hasSecondSymbol = true;
  s.settype(25);
  const double L = 1e9 + 200, remnant = (L / 30 - std::floor(L / 30)) * 30 / 2;
  int32_t seen = 0;
  s.onSymbol = [&](TSimplelineDraw& l) {
    const double k = std::round((l.symbolx + 1e9 - remnant) / 30);
    if (l.symbolx >= 0 && l.symbolx < 200) {
      ++seen;
      EXPECT_EQ(l.isSecondSymbol, std::fmod(k, 2.0) == 1) << l.symbolx;
    }
  };
  lineOurs(s, {{-1000000000, 90}, {200, 90}});
  EXPECT_GE(seen, 6);

  // Repeated points are skipped.
  const LineMask rep = lineOurs(d, {{10, 50}, {10, 50}, {10, 50}, {100, 50}});
  EXPECT_TRUE(rep.at(12, 50));
}
