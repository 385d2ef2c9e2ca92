// A full styled redraw of the layer stack against mapnik: one shapefile of
// polygons and one of lines (50,000 each by default), written once, drawn at
// 1920 x 1080 with a plain fill style (no outline) and a plain 1-pixel line style through
// Tlayers::Draw, and rendered by mapnik (its Python binding, run inside this
// process through the embedded interpreter) from the same shapefiles with a
// polygon fill and a 1-pixel line of the same colours. Both sides draw once
// to warm up; the painted pixels of the two pictures are compared before
// anything is timed (mapnik smooths its edges and we do not, so their ink,
// the summed darkness, agrees within 15% and the painted areas share 70%); then ours and mapnik's
// redraws alternate and the medians are reported. Usage: layersDraw_bench [count] [runs] [folder]
// [picture prefix]
//   (default 50000, 7, $TMPDIR; with a prefix both first pictures are saved)
#include <Python.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"

using namespace korvane;

namespace {

constexpr int32_t width = 1920, height = 1080;
constexpr double metresPerPixel = 200;                     // the world box is 384 km x 216 km
constexpr uint32_t fillRgb = 0x3C8C50, lineRgb = 0x1E3CB4; // 0xRRGGBB

// Random polygons (5 to 8 corners about a centre) or lines (2 to 8 points)
// over the world box.
void makeObjects(TgobArray& g, int32_t count, bool polygons, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> cx(0, width * metresPerPixel),
      cy(0, height * metresPerPixel), size(150, 1500), angle(0, 6.283185307);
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

// Non-white pixels and those of each style colour (within a small distance).
struct Painted {
  int64_t any = 0, fill = 0, line = 0;
  double ink = 0; // the sum of every pixel's distance from white, 0..765
};

bool near(int32_t r, int32_t g, int32_t b, uint32_t rgb) {
  return std::abs(r - int32_t(rgb >> 16)) < 24 && std::abs(g - int32_t((rgb >> 8) & 0xFF)) < 24 &&
         std::abs(b - int32_t(rgb & 0xFF)) < 24;
}

Painted countOurs(Tbm24& bm, std::vector<uint8_t>& mask) {
  Painted p;
  mask.assign(size_t(width) * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bm.rowPt(y);
    for (int32_t x = 0; x < width; ++x, row += 3) {
      const int32_t b = row[0], g = row[1], r = row[2];
      const bool paint = !(r == 255 && g == 255 && b == 255);
      p.any += paint;
      p.ink += 765 - r - g - b;
      p.fill += near(r, g, b, fillRgb);
      p.line += near(r, g, b, lineRgb);
      mask[size_t(y) * width + x] = paint;
    }
  }
  return p;
}

Painted countMapnik(const std::string& rgba, std::vector<uint8_t>& mask) {
  Painted p;
  mask.assign(size_t(width) * height, 0);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    const int32_t r = uint8_t(rgba[4 * i]), g = uint8_t(rgba[4 * i + 1]),
                  b = uint8_t(rgba[4 * i + 2]);
    const bool paint = !(r == 255 && g == 255 && b == 255);
    p.any += paint;
    p.ink += 765 - r - g - b;
    p.fill += near(r, g, b, fillRgb);
    p.line += near(r, g, b, lineRgb);
    mask[i] = paint;
  }
  return p;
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

} // namespace

int main(int argc, char** argv) {
  const int32_t count = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int32_t runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 7);
  std::string dir = argc > 3 ? argv[3] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  if (!dir.empty() && dir.back() != '/') dir += '/';
  createOs();

  // The two shapefiles, written by our shapefile writer.
  const std::string polyFile = dir + "bench_polys.shp", lineBase = dir + "bench_lines.shp";
  {
    TgobArray polys, lines;
    makeObjects(polys, count, true, 11);
    makeObjects(lines, count, false, 12);
    if (!SaveVectorFile(polys, 27700, polyFile) || !SaveVectorFile(lines, 27700, lineBase)) {
      std::fprintf(stderr, "cannot write the shapefiles in %s\n", dir.c_str());
      return 1;
    }
  }
  std::string lineFile = lineBase;
  if (!fileExists(lineFile)) lineFile = dir + "bench_lines-lines.shp";
  if (!fileExists(polyFile) || !fileExists(lineFile)) {
    std::fprintf(stderr, "shapefiles missing after the write\n");
    return 1;
  }

  // Ours: the layer stack with a fill style and a line style of one pixel.
  Tbm24 bm;
  bm.setsize(width, height);
  Tview view;
  view.box = TRect{0, 0, width, height};
  view.setppmm(96 / 25.4);
  view.setmp(metresPerPixel);
  view.centrex = width * metresPerPixel / 2;
  view.centrey = height * metresPerPixel / 2;
  view.canvas = bm.canvas();
  view.setbm24(&bm);
  Tlayers layers;
  layers.projectStyles = std::make_unique<TmicroStyle>("");
  TmicroLibrary& lib = layers.projectStyles->library();
  auto bgr = [](uint32_t rgb) {
    return int32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
  };
  TmicroLibraryItem* fill = lib.getItem(lib.add(o_polyGon));
  fill->setvalue(fill_colour, bgr(fillRgb));
  fill->setvalue(fill_opacity, 100);
  fill->setvalue(line_type, l_none); // filled without an outline, as mapnik's polygon fill
  TmicroLibraryItem* line = lib.getItem(lib.add(o_line));
  line->setvalue(line_colour, bgr(lineRgb));
  line->setvalue(line_width, 0);
  const int32_t pl = layers.add(polyFile), ll = layers.add(lineFile);
  if (pl < 0 || ll < 0) {
    std::fprintf(stderr, "the shapefiles do not open as layers\n");
    return 1;
  }
  for (int32_t i : {pl, ll}) {
    TstyleChoice* sc = layers.getLayer(i)->styleChoice.get();
    if (!sc) {
      std::fprintf(stderr, "layer %d has no style choice\n", i);
      return 1;
    }
    sc->option = style_one;
    sc->onePoly = fill->uid;
    sc->oneLine = line->uid;
  }
  auto drawOurs = [&] {
    bm.fillWhite();
    layers.Draw(view);
  };

  // Mapnik, in this process.
  Py_Initialize();
  const std::string setup =
      "import mapnik\n"
      "m = mapnik.Map(" +
      std::to_string(width) + ", " + std::to_string(height) +
      ")\n"
      "m.background = mapnik.Color('white')\n"
      "ps = mapnik.Style(); pr = mapnik.Rule()\n"
      "psym = mapnik.PolygonSymbolizer(); psym.fill = mapnik.Color('" +
      hexColour(fillRgb) +
      "')\n"
      "pr.symbols.append(psym); ps.rules.append(pr); m.append_style('polys', ps)\n"
      "ls = mapnik.Style(); lr = mapnik.Rule()\n"
      "lsym = mapnik.LineSymbolizer(); lsym.stroke = mapnik.Color('" +
      hexColour(lineRgb) +
      "')\n"
      "lsym.stroke_width = 1.0\n"
      "lr.symbols.append(lsym); ls.rules.append(lr); m.append_style('lines', ls)\n"
      "pl = mapnik.Layer('polys'); pl.datasource = mapnik.Shapefile(file='" +
      polyFile +
      "')\n"
      "pl.styles.append('polys'); m.layers.append(pl)\n"
      "ll = mapnik.Layer('lines'); ll.datasource = mapnik.Shapefile(file='" +
      lineFile +
      "')\n"
      "ll.styles.append('lines'); m.layers.append(ll)\n"
      "m.zoom_to_box(mapnik.Box2d(0, 0, " +
      std::to_string(width * metresPerPixel) + ", " + std::to_string(height * metresPerPixel) +
      "))\n"
      "im = mapnik.Image(" +
      std::to_string(width) + ", " + std::to_string(height) + ")\n";
  if (!py(setup)) return 1;
  PyObject* mainDict = PyModule_GetDict(PyImport_AddModule("__main__"));
  PyObject* renderCode = Py_CompileString("mapnik.render(m, im)", "render", Py_file_input);
  if (!renderCode) {
    PyErr_Print();
    return 1;
  }
  auto drawMapnik = [&] {
    PyObject* r = PyEval_EvalCode(renderCode, mainDict, mainDict);
    if (!r) PyErr_Print();
    Py_XDECREF(r);
    return r != nullptr;
  };

  // Warm-up, then the check: both pictures paint about the same pixels.
  drawOurs();
  if (!drawMapnik() || !py("raw = im.tostring()")) return 1;
  PyObject* raw = PyDict_GetItemString(mainDict, "raw");
  char* bytes = nullptr;
  Py_ssize_t n = 0;
  if (!raw || PyBytes_AsStringAndSize(raw, &bytes, &n) != 0 ||
      n != Py_ssize_t(width) * height * 4) {
    std::fprintf(stderr, "mapnik gave no picture\n");
    return 1;
  }
  // With a fourth argument both pictures are kept there for a look.
  if (argc > 4) {
    const std::string keep = argv[4];
    writePng(keep + "ours.png", *bm.bitmap());
    py("im.save('" + keep + "mapnik.png', 'png')");
  }
  std::vector<uint8_t> oursMask, peerMask;
  const Painted ours = countOurs(bm, oursMask);
  const Painted peer = countMapnik(std::string(bytes, size_t(n)), peerMask);
  int64_t both = 0, either = 0;
  for (size_t i = 0; i < oursMask.size(); ++i) {
    both += oursMask[i] && peerMask[i];
    either += oursMask[i] || peerMask[i];
  }
  const double overlap = either ? double(both) / double(either) : 0;
  std::printf("painted: ours %lld (fill %lld, line %lld), mapnik %lld (fill %lld, line %lld); "
              "shared %.3f\n",
              (long long)ours.any, (long long)ours.fill, (long long)ours.line, (long long)peer.any,
              (long long)peer.fill, (long long)peer.line, overlap);
  const double ratio = peer.ink > 0 ? ours.ink / peer.ink : 0;
  std::printf("ink: ours / mapnik %.3f\n", ratio);
  if (ratio < 0.85 || ratio > 1.15 || overlap < 0.7 || ours.fill == 0 || ours.line == 0) {
    std::fprintf(stderr, "the pictures differ too much to compare times\n");
    return 1;
  }

  std::vector<double> tOurs, tPeer;
  for (int32_t r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    drawOurs();
    tOurs.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    drawMapnik();
    tPeer.push_back(seconds(t0));
  }
  const double mo = median(tOurs), mp = median(tPeer);
  std::printf("%d polygons + %d lines at %dx%d, median of %d redraws: ours %.1f ms, mapnik "
              "%.1f ms, ratio %.2fx\n",
              count, count, width, height, runs, mo * 1000, mp * 1000, mo / mp);
  Py_DECREF(renderCode);
  Py_Finalize();
  return 0;
}
