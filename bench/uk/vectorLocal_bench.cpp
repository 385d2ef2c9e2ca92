// VectorMap Local drawing against mapnik: a folder of one VectorMap Local
// GeoPackage (areas, road centre lines of three classes, lines and points;
// 200,000 features in the view by default, no texts) made once by ogr2ogr
// with its spatial indexes, drawn at 1920 x 1080 by TosDraw::DrawVectorLocal
// on a new box each run (index query, row reading and blob decoding
// included), and rendered by mapnik (its Python binding, run inside this
// process through the embedded interpreter) from the same file through its
// OGR input plugin with the same colours and widths, casing and infill as
// two line symbolizers per road class, without smoothing. The pictures are
// compared first; then the two alternate and the medians are reported.
// Usage: vectorLocal_bench [count] [runs] [folder] [picture prefix]
//   (default 200000, 7, $TMPDIR; with a prefix both first pictures are saved)
#include <Python.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/imaging/image_codec.h"
#include "uk/r_osDraw.h"
#include "uk/r_vecDir.h"

using namespace korvane;

namespace {

constexpr int32_t width = 1920, height = 1080;
constexpr double scaleDen = 5000; // 9 m point symbols are 7 px
constexpr double cx0 = 420000, cy0 = 300000;

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One table's CSV of WKT, feature code and the columns the reader reads,
// over the view's box (w x h metres).
void writeLayer(const std::string& file, int32_t n, const char* kind, int32_t code, double w,
                double h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(cx0 - w / 2, cx0 + w / 2), uy(cy0 - h / 2, cy0 + h / 2);
  std::ofstream out(file);
  const std::string k = kind;
  out << "WKT;featureCode;featureDescription" << (k == "road" ? ";roadName;roadNumber" : "")
      << (k == "point" ? ";orientation" : "") << "\n";
  char buf[512];
  for (int32_t i = 0; i < n; i++) {
    const double x = ux(rng), y = uy(rng);
    if (k == "area") {
      const double r = 8 + 10 * (i % 5);
      std::snprintf(buf, sizeof buf, "POLYGON((%f %f,%f %f,%f %f,%f %f,%f %f));%d;a", x, y, x + r,
                    y + r / 3, x + r / 2, y + r, x - r / 3, y + r / 2, x, y, code);
    } else if (k == "road" || k == "line") {
      const double dx = 20 + 60 * ((i * 7919) % 13) / 13.0,
                   dy = 40 - 80 * ((i * 104729) % 11) / 11.0;
      std::snprintf(buf, sizeof buf, "LINESTRING(%f %f,%f %f,%f %f);%d;r%s", x, y, x + dx,
                    y + dy / 2, x + dx * 1.5, y + dy, code, k == "road" ? ";;" : "");
    } else {
      std::snprintf(buf, sizeof buf, "POINT(%f %f);%d;p;0", x, y, code);
    }
    out << buf << "\n";
  }
}

struct Layer {
  const char* table;
  const char* kind;
  const char* nlt;
  int32_t code;
  double share; // of the features
};
const Layer layers[] = {
    {"Area", "area", "POLYGON", 15014, 0.30},
    {"Area", "area", "POLYGON", 15500, 0.10},
    {"RoadCLine", "road", "LINESTRING", 15750, 0.20},
    {"RoadCLine", "road", "LINESTRING", 15723, 0.06},
    {"RoadCLine", "road", "LINESTRING", 15710, 0.04},
    {"Line", "line", "LINESTRING", 15010, 0.20},
    {"VectorMapPoint", "point", "POINT", 15999, 0.10},
};

bool makeFolder(const std::string& dir, int32_t count, std::string& folder, std::string& gpkg) {
  folder = dir + "/vml_bench_" + std::to_string(count) + "/";
  gpkg = folder + "SK20.gpkg";
  if (std::ifstream(gpkg).good()) return true;
  std::filesystem::create_directories(folder);
  const double mp = scaleDen / (96 / 25.4 * 1000);
  const double w = width * mp, h = height * mp;
  const std::string tmp = dir + "/vml_bench.part.gpkg";
  std::remove(tmp.c_str());
  uint32_t seed = 1;
  bool first = true;
  std::vector<std::string> made;
  for (const Layer& l : layers) {
    const std::string csv = dir + "/vml_bench_" + std::to_string(seed) + ".csv";
    writeLayer(csv, std::max(1, int32_t(count * l.share)), l.kind, l.code, w, h, seed++);
    const bool append = std::find(made.begin(), made.end(), l.table) != made.end();
    const std::string cmd =
        "ogr2ogr -q -f GPKG " + std::string(first ? "" : "-update ") + (append ? "-append " : "") +
        "-oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES "
        "-a_srs EPSG:27700 -nlt " +
        l.nlt + " -nln " + l.table + " -lco GEOMETRY_NAME=geom -gt 65536 '" + tmp + "' '" + csv +
        "'";
    if (std::system(cmd.c_str()) != 0) return false;
    made.push_back(l.table);
    first = false;
    std::remove(csv.c_str());
  }
  // An empty Text table far away: texts are off on both sides.
  const std::string csv = dir + "/vml_bench_text.csv";
  {
    std::ofstream out(csv);
    out << "WKT;featureCode;featureDescription;anchorPosition;font;height;orientation;textString\n"
        << "POINT(0 0);15804;t;4;1;5;0;far\n";
  }
  const std::string cmd = "ogr2ogr -q -f GPKG -update -oo GEOM_POSSIBLE_NAMES=WKT -oo "
                          "KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES -a_srs EPSG:27700 -nlt "
                          "POINT -nln Text -lco GEOMETRY_NAME=geom '" +
                          tmp + "' '" + csv + "'";
  if (std::system(cmd.c_str()) != 0) return false;
  std::remove(csv.c_str());
  return std::rename(tmp.c_str(), gpkg.c_str()) == 0;
}

bool py(const std::string& code) {
  if (PyRun_SimpleString(code.c_str()) == 0) return true;
  std::fprintf(stderr, "python failed:\n%s\n", code.c_str());
  return false;
}

std::string rgbOf(int r, int g, int b) {
  return "rgb(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
}

} // namespace

int main(int argc, char** argv) {
  const int32_t count = argc > 1 ? std::atoi(argv[1]) : 200000;
  const int32_t runs = argc > 2 ? std::atoi(argv[2]) : 7;
  const char* t = std::getenv("TMPDIR");
  const std::string dir = argc > 3 ? argv[3] : (t && *t ? t : "/tmp");
  const std::string keep = argc > 4 ? argv[4] : "";
  createOs();
  // The pictures are compared on a sparse scene of the same make (a hundredth
  // of the features), where each feature can be seen; the times on the full one.
  std::string folder, gpkg, sparseFolder, sparse;
  if (!makeFolder(dir, count, folder, gpkg) ||
      !makeFolder(dir, std::max(count / 100, 100), sparseFolder, sparse)) {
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
  TvecDir check(sparseFolder, file_gpkg, false), vd(folder, file_gpkg, false);
  if (vd.count() != 1 || check.count() != 1) {
    std::fprintf(stderr, "the folders hold no GeoPackage tile\n");
    return 1;
  }
  TosDraw draw;
  auto drawOurs = [&](int32_t shift, TvecDir& d) {
    view.centrex = cx0 + shift * view.mp();
    view.centrey = cy0;
    bm.fillWhite();
    draw.DrawVectorLocal(view, d);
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
  // The widths DrawVectorLocal gives: casing the road's metres in pixels
  // made even, infill that less 0.6 mm made even; lines 1 px; symbols 9 m.
  const double ppmm = 96 / 25.4;
  auto even = [](long v) { return v % 2 ? v + 1 : v; };
  auto casing = [&](double m) { return even(std::max<long>(1, std::lround(m / mp))); };
  auto infill = [&](double m) {
    return even(std::max<long>(1, std::lround(m / mp)) -
                std::max<long>(1, std::lround(0.6 * ppmm)));
  };
  const struct {
    int32_t code;
    double metres;
    std::string colour;
  } roads[] = {{15750, 13.7, rgbOf(255, 243, 181)},
               {15723, 15, rgbOf(55, 195, 91)},
               {15710, 15, rgbOf(255, 255, 255)}};
  const std::string thr = "gamma=\"0.5\" gamma-method=\"threshold\"";
  const std::string sthr = "stroke-gamma=\"0.5\" stroke-gamma-method=\"threshold\"";
  std::string xml =
      "<Map background-color=\"white\" srs=\"epsg:27700\">"
      "<Style name=\"areas\"><Rule><Filter>[featureCode]=15014</Filter>"
      "<PolygonSymbolizer fill=\"" +
      rgbOf(254, 222, 183) + "\" " + thr +
      "/></Rule><Rule><Filter>[featureCode]=15500</Filter><PolygonSymbolizer fill=\"" +
      rgbOf(209, 240, 206) + "\" " + thr + "/></Rule></Style><Style name=\"casing\">";
  for (const auto& r : roads)
    xml += "<Rule><Filter>[featureCode]=" + std::to_string(r.code) +
           "</Filter><LineSymbolizer stroke=\"" + rgbOf(80, 80, 80) + "\" stroke-width=\"" +
           std::to_string(casing(r.metres)) + "\" " + sthr + "/></Rule>";
  xml += "</Style>";
  for (const auto& r : roads)
    xml += "<Style name=\"infill" + std::to_string(r.code) +
           "\"><Rule><Filter>[featureCode]=" + std::to_string(r.code) +
           "</Filter><LineSymbolizer stroke=\"" + r.colour + "\" stroke-width=\"" +
           std::to_string(infill(r.metres)) + "\" " + sthr + "/></Rule></Style>";
  const long sym = std::max<long>(1, std::lround(9 / mp));
  xml += "<Style name=\"lines\"><Rule><LineSymbolizer stroke=\"" + rgbOf(140, 140, 140) +
         "\" stroke-width=\"1\" " + sthr +
         "/></Rule></Style><Style name=\"points\"><Rule><MarkersSymbolizer "
         "marker-type=\"ellipse\" width=\"" +
         std::to_string(sym) + "\" height=\"" + std::to_string(sym) +
         "\" fill=\"black\" stroke-width=\"0\" allow-overlap=\"true\" ignore-placement=\"true\"/>"
         "</Rule></Style></Map>";
  const std::string setup =
      "import mapnik\nstyle = '''" + xml +
      "'''\n"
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
      "    add('Area', ['areas'], m, file)\n"
      "    add('RoadCLine', ['casing'], m, file)\n"
      "    for c in ('15750', '15723', '15710'): add('RoadCLine', ['infill' + c], m, file)\n"
      "    add('Line', ['lines'], m, file)\n"
      "    add('VectorMapPoint', ['points'], m, file)\n"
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
  // Features are what is not white background in either picture.
  const auto ground = [](int r, int g, int b) { return r == 255 && g == 255 && b == 255; };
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
  // Most differing pixels are road ends and joins (ours round, mapnik's
  // butt ends and miters) and the point symbols' outlines; the fills agree.
  if (painted == 0 || differ * 100 > painted * 50) {
    std::fprintf(stderr, "the pictures differ too much to compare times\n");
    return 1;
  }
  std::vector<double> tOurs, tPeer;
  for (int32_t r = 1; r <= runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    drawOurs(r % 2 ? r : -r, vd); // a new box each run
    tOurs.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    drawMapnik(r % 2 ? r : -r, "full");
    tPeer.push_back(seconds(t0));
  }
  const double mo = median(tOurs), mm = median(tPeer);
  std::printf("%d features at %dx%d, 1:%.0f, median of %d draws on a new box: ours %.1f ms, "
              "mapnik %.1f ms, ratio %.2fx\n",
              count, width, height, scaleDen, runs, mo * 1000, mm * 1000, mo / mm);
  Py_Finalize();
  return 0;
}
