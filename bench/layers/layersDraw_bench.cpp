// A full styled redraw of the layer stack against mapnik: one shapefile of
// polygons and one of lines (50,000 each by default), written once, drawn at
// 1920 x 1080 with a plain fill style (no outline) and a plain 1-pixel line style through
// Tlayers::Draw, and rendered by mapnik (its Python binding, run inside this
// process through the embedded interpreter) from the same objects held in a
// memory datasource, with a polygon fill and a 1-pixel line of the same
// colours, both without smoothing (coverage thresholds of one half, so that
// a pixel is painted when its centre is). Before anything is timed the
// pictures are compared pixel by pixel: a sheet of boxes with edges on whole
// and quarter pixels must be identical; of the scene's polygons drawn alone at
// most 15% of the painted pixels may differ (slanted edges), of its lines
// alone 60% (stepped against covered); then ours and mapnik's redraws
// alternate and the medians are reported. Usage: layersDraw_bench [count]
// [runs] [folder] [picture prefix]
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
#include "foundation/r_base.h"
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

// Boxes with edges on whole pixels and a quarter pixel either side of them
// (halves are left out: there the two round differently by design).
void makeBoxes(TgobArray& g, int32_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> px(0, width - 40), py(0, height - 40), size(1, 36),
      quarter(0, 2);
  const double offset[3] = {0, 0.25, 0.75};
  for (int32_t i = 0; i < count; ++i) {
    const int32_t left = px(rng), bottom = py(rng);
    const double x1 = (left + offset[quarter(rng)]) * metresPerPixel,
                 y1 = (bottom + offset[quarter(rng)]) * metresPerPixel;
    const double x2 = (left + size(rng) + offset[quarter(rng)]) * metresPerPixel,
                 y2 = (bottom + size(rng) + offset[quarter(rng)]) * metresPerPixel;
    g.add(o_polyGon, Txyvalues{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}});
  }
  g.updateBounds();
}

// The objects as well-known text, one string each, for mapnik's memory datasource.
PyObject* wktList(TgobArray& g) {
  PyObject* list = PyList_New(0);
  std::string w;
  char num[64];
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty()) continue;
    const bool poly = ob->obType() == o_polyGon;
    w = poly ? "POLYGON((" : "LINESTRING(";
    bool first = true;
    for (const xyrec& p : ob->xy[0]) {
      std::snprintf(num, sizeof num, "%s%.17g %.17g", first ? "" : ",", p.x, p.y);
      w += num;
      first = false;
    }
    w += poly ? "))" : ")";
    PyObject* str = PyUnicode_FromString(w.c_str());
    PyList_Append(list, str);
    Py_DECREF(str);
  }
  return list;
}

// Pixels whose colours differ between our bottom-up BGR picture and mapnik's
// RGBA bytes, and the pixels either paints.
struct Agreement {
  int64_t differ = 0, painted = 0;
};

Agreement compareOurs(Tbm24& bm, const char* rgba) {
  Agreement a;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bm.rowPt(y);
    const uint8_t* peer = reinterpret_cast<const uint8_t*>(rgba) + size_t(y) * width * 4;
    for (int32_t x = 0; x < width; ++x, row += 3, peer += 4) {
      const bool oursWhite = row[0] == 255 && row[1] == 255 && row[2] == 255;
      const bool peerWhite = peer[0] == 255 && peer[1] == 255 && peer[2] == 255;
      a.painted += !oursWhite || !peerWhite;
      a.differ += row[2] != peer[0] || row[1] != peer[1] || row[0] != peer[2];
    }
  }
  return a;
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

// Our layer stack over a polygon and a line shapefile, with one fill style
// without an outline and one 1-pixel line style; the line file may be empty.
struct OursMap {
  Tlayers layers;
  bool open(const std::string& polyFile, const std::string& lineFile) {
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
    for (const std::string& f : {polyFile, lineFile}) {
      if (f.empty()) continue;
      const int32_t i = layers.add(f);
      TstyleChoice* sc = i >= 0 ? layers.getLayer(i)->styleChoice.get() : nullptr;
      if (!sc) {
        std::fprintf(stderr, "%s does not open as a styled layer\n", f.c_str());
        return false;
      }
      sc->option = style_one;
      sc->onePoly = fill->uid;
      sc->oneLine = line->uid;
    }
    return true;
  }
};

// Writes objects as a shapefile; a line file may come back under a "-lines" name.
std::string saveShapes(TgobArray& g, const std::string& file) {
  if (!SaveVectorFile(g, 27700, file)) return "";
  if (fileExists(file)) return file;
  const std::string lines = file.substr(0, file.size() - 4) + "-lines.shp";
  return fileExists(lines) ? lines : "";
}

} // namespace

int main(int argc, char** argv) {
  const int32_t count = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int32_t runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 7);
  std::string dir = argc > 3 ? argv[3] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  if (!dir.empty() && dir.back() != '/') dir += '/';
  createOs();

  // The objects: the timed scene and the sheet of boxes, as shapefiles for
  // ours and as text for mapnik.
  TgobArray polys, lines, boxes;
  makeObjects(polys, count, true, 11);
  makeObjects(lines, count, false, 12);
  makeBoxes(boxes, 400, 13);
  const std::string polyFile = saveShapes(polys, dir + "bench_polys.shp"),
                    lineFile = saveShapes(lines, dir + "bench_lines.shp"),
                    boxFile = saveShapes(boxes, dir + "bench_boxes.shp");
  if (polyFile.empty() || lineFile.empty() || boxFile.empty()) {
    std::fprintf(stderr, "cannot write the shapefiles in %s\n", dir.c_str());
    return 1;
  }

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
  OursMap scene, sheet, areas, strokes;
  if (!scene.open(polyFile, lineFile) || !sheet.open(boxFile, "") || !areas.open(polyFile, "") ||
      !strokes.open("", lineFile))
    return 1;
  auto drawOurs = [&](OursMap& m) {
    bm.fillWhite();
    m.layers.Draw(view);
  };

  // Mapnik, in this process, over memory datasources of the same objects.
  Py_Initialize();
  PyObject* mainDict = PyModule_GetDict(PyImport_AddModule("__main__"));
  for (auto [name, g] : {std::pair{"polys", &polys}, {"lines", &lines}, {"boxes", &boxes}}) {
    PyObject* list = wktList(*g);
    PyDict_SetItemString(mainDict, (std::string(name) + "_wkt").c_str(), list);
    Py_DECREF(list);
  }
  const std::string setup =
      "import mapnik\n"
      "def source(wkts):\n"
      "    ctx = mapnik.Context(); ds = mapnik.MemoryDatasource()\n"
      "    for i, w in enumerate(wkts):\n"
      "        f = mapnik.Feature(ctx, i + 1); f.geometry = mapnik.Geometry.from_wkt(w)\n"
      "        ds.add_feature(f)\n"
      "    return ds\n"
      "def make_map(layers):\n"
      "    m = mapnik.Map(" +
      std::to_string(width) + ", " + std::to_string(height) +
      ")\n"
      "    # the symbolizers' gamma method is honoured only when read from a style sheet\n"
      "    mapnik.load_map_from_string(m, '<Map background-color=\"white\">'\n"
      "        '<Style name=\"polys\"><Rule><PolygonSymbolizer fill=\"" +
      hexColour(fillRgb) +
      "\" gamma=\"0.5\" gamma-method=\"threshold\"/></Rule></Style>'\n"
      "        '<Style name=\"lines\"><Rule><LineSymbolizer stroke=\"" +
      hexColour(lineRgb) +
      "\" stroke-width=\"1\" stroke-gamma=\"0.5\" stroke-gamma-method=\"threshold\"/>'\n"
      "        '</Rule></Style></Map>')\n"
      "    for name, style, wkts in layers:\n"
      "        l = mapnik.Layer(name); l.datasource = source(wkts)\n"
      "        l.styles.append(style); m.layers.append(l)\n"
      "    m.zoom_to_box(mapnik.Box2d(0, 0, " +
      std::to_string(width * metresPerPixel) + ", " + std::to_string(height * metresPerPixel) +
      "))\n"
      "    return m\n"
      "scene = make_map([('polys', 'polys', polys_wkt), ('lines', 'lines', lines_wkt)])\n"
      "sheet = make_map([('boxes', 'polys', boxes_wkt)])\n"
      "areas = make_map([('polys', 'polys', polys_wkt)])\n"
      "strokes = make_map([('lines', 'lines', lines_wkt)])\n"
      "im = mapnik.Image(" +
      std::to_string(width) + ", " + std::to_string(height) + ")\n";
  if (!py(setup)) return 1;
  PyObject* renderScene = Py_CompileString("mapnik.render(scene, im)", "render", Py_file_input);
  PyObject* renderSheet = Py_CompileString("mapnik.render(sheet, im)", "render", Py_file_input);
  PyObject* renderAreas = Py_CompileString("mapnik.render(areas, im)", "render", Py_file_input);
  PyObject* renderStrokes = Py_CompileString("mapnik.render(strokes, im)", "render", Py_file_input);
  if (!renderScene || !renderSheet || !renderAreas || !renderStrokes) {
    PyErr_Print();
    return 1;
  }
  auto drawMapnik = [&](PyObject* code) {
    PyObject* r = PyEval_EvalCode(code, mainDict, mainDict);
    if (!r) PyErr_Print();
    Py_XDECREF(r);
    return r != nullptr;
  };
  // The last mapnik picture, compared with ours pixel by pixel.
  auto agree = [&](const char* what, const std::string& keep) {
    Agreement a;
    a.differ = -1;
    if (!py("raw = im.tostring()")) return a;
    PyObject* raw = PyDict_GetItemString(mainDict, "raw");
    char* bytes = nullptr;
    Py_ssize_t n = 0;
    if (!raw || PyBytes_AsStringAndSize(raw, &bytes, &n) != 0 ||
        n != Py_ssize_t(width) * height * 4) {
      std::fprintf(stderr, "mapnik gave no picture\n");
      return a;
    }
    if (!keep.empty()) {
      writePng(keep + what + "-ours.png", *bm.bitmap());
      py("im.save('" + keep + what + "-mapnik.png', 'png')");
    }
    a = compareOurs(bm, bytes);
    std::printf("%s: %lld of %lld painted pixels differ\n", what, (long long)a.differ,
                (long long)a.painted);
    return a;
  };
  const std::string keep = argc > 4 ? argv[4] : "";

  // The checks, which also warm both up.
  drawOurs(sheet);
  if (!drawMapnik(renderSheet)) return 1;
  const Agreement onSheet = agree("boxes", keep);
  if (onSheet.differ != 0 || onSheet.painted == 0) {
    std::fprintf(stderr, "the sheets of boxes differ\n");
    return 1;
  }
  drawOurs(areas);
  if (!drawMapnik(renderAreas)) return 1;
  const Agreement onAreas = agree("polygons", keep);
  drawOurs(strokes);
  if (!drawMapnik(renderStrokes)) return 1;
  const Agreement onStrokes = agree("lines", keep);
  drawOurs(scene);
  if (!drawMapnik(renderScene)) return 1;
  const Agreement onScene = agree("scene", keep);
  // Slanted edges: ours crosses each row at its top from the rounded corners,
  // mapnik at its centre from the exact ones; one-pixel lines are stepped by
  // ours and covered by mapnik, so only their bulk is held to agree.
  if (onAreas.differ < 0 || onStrokes.differ < 0 || onScene.differ < 0 || onAreas.painted == 0 ||
      onStrokes.painted == 0 || onAreas.differ * 100 > onAreas.painted * 15 ||
      onStrokes.differ * 100 > onStrokes.painted * 60) {
    std::fprintf(stderr, "the pictures differ too much to compare times\n");
    return 1;
  }

  std::vector<double> tOurs, tPeer;
  for (int32_t r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    drawOurs(scene);
    tOurs.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    drawMapnik(renderScene);
    tPeer.push_back(seconds(t0));
  }
  const double mo = median(tOurs), mp = median(tPeer);
  std::printf("%d polygons + %d lines at %dx%d, median of %d redraws: ours %.1f ms, mapnik "
              "%.1f ms, ratio %.2fx\n",
              count, count, width, height, runs, mo * 1000, mp * 1000, mo / mp);
  Py_DECREF(renderScene);
  Py_DECREF(renderSheet);
  Py_Finalize();
  return 0;
}
