// The styled line drawer against Cairo: random polylines 4 px wide with
// flat ends and round joins into a 1920x1080 24-bit bitmap, opaque (drawn
// straight on the canvas) and at 50 % opacity (drawn through the coverage
// mask and blended per line), each against Cairo stroking the same lines
// aliased at the same alpha. The painted pixel counts are checked before
// the times are compared; ours and Cairo's runs alternate and the medians
// are reported.
// Usage: lineDraw_bench [count] [runs]   (default 20000 lines, 5 runs)
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "styles/r_lineDraw.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleData.h"

using namespace korvane;

namespace {

constexpr int32_t width = 1920, height = 1080;

std::vector<Txyvalues> makeLines(int32_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> cx(0, width - 1), cy(0, height - 1), size(10, 120),
      npts(2, 8);
  std::vector<Txyvalues> out(size_t(count), Txyvalues{});
  for (Txyvalues& l : out) {
    const int32_t x = cx(rng), y = cy(rng), r = size(rng);
    std::uniform_int_distribution<int32_t> d(-r, r);
    l.resize(size_t(npts(rng)));
    // World y runs up: screen row y is world height - y.
    for (xyrec& p : l) p = {double(x + d(rng)), double(height - (y + d(rng)))};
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

int64_t paintedOurs(Tbm24& bm) {
  int64_t n = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bm.rowPt(y);
    for (int32_t x = 0; x < width; ++x, row += 3)
      n += !(row[0] == 255 && row[1] == 255 && row[2] == 255);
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

struct Run {
  double seconds = 0;
  int64_t painted = 0;
};

Run drawOurs(TmicroStyle& ms, Tview& view, Tbm24& bm, const std::vector<Txyvalues>& lines,
             TFancyStyleData& fsd) {
  bm.fillWhite();
  const auto t0 = std::chrono::steady_clock::now();
  for (const Txyvalues& l : lines) ms.lineDraw->Draw(view, l, fsd);
  Run r;
  r.seconds = seconds(t0);
  r.painted = paintedOurs(bm);
  return r;
}

Run drawCairo(cairo_surface_t* surface, const std::vector<Txyvalues>& lines, double alpha) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 4.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgba(cr, 0.75, 0.25, 0.0, alpha);
  const auto t0 = std::chrono::steady_clock::now();
  for (const Txyvalues& l : lines) {
    cairo_move_to(cr, l[0].x, height - l[0].y);
    for (size_t i = 1; i < l.size(); ++i) cairo_line_to(cr, l[i].x, height - l[i].y);
    cairo_stroke(cr);
  }
  cairo_surface_flush(surface);
  Run r;
  r.seconds = seconds(t0);
  cairo_destroy(cr);
  r.painted = paintedCairo(surface);
  return r;
}

} // namespace

int main(int argc, char** argv) {
  const int32_t count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
  const int32_t runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  createOs();
  const std::vector<Txyvalues> lines = makeLines(count, 4321);
  Tbm24 bm;
  bm.setsize(width, height);
  Tview view;
  view.box = TRect{0, 0, width, height};
  view.setppmm(4);
  view.setmp(1);
  view.centrex = width / 2.0;
  view.centrey = height / 2.0;
  view.setbm24(&bm);
  TmicroStyle ms("");
  TFancyStyleData fsd;
  fsd.line->base.width = 1; // 4 px at 4 px/mm
  fsd.line->base.colour = 0x0040C0;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);

  bool ok = true;
  for (int32_t opacity : {100, 50}) {
    fsd.line->base.opacity = opacity;
    std::vector<double> ours, theirs;
    Run o, c;
    for (int32_t i = 0; i < runs; ++i) {
      o = drawOurs(ms, view, bm, lines, fsd);
      c = drawCairo(surface, lines, opacity / 100.0);
      ours.push_back(o.seconds);
      theirs.push_back(c.seconds);
    }
    const double ratio = double(o.painted) / double(std::max<int64_t>(c.painted, 1));
    std::printf("opacity %3d: painted ours %lld cairo %lld; %d lines: ours %.3f s, cairo %.3f s "
                "(medians of %d), ratio ours/cairo %.2f\n",
                opacity, (long long)o.painted, (long long)c.painted, count, median(ours),
                median(theirs), runs, median(ours) / median(theirs));
    if (!(ratio > 0.9 && ratio < 1.1)) ok = false;
  }
  cairo_surface_destroy(surface);
  if (!ok) {
    std::fprintf(stderr, "our pictures differ too much from Cairo's\n");
    return 1;
  }
  return 0;
}
