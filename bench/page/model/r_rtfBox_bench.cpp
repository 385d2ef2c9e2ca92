// A rich-text box of 20,000 words at 300 dpi against Pango with cairo: the
// same paragraphs (200 of 100 words, drawn from a fixed vocabulary) in
// Liberation Sans at 10 points, laid out the box's width, 2000 pixels, and
// drawn into a 2000 x 3000 image. Ours reads the RTF, lays it out and draws
// it (TRtfRender); the peer builds one Pango layout of the same text and
// draws it with pango_cairo_show_layout into a cairo RGB24 surface of the
// same size, in this process, aliased as ours is. Before anything is timed, both are drawn once
// and compared: their line counts within 3 % of each other, and their dark pixels
// (darker than mid grey) within 10 %. Then the two alternate and the medians are reported.
// Usage: r_rtfBox_bench [runs]   (default 5); RTFBOX_DUMP=<folder> writes
// both first images there as ours.png and pango.png.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "page/model/r_textBox.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"

using namespace korvane;

namespace {

constexpr int32_t boxW = 2000, boxH = 3000;
constexpr double dpi = 300, points = 10;
constexpr int32_t paragraphs = 200, wordsPerParagraph = 100;

std::vector<std::string> makeParagraphs() {
  static const char* vocab[] = {
      "the",       "map",     "shows",      "a",        "river",     "valley",      "between",
      "two",       "ridges",  "where",      "old",      "roads",     "cross",       "footpaths",
      "and",       "field",   "boundaries", "of",       "stone",     "walls",       "follow",
      "contours",  "towards", "village",    "church",   "with",      "its",         "spire",
      "visible",   "from",    "hills",      "Ordnance", "Survey",    "sheet",       "grid",
      "reference", "north",   "east",       "woodland", "reservoir", "quarry",      "moorland",
      "bridleway", "farm",    "mill",       "weir",     "ford",      "castle",      "in",
      "ruins",     "on",      "summit",     "cairn",    "trig",      "pillar",      "at",
      "metres",    "above",   "sea",        "level",    "Glen",      "Strathclyde", "Loch"};
  std::mt19937 rng(20261220);
  std::uniform_int_distribution<size_t> pick(0, std::size(vocab) - 1);
  std::vector<std::string> out;
  for (int32_t p = 0; p < paragraphs; ++p) {
    std::string s;
    for (int32_t w = 0; w < wordsPerParagraph; ++w) {
      if (w) s += ' ';
      s += vocab[pick(rng)];
    }
    out.push_back(s + '.');
  }
  return out;
}

std::string toRtf(const std::vector<std::string>& paras) {
  std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs" +
                  std::to_string(int32_t(points * 2)) + " ";
  for (size_t i = 0; i < paras.size(); ++i) {
    s += paras[i];
    s += i + 1 < paras.size() ? "\\par\n" : "}";
  }
  return s;
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Ours {
  TdibSection dib{boxW, boxH, 24};
  Tcanvas canvas{&dib};
  size_t lines = 0;
  void run(const std::string& rtf) {
    dib.fill(clWhite);
    TRtfRender r;
    r.ppmm = dpi / 25.4;
    r.defaultFont = "Liberation Sans";
    r.loadFromString(rtf);
    r.Draw(canvas, TRect{0, 0, boxW, boxH});
    lines = r.lay.lines.size();
  }
  int64_t inked() const {
    int64_t n = 0;
    for (int32_t y = 0; y < boxH; ++y)
      for (int32_t x = 0; x < boxW; ++x) {
        const TColorRef c = dib.pixel(x, y);
        n += (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 384;
      }
    return n;
  }
};

struct Peer {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, boxW, boxH);
  size_t lines = 0;
  ~Peer() { cairo_surface_destroy(surface); }
  void run(const std::string& text) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // Ours draws the text aliased: so does the peer.
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), opts);
    cairo_font_options_destroy(opts);
    PangoFontDescription* fd = pango_font_description_from_string("Liberation Sans");
    pango_font_description_set_absolute_size(fd, points * dpi / 72 * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    pango_layout_set_width(layout, boxW * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    pango_cairo_show_layout(cr, layout);
    lines = size_t(pango_layout_get_line_count(layout));
    pango_font_description_free(fd);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  int64_t inked() const {
    const unsigned char* d = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int64_t n = 0;
    for (int32_t y = 0; y < boxH; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(d + size_t(y) * size_t(stride));
      for (int32_t x = 0; x < boxW; ++x) {
        const uint32_t c = row[x];
        n += (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 384;
      }
    }
    return n;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const int32_t runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<std::string> paras = makeParagraphs();
  const std::string rtf = toRtf(paras);
  std::string plain;
  for (size_t i = 0; i < paras.size(); ++i) plain += paras[i] + (i + 1 < paras.size() ? "\n" : "");

  Ours ours;
  Peer peer;
  ours.run(rtf);
  peer.run(plain);
  // Ours counts the lines of the whole document; Pango's layout too. Only
  // what fits the box is drawn by either.
  const double lineRatio = double(ours.lines) / double(std::max<size_t>(1, peer.lines));
  if (const char* dump = std::getenv("RTFBOX_DUMP")) {
    cairo_surface_write_to_png(peer.surface, (std::string(dump) + "/pango.png").c_str());
    cairo_surface_t* o = cairo_image_surface_create(CAIRO_FORMAT_RGB24, boxW, boxH);
    unsigned char* d = cairo_image_surface_get_data(o);
    for (int32_t y = 0; y < boxH; ++y)
      for (int32_t x = 0; x < boxW; ++x) {
        const TColorRef c = ours.dib.pixel(x, y);
        reinterpret_cast<uint32_t*>(d + size_t(y) * size_t(cairo_image_surface_get_stride(o)))[x] =
            ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      }
    cairo_surface_mark_dirty(o);
    cairo_surface_write_to_png(o, (std::string(dump) + "/ours.png").c_str());
    cairo_surface_destroy(o);
  }
  const int64_t inkA = ours.inked(), inkB = peer.inked();
  const double inkRatio = double(inkA) / double(std::max<int64_t>(1, inkB));
  std::printf("lines: ours %zu, pango %zu (%.3f); dark pixels: ours %lld, pango %lld (%.3f)\n",
              ours.lines, peer.lines, lineRatio, static_cast<long long>(inkA),
              static_cast<long long>(inkB), inkRatio);
  if (std::fabs(lineRatio - 1) > 0.03 || std::fabs(inkRatio - 1) > 0.10) {
    std::fprintf(stderr, "the two outputs do not agree: nothing timed\n");
    return 1;
  }
  std::vector<double> a, b;
  for (int32_t k = 0; k < runs; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    ours.run(rtf);
    a.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    peer.run(plain);
    b.push_back(seconds(t0));
  }
  const double ma = median(a), mb = median(b);
  std::printf("20,000 words at 300 dpi, median of %d: ours %.1f ms, pango+cairo %.1f ms, "
              "ratio %.3f\n",
              runs, ma * 1e3, mb * 1e3, ma / mb);
  return 0;
}
