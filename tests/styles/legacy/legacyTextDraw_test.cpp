// The legacy text drawer: blocks of lines, tiny text as a short line,
// translucent text limited to its box, halos and the drawer's extent.
#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/r_Geom.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyTextDraw.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

constexpr double legacyTextDrawTestPi = 3.14159265358979323846;

struct TextImage {
  TdibSection dib{240, 160, 24};
  Tcanvas canvas{&dib};
  explicit TextImage(TColorRef back = clWhite) { dib.fill(back); }
  // Rows holding any pixel unlike the background.
  std::vector<int32_t> inkRows(TColorRef back = clWhite) const {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < dib.height(); ++y)
      for (int32_t x = 0; x < dib.width(); ++x)
        if (dib.pixel(x, y) != back) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
  int32_t changed(TColorRef back) const {
    int32_t n = 0;
    for (int32_t y = 0; y < dib.height(); ++y)
      for (int32_t x = 0; x < dib.width(); ++x) n += dib.pixel(x, y) != back;
    return n;
  }
};

void loadedText(TtextDraw& d) {
  d.clear();
  d.font = "Liberation Sans";
  d.isTextObject = true;
}

} // namespace

TEST(LegacyTextDraw, ABlockStandsOnItsPointWithLinesApart) {
  styleman();
  TtextDraw d;
  loadedText(d);
  const std::vector<std::string> lines = {"HHH", "HH", "H"};
  d.list = &lines;
  TextImage im;
  EXPECT_TRUE(d.Draw(im.canvas, {TPoint{120, 130}}, 20, 1, 100, 0, "", nullptr, nullptr, 0, false));
  d.list = nullptr;
  const std::vector<int32_t> rows = im.inkRows();
  ASSERT_FALSE(rows.empty());
  // The last baseline is on the point: capitals end on the row above it.
  EXPECT_EQ(rows.back(), 129);
  // Bands of ink end 1.4 heights (28 pixels) apart.
  std::vector<int32_t> bottoms;
  for (size_t i = 0; i < rows.size(); ++i)
    if (i + 1 == rows.size() || rows[i + 1] != rows[i] + 1) bottoms.push_back(rows[i]);
  EXPECT_EQ(bottoms, (std::vector<int32_t>{73, 101, 129}));
  // The left-justified block starts at the point.
  EXPECT_NEAR(d.extent().left, 120, 3);
}

TEST(LegacyTextDraw, TinyTextIsAShortLine) {
  styleman();
  TtextDraw d;
  loadedText(d);
  d.colour = 0x0000FF;
  TextImage im;
  EXPECT_FALSE(
      d.Draw(im.canvas, {TPoint{120, 80}}, 3, 0, 0, 0, "Hello", nullptr, nullptr, 0, false));
  const std::vector<int32_t> rows = im.inkRows();
  EXPECT_EQ(rows, (std::vector<int32_t>{80}));
  EXPECT_GT(im.changed(clWhite), 0);
  EXPECT_EQ(im.dib.pixel(120, 80), 0x0000FFu);
}

TEST(LegacyTextDraw, TranslucentTextOutsideItsBoxDrawsNothing) {
  styleman();
  TtextDraw d;
  loadedText(d);
  d.opacity = 50;
  const TRect far{0, 0, 20, 20};
  TextImage im;
  d.Draw(im.canvas, {TPoint{160, 100}}, 24, 0, 0, 0, "Text", nullptr, &far, 0, false);
  EXPECT_EQ(im.changed(clWhite), 0);
  // Inside the box, half way between text and paper.
  const TRect all{0, 0, 240, 160};
  d.Draw(im.canvas, {TPoint{160, 100}}, 24, 0, 0, 0, "Text", nullptr, &all, 0, false);
  EXPECT_GT(im.changed(clWhite), 0);
  int32_t black = 0;
  for (int32_t y = 0; y < 160; ++y)
    for (int32_t x = 0; x < 240; ++x) black += im.dib.pixel(x, y) == clBlack;
  EXPECT_EQ(black, 0);
  // Measuring draws nothing.
  TextImage m;
  d.Draw(m.canvas, {TPoint{160, 100}}, 24, 0, 0, 0, "Text", nullptr, nullptr, 0, true);
  EXPECT_EQ(m.changed(clWhite), 0);
  EXPECT_LT(d.extent().left, 160);
  EXPECT_GT(d.extent().right, 160);
}

TEST(LegacyTextDraw, HalosSpreadAroundTheText) {
  styleman();
  TtextDraw d;
  loadedText(d);
  d.effect = 1; // a white soft halo over a black ground
  TextImage im(clBlack);
  d.Draw(im.canvas, {TPoint{120, 80}}, 20, 0, 0, 0, "Halo", nullptr, nullptr, 0, false);
  EXPECT_GE(d.haloStrokes, 3);
  EXPECT_LE(d.haloStrokes, 10);
  // Light pixels reach beyond the glyph box.
  int32_t light = 0;
  for (int32_t x = 0; x < 240; ++x)
    if (im.dib.pixel(x, d.extent().top - 2) != clBlack) ++light;
  EXPECT_GT(light, 0);
  // Text drawn along a line turns with its first segment.
  TtextDraw r;
  loadedText(r);
  TextImage tr;
  r.Draw(tr.canvas, {TPoint{120, 80}, TPoint{120, 140}}, 20, 0, 0, 0, "IIIII", nullptr, nullptr, 0,
         false);
  EXPECT_GT(r.extent().bottom - r.extent().top, r.extent().right - r.extent().left);
}

TEST(LegacyTextDraw, CurvedTextCentresItsCharactersOnTheCurve) {
  styleman();
  TtextDraw d;
  loadedText(d);
  const std::vector<TPoint> line{{20, 120}, {80, 60}, {160, 50}, {220, 110}};
  TextImage im;
  EXPECT_TRUE(d.Draw(im.canvas, line, 18, 1000, 0, 0, "HHHHHHHH", nullptr, nullptr, 0, false));
  ASSERT_EQ(d.placed.size(), 8u);
  Tsinuous curve;
  curve.setXYi(line);
  Txyvalues dense;
  curve.GetXY(dense, 0.25);
  for (const TRect& b : d.placed) {
    const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
    double best = 1e9;
    for (const auto& p : dense) best = std::min(best, std::hypot(p.x - cx, p.y - cy));
    EXPECT_LE(best, 1.0) << cx << "," << cy;
  }
  // Letters follow the curve: the first is turned up to the right, the last
  // down to the right, so their boxes stand apart along it.
  EXPECT_LT(d.placed.front().left, d.placed.back().left);
  // A single character along a line is drawn at its first point.
  TtextDraw one;
  loadedText(one);
  TextImage im1;
  one.Draw(im1.canvas, {TPoint{40, 100}, TPoint{40, 100}, TPoint{200, 100}}, 18, 1000, 0, 0, "H",
           nullptr, nullptr, 0, false);
  EXPECT_NEAR(one.extent().left, 40, 2);
}

TEST(LegacyTextDraw, AHaloOnFifteenPointTextTakesFourStrokes) {
  styleman();
  TtextDraw d;
  loadedText(d);
  d.effect = 1;
  // The text height whose font is 15 points.
  TextImage probe;
  int32_t height = 0;
  for (int32_t h = 4; h < 60 && !height; ++h) {
    probe.canvas.Font.Name = "Liberation Sans";
    probe.canvas.Font.Height = fontman->fontHeight(probe.canvas, h);
    if (std::abs(probe.canvas.Font.Size()) == 15) height = h;
  }
  ASSERT_GT(height, 0);
  TextImage im(clBlack);
  d.Draw(im.canvas, {TPoint{120, 80}}, height, 0, 0, 0, "Halo", nullptr, nullptr, 0, false);
  EXPECT_EQ(d.haloStrokes, 4);
}

namespace {

// Pango's ink box, in device pixels, of `s` in Liberation Sans of em size `em`
// pixels, its baseline starting at (x, y), turned clockwise by `rotation`
// radians: the text's outline filled through pangocairo, unhinted. The
// surface is larger than any case, since cairo leaves out of a path the glyphs
// that fall outside its surface.
TRect legacyTextDrawPangoInk(const std::string& s, int32_t em, int32_t x, int32_t y,
                             double rotation) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 640, 640);
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), opts);
  PangoFontDescription* fd = pango_font_description_from_string("Liberation Sans");
  pango_font_description_set_absolute_size(fd, double(em) * PANGO_SCALE);
  pango_layout_set_font_description(layout, fd);
  pango_layout_set_text(layout, s.c_str(), -1);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, rotation);
  pango_cairo_update_layout(cr, layout);
  cairo_move_to(cr, 0, -double(pango_layout_get_baseline(layout)) / PANGO_SCALE);
  pango_cairo_layout_path(cr, layout);
  cairo_identity_matrix(cr);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
  pango_font_description_free(fd);
  g_object_unref(layout);
  cairo_font_options_destroy(opts);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return TRect{int32_t(std::floor(x1)), int32_t(std::floor(y1)), int32_t(std::ceil(x2)),
               int32_t(std::ceil(y2))};
}

} // namespace

// The ink box the drawer places and clips by is the one Pango gives the same
// text in the same font and size, level and turned, within a pixel a side.
TEST(LegacyTextDraw, InkBoxesAreThoseOfPango) {
  styleman();
  struct Case {
    const char* text;
    int32_t em;
    double degrees;
  };
  const Case cases[] = {{"Hxgy Mapping", 24, 0},  {"Ordnance", 40, 0},  {"Qj|", 17, 0},
                        {"Hxgy Mapping", 24, 30}, {"Ordnance", 40, 90}, {"Loch Ness", 30, -45},
                        {"W", 60, 200},           {"kilometre", 12, 0}, {"Ben Nevis", 33, 135}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " em " + std::to_string(c.em) + " at " +
                 std::to_string(c.degrees));
    TextImage im;
    im.canvas.Font.Name = "Liberation Sans";
    im.canvas.Font.Height = -c.em;
    im.canvas.Font.Orientation = 0;
    im.canvas.Handle()->SetTextAlign(TA_BASELINE | TA_LEFT);
    const double rotation = c.degrees * legacyTextDrawTestPi / 180;
    TRect ours{};
    fontman->TextExtent(im.canvas, 120, 80, c.text, ours, rotation);
    const TRect pango = legacyTextDrawPangoInk(c.text, c.em, 120, 80, rotation);
    EXPECT_NEAR(ours.left, pango.left, 1);
    EXPECT_NEAR(ours.top, pango.top, 1);
    EXPECT_NEAR(ours.right, pango.right, 1);
    EXPECT_NEAR(ours.bottom, pango.bottom, 1);
  }
}

namespace {

constexpr TColorRef legacyTextOldRed = RGB(255, 0, 0);

// Whether the 1-pixel frame of r is drawn in colour c all round.
bool legacyTextOldFramed(const TdibSection& dib, const TRect& r, TColorRef c) {
  if (r.right <= r.left || r.bottom <= r.top) return false;
  for (int32_t x = r.left; x < r.right; ++x)
    if (dib.pixel(x, r.top) != c || dib.pixel(x, r.bottom - 1) != c) return false;
  for (int32_t y = r.top; y < r.bottom; ++y)
    if (dib.pixel(r.left, y) != c || dib.pixel(r.right - 1, y) != c) return false;
  return true;
}

} // namespace

// The earlier routine's extent is the box of the text block's corners turned
// with the text, outlined in red: turned a quarter its sides swap, turned by
// 30 degrees it is the box of the turned rectangle.
TEST(LegacyTextDraw, DrawOldFramesTheTurnedBlockInRed) {
  styleman();
  TtextDraw d;
  loadedText(d);
  TextImage level;
  EXPECT_TRUE(
      d.Draw_old(level.canvas, {TPoint{120, 80}}, 24, 0, 0, 0, "HHHH", nullptr, nullptr, 0, false));
  const TRect e0 = d.extent();
  const double w0 = e0.right - e0.left, h0 = e0.bottom - e0.top;
  ASSERT_GT(w0, h0);
  EXPECT_EQ(d.pass, 1);
  EXPECT_TRUE(legacyTextOldFramed(level.dib, e0, legacyTextOldRed));
  // The ink lies within the frame, and black text is drawn in the first pass.
  int32_t black = 0;
  for (int32_t y = e0.top + 1; y < e0.bottom - 1; ++y)
    for (int32_t x = e0.left + 1; x < e0.right - 1; ++x) black += level.dib.pixel(x, y) == clBlack;
  EXPECT_GT(black, 50);
  const double pi = legacyTextDrawTestPi;
  const struct {
    const char* id;
    std::vector<TPoint> at;
    double rotation;
    double w, h;
  } cases[] = {
      {"along a line going down", {TPoint{120, 80}, TPoint{120, 150}}, 0, h0, w0},
      {"turned 30 degrees",
       {TPoint{120, 80}},
       pi / 6,
       w0 * std::cos(pi / 6) + h0 * std::sin(pi / 6),
       w0 * std::sin(pi / 6) + h0 * std::cos(pi / 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TextImage im;
    d.Draw_old(im.canvas, c.at, 24, 0, 0, c.rotation, "HHHH", nullptr, nullptr, 0, false);
    const TRect e = d.extent();
    EXPECT_NEAR(e.right - e.left, c.w, 2.5);
    EXPECT_NEAR(e.bottom - e.top, c.h, 2.5);
    EXPECT_TRUE(legacyTextOldFramed(im.dib, e, legacyTextOldRed));
    // Centred both ways, the frame is centred on the point as it turns.
    EXPECT_NEAR((e.left + e.right) / 2.0, (e0.left + e0.right) / 2.0, 2.5);
  }
  // Measuring draws nothing.
  TextImage m;
  d.Draw_old(m.canvas, {TPoint{120, 80}}, 24, 0, 0, 0, "HHHH", nullptr, nullptr, 0, true);
  EXPECT_EQ(m.changed(clWhite), 0);
  EXPECT_EQ(d.extent().left, e0.left);
}

// Translucent text with a box: the second pass draws it and blends the saved
// background back at 100 - opacity per cent, framing the blended area in
// yellow; outside its box nothing of it is drawn; without a box the first
// pass draws it as it is.
TEST(LegacyTextDraw, DrawOldBlendsTheBackgroundBackAtTheRestOfItsOpacity) {
  styleman();
  const TColorRef ground = RGB(40, 160, 200);
  TtextDraw d;
  loadedText(d);
  TextImage ref(ground);
  d.Draw_old(ref.canvas, {TPoint{120, 80}}, 40, 0, 0, 0, "HIH", nullptr, nullptr, 0, false);
  const TRect e = d.extent();
  const TRect all{0, 0, 240, 160};
  for (const int32_t opacity : {40, 75}) {
    SCOPED_TRACE(opacity);
    d.opacity = opacity;
    TextImage im(ground);
    d.Draw_old(im.canvas, {TPoint{120, 80}}, 40, 0, 0, 0, "HIH", nullptr, &all, 0, false);
    EXPECT_EQ(d.pass, 2);
    EXPECT_TRUE(legacyTextOldFramed(im.dib, d.t, RGB(255, 255, 0)));
    const double keep = (100 - opacity) / 100.0;
    int32_t solid = 0, off = 0;
    for (int32_t y = e.top + 1; y < e.bottom - 1; ++y)
      for (int32_t x = e.left + 1; x < e.right - 1; ++x) {
        if (ref.dib.pixel(x, y) == clBlack) {
          ++solid;
          const TColorRef p = im.dib.pixel(x, y);
          off += std::abs(int32_t(GetRValue(p)) - int32_t(std::lround(40 * keep))) > 1 ||
                 std::abs(int32_t(GetGValue(p)) - int32_t(std::lround(160 * keep))) > 1 ||
                 std::abs(int32_t(GetBValue(p)) - int32_t(std::lround(200 * keep))) > 1;
        } else if (ref.dib.pixel(x, y) == ground) {
          off += im.dib.pixel(x, y) != ground;
        }
      }
    EXPECT_GT(solid, 100);
    EXPECT_EQ(off, 0);
  }
  // Outlined, a third pass strokes the outline over the blend.
  d.opacity = 40;
  d.outline = true;
  d.outlinePixelwidth = 2;
  TextImage o(ground);
  d.Draw_old(o.canvas, {TPoint{120, 80}}, 40, 0, 0, 0, "HIH", nullptr, &all, 0, false);
  EXPECT_EQ(d.pass, 3);
  // Outside its box nothing of the text is drawn; the frame of the extent is.
  const TRect far{0, 0, 20, 20};
  TextImage out(ground);
  d.Draw_old(out.canvas, {TPoint{120, 80}}, 40, 0, 0, 0, "HIH", nullptr, &far, 0, false);
  EXPECT_TRUE(legacyTextOldFramed(out.dib, d.extent(), legacyTextOldRed));
  int32_t inked = 0;
  for (int32_t y = e.top + 1; y < e.bottom - 1; ++y)
    for (int32_t x = e.left + 1; x < e.right - 1; ++x) inked += out.dib.pixel(x, y) != ground;
  EXPECT_EQ(inked, 0);
  // Without a box translucency is not drawn: the text is black.
  TextImage nobox(ground);
  d.Draw_old(nobox.canvas, {TPoint{120, 80}}, 40, 0, 0, 0, "HIH", nullptr, nullptr, 0, false);
  EXPECT_EQ(d.pass, 1);
  int32_t black = 0;
  for (int32_t y = e.top + 1; y < e.bottom - 1; ++y)
    for (int32_t x = e.left + 1; x < e.right - 1; ++x) black += nobox.dib.pixel(x, y) == clBlack;
  EXPECT_GT(black, 100);
}

// A soft halo of n strokes blends the background back at
// round(40 - (15n - 45) / 7) per cent after each stroke and at 20 (halo) or
// 50 (grey halo) per cent last: on a black ground the brightest halo pixel,
// covered by every stroke, keeps pen x (1 - p) x (1 - last).
TEST(LegacyTextDraw, DrawOldSoftHalosBlendByTheirStrokes) {
  styleman();
  const struct {
    const char* id;
    int32_t effect;
    double height;
    int32_t strokes;
    double brightest; // of the blue channel
  } cases[] = {
      {"halo, 3 strokes at 40 per cent", 1, 12, 3, 255 * 0.60 * 0.80},
      {"halo, 10 strokes at 25 per cent", 1, 80, 10, 255 * 0.75 * 0.80},
      {"grey halo, 10 strokes", 2, 80, 10, 192 * 0.75 * 0.50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TtextDraw d;
    loadedText(d);
    d.effect = c.effect;
    TextImage im(clBlack);
    d.Draw_old(im.canvas, {TPoint{120, 80}}, c.height, 0, 0, 0, "HIH", nullptr, nullptr, 0, false);
    EXPECT_EQ(d.pass, 2);
    EXPECT_EQ(d.haloStrokes, c.strokes);
    // The red and yellow frames carry no blue.
    int32_t brightest = 0;
    for (int32_t y = 0; y < im.dib.height(); ++y)
      for (int32_t x = 0; x < im.dib.width(); ++x)
        brightest = std::max(brightest, int32_t(GetBValue(im.dib.pixel(x, y))));
    EXPECT_NEAR(brightest, c.brightest, 4);
  }
}
