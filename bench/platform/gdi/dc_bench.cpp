// Device context against Cairo: aliased polygon fills and one-pixel polylines
// into a 1920x1080 24-bit bitmap. Both draw the same seeded random shapes;
// the painted pixel counts are checked before the times are compared.
// Usage: dc_bench [count]   (default 100000 polygons and 100000 polylines)
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/gdi/dc.h"

using namespace korvane;

namespace {

constexpr int32_t width = 1920, height = 1080;

struct Tshape {
  std::vector<TPoint> pts;
  TColorRef colour;
};

std::vector<Tshape> makeShapes(int32_t count, int32_t minPts, int32_t maxPts, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> cx(0, width - 1), cy(0, height - 1), size(4, 60),
      npts(minPts, maxPts), colour(0, 0xFFFFFE);
  std::vector<Tshape> out(static_cast<size_t>(count));
  for (Tshape& s : out) {
    const int32_t x = cx(rng), y = cy(rng), r = size(rng);
    std::uniform_int_distribution<int32_t> d(-r, r);
    s.pts.resize(size_t(npts(rng)));
    for (TPoint& p : s.pts) p = {x + d(rng), y + d(rng)};
    s.colour = TColorRef(colour(rng));
  }
  return out;
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int64_t paintedOurs(const TdibSection& d) {
  int64_t n = 0;
  for (int32_t y = 0; y < d.height(); ++y) {
    const uint8_t* row = d.scanLine(y);
    for (int32_t x = 0; x < d.width(); ++x, row += 3)
      n += !(row[0] == 255 && row[1] == 255 && row[2] == 255);
  }
  return n;
}

// Pixels of the same colour in our bitmap and the Cairo surface.
int64_t samePixels(const TdibSection& d, cairo_surface_t* s) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int64_t n = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* crow = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    const uint8_t* row = d.scanLine(y);
    for (int32_t x = 0; x < width; ++x, row += 3)
      n += (crow[x] & 0xFFFFFF) == (uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0]);
  }
  return n;
}

int64_t paintedCairo(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int64_t n = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int32_t x = 0; x < width; ++x) n += (row[x] & 0xFFFFFF) != 0xFFFFFF;
  }
  return n;
}

void cairoColour(cairo_t* cr, TColorRef c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

} // namespace

int main(int argc, char** argv) {
  const int32_t count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const std::vector<Tshape> polygons = makeShapes(count, 3, 8, 1234);
  const std::vector<Tshape> lines = makeShapes(count, 2, 6, 5678);

  TdibSection dib(width, height, 24);
  if (!dib.ok()) {
    std::fprintf(stderr, "cannot make the bitmap\n");
    return 1;
  }
  Tdc dc(&dib);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_width(cr, 1.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

  // Fills.
  dib.fill(clWhite);
  Tpen nullPen;
  nullPen.style = PS_NULL;
  dc.SelectPen(nullPen);
  auto t0 = std::chrono::steady_clock::now();
  for (const Tshape& s : polygons) {
    Tbrush b;
    b.colour = s.colour;
    dc.SelectBrush(b);
    dc.Polygon(s.pts.data(), int32_t(s.pts.size()));
  }
  const double oursFill = seconds(t0);
  const int64_t oursFillPx = paintedOurs(dib);

  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  t0 = std::chrono::steady_clock::now();
  for (const Tshape& s : polygons) {
    cairoColour(cr, s.colour);
    cairo_move_to(cr, s.pts[0].x, s.pts[0].y);
    for (size_t i = 1; i < s.pts.size(); ++i) cairo_line_to(cr, s.pts[i].x, s.pts[i].y);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_surface_flush(surface);
  const double cairoFill = seconds(t0);
  const int64_t cairoFillPx = paintedCairo(surface);
  const int64_t sameFill = samePixels(dib, surface);

  // One-pixel polylines.
  dib.fill(clWhite);
  t0 = std::chrono::steady_clock::now();
  for (const Tshape& s : lines) {
    Tpen p;
    p.colour = s.colour;
    dc.SelectPen(p);
    dc.Polyline(s.pts.data(), int32_t(s.pts.size()));
  }
  const double oursLine = seconds(t0);
  const int64_t oursLinePx = paintedOurs(dib);

  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  t0 = std::chrono::steady_clock::now();
  for (const Tshape& s : lines) {
    cairoColour(cr, s.colour);
    // Pixel centres, as a one-pixel pen draws through them.
    cairo_move_to(cr, s.pts[0].x + 0.5, s.pts[0].y + 0.5);
    for (size_t i = 1; i < s.pts.size(); ++i) cairo_line_to(cr, s.pts[i].x + 0.5, s.pts[i].y + 0.5);
    cairo_stroke(cr);
  }
  cairo_surface_flush(surface);
  const double cairoLine = seconds(t0);
  const int64_t cairoLinePx = paintedCairo(surface);
  const int64_t sameLine = samePixels(dib, surface);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  // Both must have painted about the same number of pixels, and since the
  // shapes and their order are the same, most pixels must have the same
  // colour (the pixel rules differ only along edges and line steps).
  auto plausible = [](int64_t a, int64_t b) {
    return a > 0 && b > 0 && double(a) / double(b) > 0.75 && double(a) / double(b) < 1.33;
  };
  const double total = double(width) * height;
  std::printf("painted pixels: fills ours %lld cairo %lld (%.1f%% the same colour); lines ours "
              "%lld cairo %lld (%.1f%% the same colour)\n",
              (long long)oursFillPx, (long long)cairoFillPx, 100 * sameFill / total,
              (long long)oursLinePx, (long long)cairoLinePx, 100 * sameLine / total);
  if (!plausible(oursFillPx, cairoFillPx) || !plausible(oursLinePx, cairoLinePx) ||
      sameFill < 0.9 * total || sameLine < 0.5 * total) {
    std::fprintf(stderr, "our pictures differ too much from Cairo's\n");
    return 1;
  }
  std::printf("%d polygon fills: ours %.3f s, cairo %.3f s, ratio ours/cairo %.2f\n", count,
              oursFill, cairoFill, oursFill / cairoFill);
  std::printf("%d polylines:     ours %.3f s, cairo %.3f s, ratio ours/cairo %.2f\n", count,
              oursLine, cairoLine, oursLine / cairoLine);
  return 0;
}
