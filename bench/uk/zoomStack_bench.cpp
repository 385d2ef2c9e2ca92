// ZoomStack drawing against mapnik: a ZoomStack-like GeoPackage (land,
// woodland, water, three road layers, buildings and names; 200,000 features
// by default) made once by ogr2ogr with its spatial indexes, drawn at
// 1920 x 1080 by TzoomStack::Draw on a new box each run (index query, row
// reading and blob decoding included), and rendered by mapnik (its Python
// binding, run inside this process through the embedded interpreter) from
// the same file through its OGR input plugin with the same colours, widths
// and order, without smoothing. The pictures are compared first; then the
// two alternate and the medians are reported.
// Usage: zoomStack_bench [count] [runs] [folder] [picture prefix]
//   (default 200000, 7, $TMPDIR; with a prefix both first pictures are saved)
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

#include "foundation/r_base.h"
#include "drawing/r_Data.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/imaging/image_codec.h"
#include "uk/r_zoomStack.h"

using namespace korvane;

namespace {

constexpr int32_t width = 1920, height = 1080;
constexpr double scaleDen = 50000; // names of their type are read but not drawn
constexpr double cx0 = 400000, cy0 = 500000;

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One layer's CSV of WKT and type over the view's box (w x h metres).
void writeLayer(const std::string& file, int32_t n, const char* kind, const char* type, double w,
                double h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(cx0 - w / 2, cx0 + w / 2), uy(cy0 - h / 2, cy0 + h / 2);
  std::ofstream out(file);
  out << "WKT;type;name\n";
  char buf[512];
  for (int32_t i = 0; i < n; i++) {
    const double x = ux(rng), y = uy(rng);
    const std::string k = kind;
    if (k == "land") {
      std::snprintf(buf, sizeof buf, "MULTIPOLYGON(((%f %f,%f %f,%f %f,%f %f,%f %f)));;",
                    cx0 - w / 3, cy0 - h, cx0 + w, cy0 - h, cx0 + w, cy0 + h, cx0 - w / 3, cy0 + h,
                    cx0 - w / 3, cy0 - h);
    } else if (k == "poly") {
      const double r = 20 + 60 * (i % 7);
      std::snprintf(buf, sizeof buf, "MULTIPOLYGON(((%f %f,%f %f,%f %f,%f %f,%f %f)));%s;", x, y,
                    x + r, y + r / 3, x + r / 2, y + r, x - r / 3, y + r / 2, x, y, type);
    } else if (k == "building") {
      std::snprintf(buf, sizeof buf, "MULTIPOLYGON(((%f %f,%f %f,%f %f,%f %f,%f %f)));;", x, y,
                    x + 15, y, x + 15, y + 12, x, y + 12, x, y);
    } else if (k == "line") {
      const double dx = 100 + 400 * ((i * 7919) % 13) / 13.0,
                   dy = 300 - 600 * ((i * 104729) % 11) / 11.0;
      std::snprintf(buf, sizeof buf, "LINESTRING(%f %f,%f %f,%f %f);%s;", x, y, x + dx, y + dy / 2,
                    x + dx * 1.5, y + dy, type);
    } else {
      std::snprintf(buf, sizeof buf, "POINT(%f %f);%s;Place %d", x, y, type, i);
    }
    out << buf << "\n";
  }
}

struct Layer {
  const char* name;
  const char* kind;
  const char* nlt;
  const char* type;
  double share; // of the features
};
const Layer layers[] = {
    {"land", "land", "MULTIPOLYGON", "", 0},
    {"woodland", "poly", "MULTIPOLYGON", "Woodland", 0.12},
    {"surfacewater", "poly", "MULTIPOLYGON", "Local", 0.06},
    {"roads_local", "line", "LINESTRING", "Minor", 0.30},
    {"roads_regional", "line", "LINESTRING", "B Road", 0.08},
    {"roads_national", "line", "LINESTRING", "A Road", 0.04},
    {"local_buildings", "building", "MULTIPOLYGON", "", 0.38},
    {"names", "point", "POINT", "Suburban Area", 0.02},
};

bool makeFile(const std::string& dir, int32_t count, std::string& gpkg) {
  gpkg = dir + "/zs_bench_" + std::to_string(count) + ".gpkg";
  if (std::ifstream(gpkg).good()) return true;
  const double mp = scaleDen / (96 / 25.4 * 1000);
  const double w = width * mp, h = height * mp;
  const std::string tmp = gpkg + ".part";
  std::remove(tmp.c_str());
  uint32_t seed = 1;
  for (const Layer& l : layers) {
    const std::string csv = dir + "/zs_bench_" + l.name + ".csv";
    const int32_t n = l.share == 0 ? 1 : int32_t(count * l.share);
    writeLayer(csv, n, l.kind, l.type, w, h, seed++);
    const std::string cmd =
        "ogr2ogr -q -f GPKG " + std::string(seed > 2 ? "-update " : "") +
        "-oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:27700 "
        "-nlt " +
        l.nlt + " -nln " + l.name + " -lco FID=id -lco GEOMETRY_NAME=geom -gt 65536 '" + tmp +
        "' '" + csv + "'";
    if (std::system(cmd.c_str()) != 0) return false;
    std::remove(csv.c_str());
  }
  return std::rename(tmp.c_str(), gpkg.c_str()) == 0;
}

bool py(const std::string& code) {
  if (PyRun_SimpleString(code.c_str()) == 0) return true;
  std::fprintf(stderr, "python failed:\n%s\n", code.c_str());
  return false;
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const int32_t count = argc > 1 ? std::atoi(argv[1]) : 200000;
  const int32_t runs = argc > 2 ? std::atoi(argv[2]) : 7;
  const char* t = std::getenv("TMPDIR");
  const std::string dir = argc > 3 ? argv[3] : (t && *t ? t : "/tmp");
  const std::string keep = argc > 4 ? argv[4] : "";
  // The pictures are compared on a sparse scene of the same make (a hundredth
  // of the features), where each feature can be seen; the times on the full one.
  std::string gpkg, sparse;
  if (!makeFile(dir, count, gpkg) || !makeFile(dir, std::max(count / 100, 100), sparse)) {
    std::fprintf(stderr, "cannot make the GeoPackage\n");
    return 1;
  }
  Tbm24 bm;
  bm.setsize(width, height);
  Tview view;
  view.box = TRect{0, 0, width, height};
  view.setppmm(96 / 25.4);
  view.setscale(scaleDen);
  view.canvas = bm.canvas();
  view.setbm24(&bm);
  TzoomStack check(sparse), zs(gpkg);
  if (!zs.valid() || !check.valid()) return 1;
  auto drawOurs = [&](int32_t shift, TzoomStack& z) {
    view.centrex = cx0 + shift * view.mp();
    view.centrey = cy0;
    z.Draw(view);
  };

  Py_Initialize();
  const double mp = view.mp();
  char box[256];
  auto boxOf = [&](int32_t shift) {
    const double x = cx0 + shift * mp;
    std::snprintf(box, sizeof box, "mapnik.Box2d(%.6f, %.6f, %.6f, %.6f)", x - width / 2.0 * mp,
                  cy0 - height / 2.0 * mp, x + width / 2.0 * mp, cy0 + height / 2.0 * mp);
    return std::string(box);
  };
  const auto px = [&](double metres, int least) {
    return std::to_string(std::max<long>(least, std::lround(metres)));
  };
  const double ppmm = 96 / 25.4;
  const std::string minor = px(7 / mp, 1), broad = px(10 / mp, 1);
  const int extra =
      std::max<long>(2, std::lround(0.1 * ppmm)) + std::max<long>(1, std::lround(0.1 * ppmm));
  const std::string minorCase = std::to_string(std::stoi(minor) + extra),
                    broadCase = std::to_string(std::stoi(broad) + extra);
  const std::string thr = "gamma=\"0.5\" gamma-method=\"threshold\"";
  const std::string sthr = "stroke-gamma=\"0.5\" stroke-gamma-method=\"threshold\"";
  const std::string xml =
      "<Map background-color=\"rgb(210,240,255)\" srs=\"epsg:27700\">"
      "<Style name=\"land\"><Rule><PolygonSymbolizer fill=\"rgb(230,255,230)\" " +
      thr +
      "/></Rule></Style>"
      "<Style name=\"wood\"><Rule><PolygonSymbolizer fill=\"rgb(200,255,200)\" "
      "fill-opacity=\"0.4\" " +
      thr + "/><LineSymbolizer stroke=\"rgb(100,180,100)\" stroke-width=\"1\" " + sthr +
      "/></Rule></Style>"
      "<Style name=\"water\"><Rule><PolygonSymbolizer fill=\"rgb(220,230,255)\" " +
      thr +
      "/></Rule></Style>"
      "<Style name=\"casing\"><Rule><Filter>[type]='Minor'</Filter><LineSymbolizer "
      "stroke=\"black\" stroke-width=\"" +
      minorCase + "\" " + sthr +
      "/></Rule><Rule><Filter>[type]!='Minor'</Filter><LineSymbolizer "
      "stroke=\"black\" stroke-width=\"" +
      broadCase + "\" " + sthr +
      "/></Rule></Style>"
      "<Style name=\"infill\"><Rule><Filter>[type]='Minor'</Filter><LineSymbolizer "
      "stroke=\"white\" stroke-width=\"" +
      minor + "\" " + sthr +
      "/></Rule><Rule><Filter>[type]!='Minor'</Filter><LineSymbolizer stroke=\"rgb(180,140,40)\" "
      "stroke-width=\"" +
      broad + "\" " + sthr +
      "/></Rule></Style>"
      "<Style name=\"buildings\"><Rule><PolygonSymbolizer fill=\"rgb(192,192,192)\" " +
      thr + "/><LineSymbolizer stroke=\"black\" stroke-width=\"1\" " + sthr +
      "/></Rule></Style>"
      "<Style name=\"names\"><Rule><Filter>[type]='City'</Filter><TextSymbolizer "
      "face-name=\"DejaVu Sans Book\" size=\"11\" "
      "fill=\"black\" "
      "halo-fill=\"white\" halo-radius=\"1\" "
      "allow-overlap=\"true\">[name]</TextSymbolizer></Rule></Style>"
      "</Map>";
  const std::string setup = "import mapnik\nstyle = \'\'\'" + xml +
                            "\'\'\'\n"
                            "def add(layer, styles, m, file):\n"
                            "    l = mapnik.Layer(layer, 'epsg:27700')\n"
                            "    l.datasource = mapnik.Ogr(file=file, layer=layer)\n"
                            "    for s in styles: l.styles.append(s)\n"
                            "    m.layers.append(l)\n"
                            "def make(file):\n"
                            "    m = mapnik.Map(" +
                            std::to_string(width) + ", " + std::to_string(height) +
                            ")\n"
                            "    mapnik.load_map_from_string(m, style)\n"
                            "    add('land', ['land'], m, file)\n"
                            "    add('woodland', ['wood'], m, file)\n"
                            "    add('surfacewater', ['water'], m, file)\n"
                            "    for r in ('roads_local', 'roads_regional', 'roads_national'): "
                            "add(r, ['casing'], m, file)\n"
                            "    for r in ('roads_local', 'roads_regional', 'roads_national'): "
                            "add(r, ['infill'], m, file)\n"
                            "    add('local_buildings', ['buildings'], m, file)\n"
                            "    add('names', ['names'], m, file)\n"
                            "    return m\n"
                            "full = make('" +
                            gpkg + "')\ncheck = make('" + sparse +
                            "')\n"
                            "im = mapnik.Image(" +
                            std::to_string(width) + ", " + std::to_string(height) + ")\n";
  if (!py(setup)) return 1;
  auto drawMapnik = [&](int32_t shift, const std::string& m) {
    return py(m + ".zoom_to_box(" + boxOf(shift) + ")\nmapnik.render(" + m + ", im)\n");
  };

  // The pictures first: the share of pixels whose colours differ.
  drawOurs(0, check);
  if (!drawMapnik(0, "check") || !py("raw = im.tostring()")) return 1;
  PyObject* raw = PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "raw");
  char* bytes = nullptr;
  Py_ssize_t n = 0;
  if (!raw || PyBytes_AsStringAndSize(raw, &bytes, &n) != 0 || n != Py_ssize_t(width) * height * 4)
    return 1;
  int64_t differ = 0, total = int64_t(width) * height, painted = 0;
  // Features are what is neither sea nor land in either picture.
  const auto ground = [](int r, int g, int b) {
    return (r == 210 && g == 240 && b == 255) || (r == 230 && g == 255 && b == 230);
  };
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bm.rowPt(y);
    const uint8_t* peer = reinterpret_cast<const uint8_t*>(bytes) + size_t(y) * width * 4;
    for (int32_t x = 0; x < width; ++x, row += 3, peer += 4) {
      const bool feature = !ground(row[2], row[1], row[0]) || !ground(peer[0], peer[1], peer[2]);
      painted += feature;
      differ += feature && (std::abs(row[2] - peer[0]) > 8 || std::abs(row[1] - peer[1]) > 8 ||
                            std::abs(row[0] - peer[2]) > 8);
    }
  }
  if (!keep.empty()) {
    writePng(keep + "-ours.png", *bm.bitmap());
    py("im.save('" + keep + "-mapnik.png', 'png')");
  }
  std::printf("pictures of the sparse scene: %lld of %lld pixels with features differ by more "
              "than 8 in a channel (%.1f%%; %lld pixels in all)\n",
              (long long)differ, (long long)painted, 100.0 * differ / std::max<int64_t>(painted, 1),
              (long long)total);
  // Most feature pixels are road edges: ours strokes a road with round ends
  // and joins, mapnik with butt ends and miters; the fills agree.
  if (painted == 0 || differ * 100 > painted * 50) {
    std::fprintf(stderr, "the pictures differ too much to compare times\n");
    return 1;
  }
  std::vector<double> tOurs, tPeer;
  for (int32_t r = 1; r <= runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    drawOurs(r % 2 ? r : -r, zs); // a new box each run
    tOurs.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    drawMapnik(r % 2 ? r : -r, "full");
    tPeer.push_back(seconds(t0));
  }
  const double mo = median(tOurs), mm = median(tPeer);
  std::printf("ours loaded %d + %d + %d objects\n", zs.g1->count(), zs.g2->count(), zs.g3->count());
  std::printf("%d features at %dx%d, 1:%.0f, median of %d draws on a new box: ours %.1f ms, "
              "mapnik %.1f ms, ratio %.2fx\n",
              count, width, height, scaleDen, runs, mo * 1000, mm * 1000, mo / mm);
  Py_Finalize();
  return 0;
}
