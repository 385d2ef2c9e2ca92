// The older styles' simple line drawer against cairo: random polylines,
// dashed and dot dash at widths 1 and 3, into a 1920x1080 24-bit bitmap,
// each against cairo stroking the same lines aliased with the same dash
// steps (butt ends; the dots of a wide dot-dash line a second stroke with
// round ends, as the drawer draws them). The painted pixel counts are
// checked first; ours and cairo's runs alternate and the medians are
// reported. Solid lines of the same widths come first as a reference.
// Usage: legacyLineDraw_bench [count] [runs]   (default 20000 lines, 5 runs)
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyLineDraw.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

constexpr int32_t width = 1920, height = 1080;

std::vector<std::vector<TPoint>> makeLines(int32_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> cx(0, width - 1), cy(0, height - 1), size(10, 120),
      npts(2, 8);
  std::vector<std::vector<TPoint>> out(static_cast<size_t>(count));
  for (auto& l : out) {
    const int32_t x = cx(rng), y = cy(rng), r = size(rng);
    std::uniform_int_distribution<int32_t> d(-r, r);
    l.resize(size_t(npts(rng)));
    for (TPoint& p : l) p = {x + d(rng), y + d(rng)};
  }
  return out;
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Run {
  double seconds = 0;
  int64_t painted = 0;
};

Run drawOurs(TdibSection& dib, Tcanvas& canvas, TSimplelineDraw& d,
             const std::vector<std::vector<TPoint>>& lines) {
  Tbrush white;
  white.colour = clWhite;
  canvas.Handle()->FillRect({0, 0, width, height}, &white);
  const auto t0 = std::chrono::steady_clock::now();
  for (const auto& l : lines) d.Draw(canvas, l);
  Run r;
  r.seconds = seconds(t0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) r.painted += dib.pixel(x, y) != clWhite;
  return r;
}

Run drawCairo(cairo_surface_t* surface, const std::vector<std::vector<TPoint>>& lines,
              const TSimplelineDraw& d) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, d.width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const double R = d.patternRepeat, x = d.gap + d.dot / 2;
  const bool dots = d.ftype == 23 && d.width > 1;
  const std::vector<double> dashes = dots ? std::vector<double>{d.dash, R - d.dash} : d.step;
  const std::vector<double> dotDashes = {1, R - 1};
  const auto t0 = std::chrono::steady_clock::now();
  for (const auto& l : lines) {
    for (int pass = 0; pass < (dots ? 2 : 1); ++pass) {
      if (pass == 0) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
      } else {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_dash(cr, dotDashes.data(), 2, R - (d.dash + x));
      }
      cairo_move_to(cr, l[0].x + 0.5, l[0].y + 0.5);
      for (size_t i = 1; i < l.size(); ++i) cairo_line_to(cr, l[i].x + 0.5, l[i].y + 0.5);
      cairo_stroke(cr);
    }
  }
  cairo_surface_flush(surface);
  Run r;
  r.seconds = seconds(t0);
  cairo_destroy(cr);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x2 = 0; x2 < width; ++x2)
      r.painted +=
          (*reinterpret_cast<const uint32_t*>(data + y * stride + x2 * 4) & 0xFFFFFF) != 0xFFFFFF;
  return r;
}

} // namespace

int main(int argc, char** argv) {
  const int32_t count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
  const int32_t runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  createOs();
  const auto lines = makeLines(count, 4321);
  TdibSection dib(width, height, 24);
  Tcanvas canvas(&dib);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  bool ok = true;
  // Solid lines first: the same strokes without a pattern, for reference.
  for (int32_t type : {20, 21, 23})
    for (int32_t w : {1, 3}) {
      TSimplelineDraw d;
      d.width = w;
      d.colour = d.dotcolour = 0;
      d.dash = 12, d.gap = 6, d.dot = w;
      d.settype(type);
      std::vector<double> ours, theirs;
      Run o, c;
      for (int32_t i = 0; i < runs; ++i) {
        o = drawOurs(dib, canvas, d, lines);
        c = drawCairo(surface, lines, d);
        ours.push_back(o.seconds);
        theirs.push_back(c.seconds);
      }
      const double ratio = double(o.painted) / double(std::max<int64_t>(c.painted, 1));
      std::printf("%s width %d: painted ours %lld cairo %lld; %d lines: ours %.3f s, cairo %.3f s "
                  "(medians of %d), ratio ours/cairo %.2f\n",
                  type == 20   ? "solid   "
                  : type == 21 ? "dashed  "
                               : "dot dash",
                  w, (long long)o.painted, (long long)c.painted, count, median(ours),
                  median(theirs), runs, median(ours) / median(theirs));
      if (!(ratio > 0.85 && ratio < 1.15)) ok = false;
    }
  cairo_surface_destroy(surface);
  if (!ok) {
    std::fprintf(stderr, "our pictures differ too much from cairo's\n");
    return 1;
  }
  return 0;
}
