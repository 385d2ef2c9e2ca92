// The legacy fill drawer: hatches judged against cairo drawing the same
// lines, lattices of dots, jitter that repeats, fills limited to the clip
// box with their phase kept, and the outside edge band.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyFillDraw.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

constexpr int32_t kFillW = 200, kFillH = 140;

// A polygon style of the fill type with no base colour; hatch lines one
// pixel wide at `spacing` millimetres (4 pixels each).
std::unique_ptr<Tstyledef> fillStyle(int32_t type, double spacing, int32_t hatchColour = 0) {
  auto sd = std::make_unique<Tstyledef>();
  sd->Fill = std::make_unique<TFillData>(sd.get());
  TFillData& f = *sd->Fill;
  f.filltype = type;
  f.opacity = 0;
  f.hatch = std::make_unique<TLineData>(sd.get());
  f.hatch->linetype = 20;
  f.hatch->width = 0.25;
  f.hatch->spacing = spacing;
  f.hatch->colour = hatchColour;
  return sd;
}

struct FillImage {
  std::unique_ptr<TdibSection> dib = std::make_unique<TdibSection>(kFillW, kFillH, 24);
  std::unique_ptr<Tcanvas> canvas = std::make_unique<Tcanvas>(dib.get());
  FillImage() {
    Tbrush white;
    white.colour = clWhite;
    canvas->Handle()->FillRect({0, 0, kFillW, kFillH}, &white);
  }
  bool on(int32_t x, int32_t y) const { return dib->pixel(x, y) != clWhite; }
  std::vector<int32_t> rowHits(int32_t y) const {
    std::vector<int32_t> out;
    for (int32_t x = 0; x < kFillW; ++x)
      if (on(x, y)) out.push_back(x);
    return out;
  }
};

FillImage fillDrawn(TfillDraw& d, TRect box, const TRect* clip = nullptr) {
  FillImage im;
  Tdc* dc = im.canvas->Handle();
  const int32_t saved = dc->SaveDC();
  if (clip) dc->IntersectClipRect(clip->left, clip->top, clip->right, clip->bottom);
  d.Draw(*im.canvas, box);
  dc->RestoreDC(saved);
  return im;
}

// Vertical lines one pixel wide at the given columns, drawn by cairo.
std::vector<uint8_t> fillCairoColumns(const std::vector<double>& xs) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kFillW, kFillH);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (double x : xs) {
    cairo_move_to(cr, x + 0.5, -10);
    cairo_line_to(cr, x + 0.5, kFillH + 10);
  }
  cairo_stroke(cr);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<uint8_t> m(size_t(kFillW) * kFillH);
  for (int32_t y = 0; y < kFillH; ++y)
    for (int32_t x = 0; x < kFillW; ++x)
      m[size_t(y) * kFillW + size_t(x)] =
          (*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF) != 0xFFFFFF;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return m;
}

} // namespace

// The vertical hatch of a box far larger than the canvas keeps the columns
// of the whole box (x = trunc(left / pitch) * pitch + k * pitch) and agrees
// with cairo pixel for pixel; it ends at once however large the box.
TEST(LegacyFillDraw, VerticalHatchKeepsItsPhaseAndAgreesWithCairo) {
  auto sd = fillStyle(5, 2.0); // 8 pixels
  TfillDraw d;
  d.load(sd.get());
  for (const TRect box :
       {TRect{0, 0, kFillW, kFillH}, TRect{-1000000003, -5, 1000000000, 900000000},
        TRect{13, 0, kFillW, kFillH}}) {
    SCOPED_TRACE(box.left);
    FillImage im = fillDrawn(d, box);
    std::vector<double> xs;
    const double x0 = std::trunc(double(box.left) / 8) * 8;
    for (double x = x0 + std::max(0.0, std::ceil(-x0 / 8)) * 8; x < kFillW; x += 8) xs.push_back(x);
    const std::vector<uint8_t> ref = fillCairoColumns(xs);
    int64_t differ = 0;
    for (int32_t y = 2; y < kFillH - 2; ++y)
      for (int32_t x = 0; x < kFillW; ++x)
        differ += im.on(x, y) != (ref[size_t(y) * kFillW + x] != 0);
    EXPECT_EQ(differ, 0);
    EXPECT_FALSE(im.rowHits(70).empty());
  }
}

// Diagonal hatch lines lie the pitch apart measured across them, so 8 * √2
// apart along a row; the diamond hatch crosses both ways.
TEST(LegacyFillDraw, DiagonalHatchesLieThePitchApartAcrossTheLines) {
  for (const int32_t type : {2, 3, 4}) {
    SCOPED_TRACE(type);
    auto sd = fillStyle(type, 2.0);
    TfillDraw d;
    d.load(sd.get());
    FillImage im = fillDrawn(d, {0, 0, kFillW, kFillH});
    const std::vector<int32_t> hits = im.rowHits(70);
    ASSERT_GE(hits.size(), 10u);
    if (type == 4) {
      // Left and right lines both cross the row.
      // Left and right lines meet on the middle row: a row off it shows both.
      EXPECT_GT(im.rowHits(75).size(), size_t(1.8 * kFillW / (8 * std::sqrt(2.0))));
      continue;
    }
    // Line ends are rounded to pixels: each gap within 2, their mean close.
    for (size_t i = 1; i < hits.size(); ++i)
      EXPECT_NEAR(hits[i] - hits[i - 1], 8 * std::sqrt(2.0), 2.0) << i;
    EXPECT_NEAR(double(hits.back() - hits.front()) / double(hits.size() - 1), 8 * std::sqrt(2.0),
                0.3);
    // Slope: the same line one row further down lies one column right
    // (left hatch) or left (right hatch).
    const int32_t dir = type == 2 ? 1 : -1;
    for (int32_t x : hits)
      if (x > 2 && x < kFillW - 2) {
        EXPECT_TRUE(im.on(x + dir, 71)) << x;
      }
  }
}

// With a second hatch the lines alternate in their styles, pitch1 and then
// pitch2 apart; the alternate-offset hatch shifts odd lines by half a repeat.
TEST(LegacyFillDraw, TwoHatchStylesAlternateAtTheirPitches) {
  auto sd = fillStyle(6, 2.0, 0x0000FF); // red, 8 pixels
  TFillData& f = *sd->Fill;
  f.hassecondhatch = true;
  f.hatch2 = std::make_unique<TLineData>(sd.get());
  f.hatch2->linetype = 20;
  f.hatch2->width = 0.25;
  f.hatch2->spacing = 3.0;     // 12 pixels
  f.hatch2->colour = 0xFF0000; // blue
  TfillDraw d;
  d.load(sd.get());
  FillImage im = fillDrawn(d, {0, 0, kFillW, kFillH});
  std::vector<std::pair<int32_t, TColorRef>> rows;
  for (int32_t y = 0; y < kFillH; ++y)
    if (im.on(50, y)) rows.push_back({y, im.dib->pixel(50, y)});
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[0].first, 0);
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].first - rows[i - 1].first, (i % 2) ? 8 : 12) << i;
    EXPECT_EQ(rows[i].second, (i % 2) ? TColorRef(0xFF0000) : TColorRef(0x0000FF)) << i;
  }
}

// Dots: a pitch below 3 draws at 3, rows √3/2 of it apart with odd rows half
// a pitch to the left, and a dot of size 0 is one pixel.
TEST(LegacyFillDraw, DotsOfSizeZeroAreOnePixelAtTheLeastPitch) {
  auto sd = fillStyle(10, 1.0);
  TFillData& f = *sd->Fill;
  f.dotspacing = 0.25; // 1 pixel, raised to 3
  f.dotsize = 0;
  TfillDraw d;
  d.load(sd.get());
  double p1 = 0, p2 = 0, pitch = 0;
  d.pitches(p1, p2, pitch);
  EXPECT_EQ(pitch, 3);
  EXPECT_NEAR(p2, 3 * std::sqrt(3.0) / 2, 1e-12);
  FillImage im = fillDrawn(d, {0, 0, kFillW, kFillH});
  int64_t painted = 0;
  for (int32_t y = 0; y < kFillH; ++y) painted += int64_t(im.rowHits(y).size());
  // One pixel per lattice point: about W*H / (3 * 2.598).
  EXPECT_NEAR(double(painted), kFillW * kFillH / (3 * 3 * std::sqrt(3.0) / 2), 250);
  // No two painted pixels touch along a row.
  for (int32_t y = 0; y < kFillH; ++y) {
    const auto hits = im.rowHits(y);
    for (size_t i = 1; i < hits.size(); ++i) EXPECT_GE(hits[i] - hits[i - 1], 2);
  }
}

// A jittered dot fill redraws byte for byte, also after other code drew
// random numbers, and the part inside a clip box is the same as that part of
// the unclipped fill; the same for a hatch cut by the clip.
TEST(LegacyFillDraw, FillsRepeatAndClipWithoutChangingWhatTheyDraw) {
  auto dots = fillStyle(10, 1.0);
  dots->Fill->dotspacing = 2.0;
  dots->Fill->dotsize = 0.75;
  dots->Fill->dotsizerandomness = 50;
  dots->Fill->dotspacerandomness = 60;
  auto cross = fillStyle(7, 1.5);
  cross->Fill->hatch->linetype = 21; // dashed: its phase must survive the clip
  const TRect clip{37, 23, 151, 97};
  for (Tstyledef* sd : {dots.get(), cross.get()}) {
    SCOPED_TRACE(sd->Fill->filltype);
    TfillDraw d;
    d.load(sd);
    const FillImage a = fillDrawn(d, {-500, -300, 700, 600});
    std::srand(12345);
    for (int i = 0; i < 100; ++i) (void)std::rand();
    const FillImage b = fillDrawn(d, {-500, -300, 700, 600});
    const FillImage c = fillDrawn(d, {-500, -300, 700, 600}, &clip);
    int64_t differ = 0, inside = 0, outside = 0;
    for (int32_t y = 0; y < kFillH; ++y)
      for (int32_t x = 0; x < kFillW; ++x) {
        differ += a.dib->pixel(x, y) != b.dib->pixel(x, y);
        if (clip.contains(x, y))
          inside += a.dib->pixel(x, y) != c.dib->pixel(x, y);
        else
          outside += c.on(x, y);
      }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(outside, 0);
  }
}

// The base colour: solid at opacity 100, nothing at opacity 0 or for a
// negative colour or type 0; a polygon perimeter limits it to the polygon.
TEST(LegacyFillDraw, BaseColourFollowsTypeColourOpacityAndPerimeter) {
  struct Case {
    int32_t type, colour, opacity;
    bool painted;
  };
  for (const Case c :
       {Case{1, 0x00FF00, 100, true}, Case{1, 0x00FF00, 0, false}, Case{1, -1, 100, false},
        Case{0, 0x00FF00, 100, false}, Case{11, 0x00FF00, 100, true}}) {
    SCOPED_TRACE(c.type * 1000 + c.opacity);
    auto sd = fillStyle(c.type, 2.0);
    sd->Fill->colour = c.colour;
    sd->Fill->opacity = c.opacity;
    TfillDraw d;
    d.load(sd.get());
    const FillImage im = fillDrawn(d, {10, 10, 60, 60});
    EXPECT_EQ(im.dib->pixel(30, 30), c.painted ? TColorRef(0x00FF00) : clWhite);
    EXPECT_EQ(im.dib->pixel(80, 80), clWhite);
  }
  auto sd = fillStyle(1, 2.0);
  sd->Fill->colour = 0x00FF00;
  sd->Fill->opacity = 100;
  TfillDraw d;
  d.load(sd.get());
  const Tpoints tri{{20, 20}, {120, 20}, {20, 120}, {20, 20}};
  const TiList parts{4};
  d.pa = &tri, d.pp = &parts;
  const FillImage im = fillDrawn(d, {20, 20, 121, 121});
  EXPECT_EQ(im.dib->pixel(40, 40), TColorRef(0x00FF00));
  EXPECT_EQ(im.dib->pixel(100, 100), clWhite);
  EXPECT_EQ(d.pa, nullptr); // used once
}

// A graded outside edge is strongest at the outline and fades to nothing
// half the edge width out; inside the polygon only unless asked outside.
TEST(LegacyFillDraw, GradedOutsideEdgeFadesToNothingHalfTheWidthOut) {
  auto sd = fillStyle(1, 2.0);
  TFillData& f = *sd->Fill;
  f.edgewidth = 5.0; // 20 pixels
  f.edgecolour = 0x0000FF;
  f.edgeopacity = 100;
  f.edgegraded = true;
  f.edgeout = true;
  const Tpoints ring{{60, 40}, {140, 40}, {140, 100}, {60, 100}, {60, 40}};
  const TRect xybox{60, 40, 141, 101};
  for (const bool out : {true, false}) {
    SCOPED_TRACE(out);
    f.edgeout = out;
    TfillDraw d;
    d.load(sd.get());
    EXPECT_EQ(d.edgewidth, 20);
    FillImage im;
    d.DrawPerimeter(*im.canvas, ring, xybox);
    // Red falls as the distance from the outline (x = 60) grows, both sides.
    auto green = [&](int32_t x) { return int32_t((im.dib->pixel(x, 70) >> 8) & 0xFF); };
    EXPECT_LT(green(60), 40);                       // strong at the outline
    EXPECT_LT(green(63), green(67));                // fading inwards
    EXPECT_EQ(im.dib->pixel(60 + 11, 70), clWhite); // nothing past half the width
    EXPECT_EQ(im.dib->pixel(60 - 11, 70), clWhite);
    if (out) {
      EXPECT_LT(green(57), green(53));
      EXPECT_NE(im.dib->pixel(57, 70), clWhite);
    } else {
      EXPECT_EQ(im.dib->pixel(57, 70), clWhite);
    }
  }
  // Without grading, one band edgewidth wide in full colour.
  f.edgegraded = false;
  f.edgeout = true;
  TfillDraw d;
  d.load(sd.get());
  FillImage im;
  d.DrawPerimeter(*im.canvas, xybox);
  // White mask parts take the edge colour (255/256 of the way there).
  EXPECT_EQ(im.dib->pixel(65, 70), TColorRef(0x0101FF));
  EXPECT_EQ(im.dib->pixel(55, 70), TColorRef(0x0101FF));
  EXPECT_EQ(im.dib->pixel(75, 70), clWhite);
}

// Extreme records and boxes: an edge of a million pixels, a box of a
// billion, a pitch of one pixel: the work follows the canvas.
TEST(LegacyFillDraw, ExtremeRecordsDrawBoundedByTheCanvas) {
  auto sd = fillStyle(10, 1.0);
  TFillData& f = *sd->Fill;
  f.dotspacing = 0.0001;
  f.dotsize = 1e9;
  f.dotsizerandomness = 1e9;
  f.dotspacerandomness = 1e12;
  f.edgewidth = 250000; // a million pixels
  f.edgegraded = true;
  f.edgeopacity = 100;
  TfillDraw d;
  d.load(sd.get());
  FillImage im = fillDrawn(d, {-1000000000, -1000000000, 1000000000, 1000000000});
  const Tpoints ring{{-900000000, 5}, {900000000, 5}, {900000000, 900000000}, {-900000000, 5}};
  d.DrawPerimeter(*im.canvas, ring, TRect{-900000000, 5, 900000000, 900000000});
  EXPECT_TRUE(im.on(100, 100)); // the dots cover the canvas
}

// The manager keeps one fill drawer; loaded from a style it draws that style.
TEST(LegacyFillDraw, TheManagerOwnsOneFillDrawer) {
  TfillDraw& a = styleman().fill();
  EXPECT_EQ(&a, &styleman().fill());
  auto sd = fillStyle(1, 2.0);
  sd->Fill->colour = 0xFF0000;
  sd->Fill->opacity = 100;
  a.load(sd.get());
  const FillImage im = fillDrawn(a, {0, 0, 10, 10});
  EXPECT_EQ(im.dib->pixel(5, 5), TColorRef(0xFF0000));
  a.clear();
  EXPECT_EQ(a.colour, styleman().defaultColour);
  EXPECT_EQ(a.filltype, 1);
}

// A jittered dot fill scatters exactly as a walk of the whole lattice that
// draws from the linear rule x' = 134775813 x + 1 (mod 2^32) seeded with 1:
// jitter in x, in y, then the size, point after point, row after row.
TEST(LegacyFillDraw, DotJitterIsThatOfAWalkOfTheWholeLattice) {
  auto sd = fillStyle(10, 1.0);
  TFillData& f = *sd->Fill;
  f.dotspacing = 2.0; // 8 pixels
  f.dotsize = 0;
  f.dotspacerandomness = 80;
  TfillDraw d;
  d.load(sd.get());
  const TRect box{-30, -20, 170, 120};
  const FillImage im = fillDrawn(d, box);

  uint32_t s = 1;
  auto next = [&s] {
    s = s * 134775813u + 1u;
    return s / 4294967296.0;
  };
  const double pitch = 8, pitch2 = 8 * std::sqrt(3.0) / 2;
  const double left = box.left - pitch, top = box.top - pitch, right = box.right + pitch,
               bottom = box.bottom + pitch;
  const double x0 = std::trunc(left / pitch) * pitch;
  std::vector<uint8_t> want(size_t(kFillW) * kFillH);
  int32_t n = 0;
  for (double y = std::trunc(top / pitch2) * pitch2; y <= bottom; y += pitch2, ++n) {
    const double xs = (n % 2) ? x0 - pitch / 2 : x0;
    for (double v = 0; v < right - xs; v += pitch) {
      const double jx = pitch * 0.8 * (next() - 0.5), jy = pitch * 0.8 * (next() - 0.5);
      (void)next(); // the size: 0 makes one pixel whatever it is
      const int32_t px = int32_t(std::nearbyint(xs + v + jx)), py = int32_t(std::nearbyint(y + jy));
      if (px >= 0 && px < kFillW && py >= 0 && py < kFillH) want[size_t(py) * kFillW + px] = 1;
    }
  }
  int64_t differ = 0, painted = 0;
  for (int32_t y = 0; y < kFillH; ++y)
    for (int32_t x = 0; x < kFillW; ++x) {
      differ += im.on(x, y) != (want[size_t(y) * kFillW + x] != 0);
      painted += im.on(x, y);
    }
  EXPECT_GT(painted, 300);
  EXPECT_EQ(differ, 0);
}

// Symbol fills: the pitch is at least 6 pixels, jitter repeats, and symbols
// spill over the clip only when asked.
TEST(LegacyFillDraw, SymbolFillsKeepTheirPitchJitterAndSpill) {
  auto sd = fillStyle(9, 1.0);
  TFillData& f = *sd->Fill;
  f.symbol = std::make_unique<TSymbolData>(sd.get());
  f.symbol->size = 2;      // 8 pixels
  f.symbol->spacing = 0.5; // 2 pixels, raised to 6
  f.randomness = 40;
  TfillDraw d;
  d.load(sd.get());
  double p1 = 0, p2 = 0, pitch = 0;
  d.pitches(p1, p2, pitch);
  EXPECT_EQ(pitch, 6);
  f.symbol->spacing = 5; // 20 pixels: symbols apart
  d.load(sd.get());
  const TRect clip{50, 40, 150, 100};
  const FillImage a = fillDrawn(d, {0, 0, kFillW, kFillH}, &clip);
  std::srand(777);
  (void)std::rand();
  const FillImage b = fillDrawn(d, {0, 0, kFillW, kFillH}, &clip);
  int64_t differ = 0, outside = 0;
  for (int32_t y = 0; y < kFillH; ++y)
    for (int32_t x = 0; x < kFillW; ++x) {
      differ += a.dib->pixel(x, y) != b.dib->pixel(x, y);
      if (!clip.contains(x, y)) outside += a.on(x, y);
    }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(outside, 0);
  f.symbolsspillout = true;
  d.load(sd.get());
  const FillImage s = fillDrawn(d, {0, 0, kFillW, kFillH}, &clip);
  int64_t spilled = 0, far = 0;
  for (int32_t y = 0; y < kFillH; ++y)
    for (int32_t x = 0; x < kFillW; ++x) {
      if (clip.contains(x, y) || !s.on(x, y)) continue;
      ++spilled;
      // Nothing further out than half a symbol and the jitter.
      if (x < clip.left - 9 || x > clip.right + 9 || y < clip.top - 9 || y > clip.bottom + 9) ++far;
    }
  EXPECT_GT(spilled, 0);
  EXPECT_EQ(far, 0);
}
