// Filling one large polygon: a star of many spikes (default 100,000
// vertices) filled aliased into a 1920 x 1080 24-bit bitmap through a canvas,
// against Cairo (antialiasing off, even-odd rule) in the same run. Checks
// first that both paint nearly the same pixels, then times fills of each in
// turn (ours, Cairo, ours, ...) so that both see the same load on the
// machine, and prints the median of each and the median of the per-round
// ratios (ours / Cairo; below 1 is faster).
//
//   r_polyFill_bench [vertices] [rounds]
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"

using namespace korvane;

namespace {

constexpr int32_t kW = 1920, kH = 1080;

// A star about the bitmap's centre: vertices alternate between an outer and
// an inner radius, so every row crosses many spikes.
std::vector<TPoint> star(int32_t n) {
  std::vector<TPoint> p(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n, r = (i % 2 ? 0.3 : 0.49) * kH;
    p[size_t(i)] = {int32_t(std::lround(kW / 2 + 1.7 * r * std::cos(a))),
                    int32_t(std::lround(kH / 2 + r * std::sin(a)))};
  }
  return p;
}

template <class F> double timed(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
  const int32_t n = argc > 1 ? std::max(8, std::atoi(argv[1])) : 100000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
  const std::vector<TPoint> pts = star(n);
  TdibSection dib(kW, kH, 24);
  if (!dib.ok()) return 1;
  Tdc dc(&dib);
  Tpen nullPen;
  nullPen.style = PS_NULL;
  dc.SelectPen(nullPen);
  Tbrush black;
  black.colour = clBlack;
  dc.SelectBrush(black);
  dc.SetPolyFillMode(ALTERNATE);
  auto ours = [&] {
    dib.fill(clWhite);
    dc.Polygon(pts.data(), int32_t(pts.size()));
  };
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  auto theirs = [&] {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_surface_flush(s);
  };
  // Validate: the solid core (inside the inner radius) is the same pixel for
  // pixel; the spikes, finer than a pixel, fall on pixel centres differently
  // in each, so only their painted counts must be alike.
  ours();
  theirs();
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int64_t paintedOurs = 0, paintedCairo = 0, coreDiffer = 0;
  for (int32_t y = 0; y < kH; ++y) {
    const uint32_t* crow = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    const uint8_t* row = dib.scanLine(y);
    for (int32_t x = 0; x < kW; ++x, row += 3) {
      const bool a = row[0] == 0, b = (crow[x] & 0xFFFFFF) == 0;
      paintedOurs += a;
      paintedCairo += b;
      const double ex = (x + 0.5 - kW / 2) / 1.7, ey = y + 0.5 - kH / 2;
      if (std::hypot(ex, ey) < 0.29 * kH) coreDiffer += a != b;
    }
  }
  std::printf("star of %d vertices: painted ours %lld, cairo %lld; %lld core pixels differ\n", n,
              (long long)paintedOurs, (long long)paintedCairo, (long long)coreDiffer);
  const double ratio = paintedCairo > 0 ? double(paintedOurs) / double(paintedCairo) : 0;
  if (coreDiffer != 0 || ratio < 0.6 || ratio > 1.67) {
    std::fprintf(stderr, "our fill differs too much from Cairo's\n");
    return 1;
  }
  std::vector<double> tOurs, tCairo, ratios;
  for (int i = 0; i < rounds; ++i) {
    tOurs.push_back(timed(ours));
    tCairo.push_back(timed(theirs));
    ratios.push_back(tOurs.back() / tCairo.back());
  }
  std::printf("fill, median of %d rounds: ours %.4f s, cairo %.4f s, ratio ours/cairo %.2f\n",
              rounds, median(tOurs), median(tCairo), median(ratios));
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return 0;
}
