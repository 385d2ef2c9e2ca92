// Printing a map page to PDF against mapnik with cairo: an A3 landscape page
// at 300 dpi (4961 x 3508) whose one map box shows a polygon and a line
// shapefile (50,000 objects each by default) with a plain fill (no outline)
// and a plain line, rendered by the page model (saveToBitmap, the layers
// drawing through the map box) and written by BMtoPDF to a file; and by
// mapnik (its Python binding, run inside this process through the embedded
// interpreter) from the same shapefiles, with the same styles and ground
// extent, into a cairo PDF surface of A3 size. Before anything is timed both
// PDFs are rasterised by pdftoppm at 50 dpi and compared: the ink of each
// within 15% of the other's, and the painted pixels of either shared by both
// for at least 70%. Then the two alternate and the medians are reported.
// Usage: r_pagePrint_bench [count] [runs] [folder]   (default 50000, 5, $TMPDIR)
#include <Python.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/output/r_pdf.h"
#include "platform/gdi/dib.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"

using namespace korvane;

namespace {

constexpr double pageW = 420, pageH = 297; // mm, A3 landscape
constexpr int32_t pixelWidth = 4961;       // 300 dpi
constexpr double mapScale = 1000000;       // the page covers 420 km x 297 km
constexpr double groundW = pageW * mapScale / 1000, groundH = pageH * mapScale / 1000;
constexpr uint32_t fillRgb = 0x3C8C50, lineRgb = 0x1E3CB4; // 0xRRGGBB

void makeObjects(TgobArray& g, int32_t count, bool polygons, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> cx(0, groundW), cy(0, groundH), size(150, 1500),
      angle(0, 6.283185307);
  std::uniform_int_distribution<int32_t> corners(5, 8), points(2, 8);
  for (int32_t i = 0; i < count; ++i) {
    const double x = cx(rng), y = cy(rng), r = size(rng);
    Txyvalues xy;
    if (polygons) {
      const int32_t n = corners(rng);
      for (int32_t k = 0; k < n; ++k) {
        const double a = 6.283185307 * k / n, rr = r * (0.6 + 0.4 * (k % 2));
        xy.push_back({x + rr * std::cos(a), y + rr * std::sin(a)});
      }
      xy.push_back(xy.front());
    } else {
      const int32_t n = points(rng);
      double px = x, py = y;
      for (int32_t k = 0; k < n; ++k) {
        xy.push_back({px, py});
        const double a = angle(rng);
        px += r * std::cos(a);
        py += r * std::sin(a);
      }
    }
    g.add(polygons ? o_polyGon : o_line, xy);
  }
  g.updateBounds();
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool fileExists(const std::string& f) {
  FILE* fp = std::fopen(f.c_str(), "rb");
  if (fp) std::fclose(fp);
  return fp != nullptr;
}

std::string saveShapes(TgobArray& g, const std::string& file) {
  if (!SaveVectorFile(g, 27700, file)) return "";
  if (fileExists(file)) return file;
  const std::string lines = file.substr(0, file.size() - 4) + "-lines.shp";
  return fileExists(lines) ? lines : "";
}

bool py(const std::string& code) {
  if (PyRun_SimpleString(code.c_str()) == 0) return true;
  std::fprintf(stderr, "python failed:\n%s\n", code.c_str());
  return false;
}

std::string hexColour(uint32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", rgb);
  return buf;
}

// A PPM (P6) picture as painted / not painted pixels, cut to `cw` x `ch`
// (our page is whole points, cairo's A3 surface is not: they differ by a row).
bool readPainted(const std::string& file, int32_t cw, int32_t ch, std::vector<bool>& painted) {
  int32_t w = 0, h = 0;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int32_t maxv = 0;
  if (!(in >> magic >> w >> h >> maxv) || magic != "P6" || maxv != 255) return false;
  in.get();
  std::vector<unsigned char> px(size_t(w) * h * 3);
  if (!in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()))) return false;
  if (w < cw || h < ch) return false;
  painted.assign(size_t(cw) * ch, false);
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x) {
      const size_t i = (size_t(y) * w + x) * 3;
      painted[size_t(y) * cw + x] = px[i] < 250 || px[i + 1] < 250 || px[i + 2] < 250;
    }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  const int32_t count = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int32_t runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
  std::string dir = argc > 3 ? argv[3] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  if (!dir.empty() && dir.back() != '/') dir += '/';
  createOs();

  TgobArray polys, lines;
  makeObjects(polys, count, true, 21);
  makeObjects(lines, count, false, 22);
  const std::string polyFile = saveShapes(polys, dir + "page_bench_polys.shp"),
                    lineFile = saveShapes(lines, dir + "page_bench_lines.shp");
  if (polyFile.empty() || lineFile.empty()) {
    std::fprintf(stderr, "cannot write the shapefiles in %s\n", dir.c_str());
    return 1;
  }

  // Our layers, one fill style without an outline and one 1-pixel line style.
  Tlayers layers;
  layers.projectStyles = std::make_unique<TmicroStyle>("");
  TmicroLibrary& lib = layers.projectStyles->library();
  auto bgr = [](uint32_t rgb) {
    return int32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
  };
  TmicroLibraryItem* fill = lib.getItem(lib.add(o_polyGon));
  fill->setvalue(fill_colour, bgr(fillRgb));
  fill->setvalue(fill_opacity, 100);
  fill->setvalue(line_type, l_none);
  TmicroLibraryItem* line = lib.getItem(lib.add(o_line));
  line->setvalue(line_colour, bgr(lineRgb));
  line->setvalue(line_width, 0);
  for (const std::string& f : {polyFile, lineFile}) {
    const int32_t i = layers.add(f);
    TstyleChoice* sc = i >= 0 ? layers.getLayer(i)->styleChoice.get() : nullptr;
    if (!sc) {
      std::fprintf(stderr, "%s does not open as a styled layer\n", f.c_str());
      return 1;
    }
    sc->option = style_one;
    sc->onePoly = fill->uid;
    sc->oneLine = line->uid;
  }

  // The page: one map box over the whole A3 sheet, no collar.
  Tfurniture page;
  page.root->fwidth = pageW;
  page.root->fheight = pageH;
  Tpageitem* box = page.root->getItem(page.root->add(t_map));
  box->leftmm = box->topmm = 0;
  box->fwidth = pageW;
  box->fheight = pageH;
  box->colour = -1;
  Tmapdata& m = *box->mapData;
  m.collarType = c_none;
  m.specifyCentre = m.specifyScale = true;
  m.scale = mapScale;
  m.centrex = groundW / 2;
  m.centrey = groundH / 2;
  page.onDrawMap = [&layers](Tview& v, const TRect& b, const TRect& inner, double cx, double cy,
                             double mp, TmapCore*) {
    // as the project draws a map box: the view over the box, the layers within its inner box
    ViewRec saved;
    v.saveView(saved);
    v.box = b;
    v.centrex = cx;
    v.centrey = cy;
    v.setmp(mp);
    layers.innerbox = inner;
    layers.Draw(v);
    layers.innerbox = TRect{};
    v.restoreView(saved);
  };
  const std::string oursPdf = dir + "page_bench_ours.pdf", peerPdf = dir + "page_bench_mapnik.pdf";
  auto printOurs = [&]() {
    TdibSection bm;
    if (!page.saveToBitmap(bm, pixelWidth)) {
      std::fprintf(stderr, "the page was not drawn: %s\n", page.err().c_str());
      return false;
    }
    TPDF pdf;
    if (!pdf.BMtoPDF(bm, pageW, oursPdf)) {
      std::fprintf(stderr, "the page was not written: %s\n", pdf.err().c_str());
      return false;
    }
    return true;
  };

  // Mapnik with cairo, in this process, over the same shapefiles.
  Py_Initialize();
  const int32_t pixelHeight = int32_t(std::nearbyint(pixelWidth * pageH / pageW));
  const std::string setup = "import mapnik, cairo\n"
                            "m = mapnik.Map(" +
                            std::to_string(pixelWidth) + ", " + std::to_string(pixelHeight) +
                            ")\n"
                            "mapnik.load_map_from_string(m, '<Map background-color=\"white\">'\n"
                            "    '<Style name=\"polys\"><Rule><PolygonSymbolizer fill=\"" +
                            hexColour(fillRgb) +
                            "\"/></Rule></Style>'\n"
                            "    '<Style name=\"lines\"><Rule><LineSymbolizer stroke=\"" +
                            hexColour(lineRgb) +
                            "\" stroke-width=\"1\"/></Rule></Style></Map>')\n"
                            "for name, f in (('polys', '" +
                            polyFile + "'), ('lines', '" + lineFile +
                            "')):\n"
                            "    l = mapnik.Layer(name); l.datasource = mapnik.Shapefile(file=f)\n"
                            "    l.styles.append(name); m.layers.append(l)\n"
                            "m.zoom_to_box(mapnik.Box2d(0, 0, " +
                            std::to_string(groundW) + ", " + std::to_string(groundH) +
                            "))\n"
                            "def print_page():\n"
                            "    s = cairo.PDFSurface('" +
                            peerPdf + "', " + std::to_string(pageW / 25.4 * 72) + ", " +
                            std::to_string(pageH / 25.4 * 72) +
                            ")\n"
                            "    c = cairo.Context(s); c.scale(72.0 / 300, 72.0 / 300)\n"
                            "    mapnik.render(m, c)\n"
                            "    s.finish()\n";
  if (!py(setup)) return 1;
  PyObject* mainDict = PyModule_GetDict(PyImport_AddModule("__main__"));
  PyObject* printPeer = Py_CompileString("print_page()", "print", Py_file_input);
  if (!printPeer) {
    PyErr_Print();
    return 1;
  }
  auto drawPeer = [&]() {
    PyObject* r = PyEval_EvalCode(printPeer, mainDict, mainDict);
    if (!r) PyErr_Print();
    Py_XDECREF(r);
    return r != nullptr;
  };

  // The check, which also warms both up.
  if (!printOurs() || !drawPeer()) return 1;
  const std::string cmd = "pdftoppm -r 50 -singlefile '" + oursPdf + "' '" + dir +
                          "page_bench_ours' && pdftoppm -r 50 -singlefile '" + peerPdf + "' '" +
                          dir + "page_bench_mapnik'";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "pdftoppm failed\n");
    return 1;
  }
  // 50 dpi of the A3 sheet, less the last row and column either may lack.
  const int32_t w1 = int32_t(pageW / 25.4 * 50) - 1, h1 = int32_t(pageH / 25.4 * 50) - 1;
  std::vector<bool> a, b;
  if (!readPainted(dir + "page_bench_ours.ppm", w1, h1, a) ||
      !readPainted(dir + "page_bench_mapnik.ppm", w1, h1, b)) {
    std::fprintf(stderr, "the rasterised pages cannot be compared\n");
    return 1;
  }
  int64_t inkA = 0, inkB = 0, both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    inkA += a[i];
    inkB += b[i];
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  const double inkRatio = double(inkA) / std::max<int64_t>(1, inkB);
  const double shared = double(both) / std::max<int64_t>(1, either);
  std::printf("at 50 dpi (%dx%d): ink ours %lld, mapnik %lld (%.3f); painted shared %.1f%%\n", w1,
              h1, (long long)inkA, (long long)inkB, inkRatio, shared * 100);
  if (inkA == 0 || std::fabs(inkRatio - 1) > 0.15 || shared < 0.70) {
    std::fprintf(stderr, "the pages differ too much to compare times\n");
    return 1;
  }

  std::vector<double> tOurs, tPeer;
  for (int32_t r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    if (!printOurs()) return 1;
    tOurs.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (!drawPeer()) return 1;
    tPeer.push_back(seconds(t0));
  }
  const double mo = median(tOurs), mp = median(tPeer);
  std::printf("A3 at 300 dpi, %d polygons + %d lines, median of %d alternating prints: ours "
              "%.0f ms, mapnik %.0f ms, ratio %.2f\n",
              count, count, runs, mo * 1000, mp * 1000, mo / mp);
  Py_DECREF(printPeer);
  Py_Finalize();
  return 0;
}
