// TlayerReport: rows per style name and type with counts, areas and
// lengths, the row lists and their type, and the CSV read back by python3's
// csv module.
#include "layers/r_layerReport.h"

#include <cmath>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "layers/r_layerFile.h"
#include "layers/r_styleChoice.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"

namespace korvane {
namespace {

// A layer of drawing files whose project engine holds the styles.
struct RpLayer : TstyleLayer {
  std::vector<std::unique_ptr<TlayerFile>> files;
  TmicroStyle* ms = nullptr;
  int32_t fileCount() override { return int32_t(files.size()); }
  TlayerFile* file(int32_t i) override { return files[size_t(i)].get(); }
  bool isLiveLayer() override { return false; }
  double viewScale() override { return 1000; }
  TmicroStyle* projectMs() override { return ms; }
};

struct LayerReport : ::testing::Test {
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("layerreport");
    // Styles by style number: 11 and 22 named with commas and quotes, 9
    // without a name.
    auto style = [&](int32_t type, int32_t number, const char* name, const char* notes) {
      TmicroLibrary& lib = ms.library();
      TmicroLibraryItem* it = lib.getItem(lib.add(type));
      it->UserStyleNum = number;
      it->name = name;
      it->notes = notes;
    };
    style(o_polyGon, 11, "Fields, \"arable\"", "crops, \"mostly\" wheat");
    style(o_line, 11, "Fields, \"arable\"", "");
    style(o_polyGon, 22, "Roads", "");
    style(o_line, 22, "Roads", "");
    for (int32_t type : {o_polyGon, o_line, o_text}) style(type, 9, "", "");
    lay.ms = &ms;
    sc.layer = &lay;
    sc.option = style_stylenumber;
  }
  Tgob& add(TgobArray& g, int32_t type, const Txyvalues& xy, int32_t style) {
    Tgob& ob = *g.getItem(g.add(type, xy));
    ob.styleNumber = style;
    return ob;
  }
  // The drawing saved as a file of the layer.
  void addFile(TgobArray& g, const std::string& name) {
    ASSERT_TRUE(SaveDraFile(g, dir + name));
    lay.files.push_back(std::make_unique<TlayerFile>(dir + name));
  }
  std::string dir;
  TmicroStyle ms{""};
  RpLayer lay;
  TstyleChoice sc;
};

// Rows and totals of a small layer of two files.
TEST_F(LayerReport, CountsAreasAndLengthsPerStyleAndType) {
  TgobArray a, b;
  add(a, o_polyGon, {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}, 11); // 10,000 m2
  add(a, o_polyGon, {{0, 0}, {0, 100}, {123.456789, 100}, {123.456789, 0}, {0, 0}}, 22);
  add(a, o_line, {{0, 0}, {3, 4}}, 22);
  add(b, o_line, {{10, 0}, {10, 12.5}}, 22);
  add(b, o_polyGon, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 11);
  add(b, o_polyGon, {{0, 0}, {0, 10}, {10, 10}, {0, 0}}, 9); // unnamed
  add(b, o_line, {{0, 0}, {1, 0}}, 9);                       // unnamed
  add(b, o_text, {{5, 5}}, 9);
  int events = 0;
  TlayerReport r;
  r.onUpdate = [&](TzqObject* sender) { events += sender == &r; };
  addFile(a, "a.dra");
  addFile(b, "b.dra");
  r.process(&lay, &sc);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(r.ms(), &ms);

  struct Row {
    const char* name;
    int32_t type, cnt;
    double area, length;
  };
  const Row want[] = {
      {"Fields, \"arable\"", o_polyGon, 2, 10100, 0},
      {"Roads", o_polyGon, 1, 12345.6789, 0},
      {"Roads", o_line, 2, 0, 17.5},
      {"unnamed", o_polyGon, 1, 50, 0},
      {"unnamed", o_line, 1, 0, 1},
      {"unnamed", o_text, 1, 0, 0},
  };
  ASSERT_EQ(r.count(), 6);
  for (int32_t i = 0; i < r.count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.getItem(i)->name, want[i].name);
    EXPECT_EQ(r.getItem(i)->obType, want[i].type);
    EXPECT_EQ(r.getItem(i)->cnt, want[i].cnt);
    EXPECT_NEAR(r.getItem(i)->area, want[i].area, 1e-6);
    EXPECT_NEAR(r.getItem(i)->linelength, want[i].length, 1e-9);
  }
  ASSERT_NE(r.getItem(0)->mli, nullptr);
  EXPECT_EQ(r.getItem(0)->mli->UserStyleNum, 11);
  ASSERT_EQ(r.polys.size(), 3u);
  EXPECT_EQ(r.polys[1].second, r.getItem(1));
  EXPECT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.textObs.size(), 1u);
  EXPECT_EQ(r.getObType(), 999);

  // The CSV read back by python3's csv module, one row a line, fields by '|'.
  const std::string csv = dir + "report.csv";
  ASSERT_TRUE(r.saveAs(csv)) << r.err();
  KV_NEED_TOOL("python3");
  const auto py =
      kvtest::runTool({"python3", "-c",
                       "import csv,sys\nfor row in csv.reader(open(sys.argv[1], newline='')): "
                       "print('|'.join(row))",
                       csv});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(py.out, "type|name|style_number|notes|count|hectares|length\n"
                    "polygon|Fields, \"arable\"|11|crops, \"mostly\" wheat|2|1.010|0.000000\n"
                    "polygon|Roads|22||1|1.235|0.000000\n"
                    "line|Roads|22||2|0.000|17.500000\n"
                    "polygon|unnamed|9||1|0.005|0.000000\n"
                    "line|unnamed|9||1|0.000|1.000000\n"
                    "text|unnamed|9||1|0.000|0.000000\n");
  EXPECT_NE(kvtest::readFile(csv).find("length\r\npolygon,\"Fields, \"\"arable\"\"\",11,"),
            std::string::npos)
      << "CR LF lines, quotes doubled";
}

TEST_F(LayerReport, RowTypesAndEmptyLayers) {
  TgobArray multi;
  Tgob& m = add(multi, o_polyGon, {{0, 0}, {0, 10}, {10, 10}, {0, 0}}, 11);
  m.fobtype = o_multipolygon;
  TlayerReport r;
  r.process(multi, sc);
  EXPECT_EQ(r.count(), 1);
  EXPECT_EQ(r.getItem(0)->area, 0) << "multi-part objects add no area";
  EXPECT_EQ(r.getObType(), 0);

  TgobArray lines;
  add(lines, o_line, {{0, 0}, {0, 1}}, 22);
  r.process(lines, sc);
  EXPECT_EQ(r.getObType(), o_line);

  int events = 0;
  r.onUpdate = [&](TzqObject*) { ++events; };
  r.process(nullptr, &sc);
  EXPECT_EQ(r.count(), 1) << "no layer changes nothing";
  r.process(&lay, &sc);
  EXPECT_EQ(r.count(), 0);
  addFile(lines, "lines.dra");
  r.process(&lay, nullptr);
  EXPECT_EQ(events, 0) << "a layer without files or style choice raises nothing";
  TgobArray empty;
  r.process(empty, sc);
  EXPECT_EQ(events, 1);
  const std::string csv = dir + "empty.csv";
  ASSERT_TRUE(r.saveAs(csv));
  EXPECT_EQ(kvtest::readFile(csv), "type,name,style_number,notes,count,hectares,length\r\n");
  EXPECT_FALSE(r.saveAs(dir + "no/such/folder.csv"));

  r.process(&lay, &sc);
  ASSERT_EQ(r.count(), 1);
  EXPECT_EQ(r.getItem(0)->cnt, 1);
  add(*lay.files[0]->getg(), o_line, {{0, 0}, {0, 2}}, 22);
  r.refresh();
  EXPECT_EQ(r.getItem(0)->cnt, 2);
  EXPECT_DOUBLE_EQ(r.getItem(0)->linelength, 3);
}

// Totals of a layer of irregular polygons and lines judged by GDAL: the same
// objects as WKT rows, grouped by style name and type with SQL sums of area
// and length.
TEST_F(LayerReport, TotalsAgreeWithOgr) {
  KV_NEED_TOOL("ogrinfo");
  std::mt19937 rng(45);
  std::uniform_real_distribution<double> u(0, 1);
  TgobArray g;
  std::string csv = "WKT,style,type\n";
  for (int i = 0; i < 40; ++i) {
    const int32_t style = i % 3 == 0 ? 11 : i % 3 == 1 ? 22 : 9;
    const bool poly = i % 2 == 0;
    Txyvalues xy;
    const double cx = u(rng) * 1000, cy = u(rng) * 1000;
    const int n = 3 + int(u(rng) * 6);
    for (int k = 0; k < n; ++k) {
      // Star-shaped rings stay simple; lines wander.
      const double a = 2 * M_PI * k / n, rad = 5 + u(rng) * 50;
      xy.push_back(poly ? xyrec{cx + rad * std::cos(a), cy + rad * std::sin(a)}
                        : xyrec{cx + u(rng) * 80, cy + u(rng) * 80});
    }
    if (poly) xy.push_back(xy.front());
    add(g, poly ? o_polyGon : o_line, xy, style);
    std::string wkt = poly ? "POLYGON((" : "LINESTRING(";
    char buf[64];
    for (size_t k = 0; k < xy.size(); ++k) {
      std::snprintf(buf, sizeof buf, "%s%.17g %.17g", k ? "," : "", xy[k].x, xy[k].y);
      wkt += buf;
    }
    wkt += poly ? "))" : ")";
    csv += "\"" + wkt + "\"," + std::to_string(style) + "," + (poly ? "6" : "2") + "\n";
  }
  const std::string file = dir + "objects.csv";
  ASSERT_TRUE(kvtest::writeFile(file, csv));
  const auto ogr =
      kvtest::runTool({"ogrinfo", "-ro", "-q", "-dialect", "sqlite", "-sql",
                       "SELECT style, type, COUNT(*) AS n, SUM(ST_Area(GEOMETRY)) AS a, "
                       "SUM(ST_Length(GEOMETRY)) AS l FROM objects GROUP BY style, type",
                       file});
  ASSERT_EQ(ogr.exitCode, 0) << ogr.err;
  // (style number, type) -> (count, area, length) as ogrinfo prints them.
  std::map<std::pair<int, int>, std::tuple<int, double, double>> judged;
  int style = 0, type = 0, n = 0;
  double area = 0;
  for (size_t p = 0, q; p < ogr.out.size(); p = q + 1) {
    q = ogr.out.find('\n', p);
    if (q == std::string::npos) q = ogr.out.size();
    const std::string line = ogr.out.substr(p, q - p);
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    const std::string v = line.substr(eq + 3);
    if (line.find("  style ") == 0) style = std::stoi(v);
    if (line.find("  type ") == 0) type = std::stoi(v);
    if (line.find("  n ") == 0) n = std::stoi(v);
    if (line.find("  a ") == 0) area = std::stod(v);
    if (line.find("  l ") == 0) judged[{style, type}] = {n, area, std::stod(v)};
  }
  ASSERT_EQ(judged.size(), 6u) << ogr.out;

  TlayerReport r;
  r.process(g, sc);
  ASSERT_EQ(r.count(), 6);
  const std::map<std::string, int> numberOf{
      {"Fields, \"arable\"", 11}, {"Roads", 22}, {"unnamed", 9}};
  for (int32_t i = 0; i < r.count(); ++i) {
    const TlegendItemRec& row = *r.getItem(i);
    SCOPED_TRACE(row.name + " " + std::to_string(row.obType));
    const auto& [cnt, a, l] = judged.at({numberOf.at(row.name), row.obType});
    EXPECT_EQ(row.cnt, cnt);
    EXPECT_NEAR(row.area, a, 1e-6 * (1 + a));
    EXPECT_NEAR(row.linelength, l, 1e-6 * (1 + l));
  }
}

} // namespace
} // namespace korvane
