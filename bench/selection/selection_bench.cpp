// The select side page's costs, each checked before it is timed:
//  criteria  1,000,000 objects with five attribute columns, a "contains", a
//            number range and a value list, evaluated by the criteria page,
//            against GDAL's attribute filter on an in-memory layer of the
//            same features (SetAttributeFilter, then the fids read); the two
//            selections compared first; median of alternating runs.
//  box       a selection of 100,000 live objects handed to the page until
//            its count line and "All 100000" are set (budget 100 ms).
//  delete    50,000 selected objects of a 100,000-object live drawing
//            deleted (budget 200 ms).
//  export    the attributes of 100,000 objects with 10 columns written as
//            CSV and as dBase, against GDAL's CSV and ESRI Shapefile drivers
//            writing the same table in the same process; the files read back
//            through OGR and compared first; median of alternating runs.
// Usage: selection_bench [runs] [criteria|box|delete|export]...  (default 7, all)
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "selection/ui/r_selCriteria.h"
#include "selection/ui/r_selPage.h"
#include "tables/r_multiDataEntry.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"

using namespace korvane;

namespace {

using benchClock = std::chrono::steady_clock;

double msSince(benchClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(benchClock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

const char* const benchNames[] = {"Oak Wood", "Ash Field", "Beech Copse",
                                  "Elm Row",  "Pond Wood", "Mill Lane"};
const char* const benchCodes[] = {"A", "B", "C", "D", "E"};

// A live drawing of n unit squares with five attribute columns.
void makeDrawing(TgobArray& g, int32_t n, int32_t extraColumns) {
  g.addColumn("name", "", ftString);
  g.addColumn("kind", "", ftInteger);
  g.addColumn("ratio", "", ftFloat);
  g.addColumn("code", "", ftString);
  g.addColumn("flag", "", ftInteger);
  for (int32_t c = 0; c < extraColumns; ++c)
    g.addColumn("extra" + std::to_string(c), "", c % 2 ? ftFloat : ftString);
  g.a.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    const double x = (i % 1000) * 2.0, y = (i / 1000) * 2.0;
    Tgob* ob = g.getItem(
        g.add(o_polyGon, Txyvalues{{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}, {x, y}}));
    TStrings& v = ob->dataList();
    v.clear();
    v.push_back(benchNames[(i * 7) % 6]);
    v.push_back(std::to_string(i % 10));
    v.push_back(std::to_string((i % 1000) / 4) + ".25");
    v.push_back(benchCodes[(i * 3) % 5]);
    v.push_back(std::to_string(i % 2));
    for (int32_t c = 0; c < extraColumns; ++c)
      v.push_back(c % 2 ? std::to_string(i % 977) + ".5" : "text, \"" + std::to_string(i) + "\"");
  }
  g.updateBounds();
}

struct BenchPage {
  TZQini ini;
  Tform form;
  TselPage2* page = nullptr;
  explicit BenchPage(TgobArray& live) {
    form.SetBounds(0, 0, 300, 700);
    page = new TselPage2(&form, &ini);
    page->SetBounds(0, 0, 300, 700);
    page->fLive = &live;
    page->setlayer("live");
  }
};

int benchCriteria(int runs) {
  constexpr int32_t n = 1000000;
  TgobArray g;
  makeDrawing(g, n, 0);
  BenchPage bp(g);
  TgobSelectPage2& c = *bp.page->gsp;
  auto addRow = [&c](int32_t column, int32_t op, const std::string& value) {
    TgobSelectItem* r = c.addCriterion();
    r->chooseColumn(column);
    r->setOperator(op);
    r->setValue(value);
  };
  addRow(0, f_contains, "Wood");
  addRow(1, f_numeric_greater_or_equal, "2");
  addRow(1, f_numeric_lesser_or_equal, "6");
  addRow(3, f_equal, "A,B");

  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("Memory");
  GDALDatasetH ds = GDALCreate(mem, "", 0, 0, 0, GDT_Unknown, nullptr);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "g", nullptr, wkbPolygon, nullptr);
  const char* names[] = {"name", "kind", "ratio", "code", "flag"};
  const OGRFieldType types[] = {OFTString, OFTInteger, OFTReal, OFTString, OFTInteger};
  for (int i = 0; i < 5; ++i) {
    OGRFieldDefnH fd = OGR_Fld_Create(names[i], types[i]);
    OGR_L_CreateField(layer, fd, 1);
    OGR_Fld_Destroy(fd);
  }
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
  for (int32_t i = 0; i < n; ++i) {
    Tgob* ob = g.getItem(i);
    OGRFeatureH f = OGR_F_Create(defn);
    const TStrings& v = ob->dataList();
    for (int k = 0; k < 5; ++k) OGR_F_SetFieldString(f, k, v[size_t(k)].c_str());
    OGR_F_SetFID(f, i);
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    for (const auto& p : ob->xy[0]) OGR_G_AddPoint_2D(ring, p.x, p.y);
    OGRGeometryH poly = OGR_G_CreateGeometry(wkbPolygon);
    OGR_G_AddGeometryDirectly(poly, ring);
    OGR_F_SetGeometryDirectly(f, poly);
    if (OGR_L_CreateFeature(layer, f) != OGRERR_NONE)
      std::fprintf(stderr, "GDAL refused a feature\n");
    OGR_F_Destroy(f);
  }
  // OGR SQL's LIKE ignores case; the names differ in more than case.
  const char* where = "name LIKE '%Wood%' AND kind >= 2 AND kind <= 6 AND code IN ('A', 'B')";
  std::vector<int64_t> peer;
  auto runPeer = [&] {
    peer.clear();
    OGR_L_SetAttributeFilter(layer, where);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
      peer.push_back(OGR_F_GetFID(f));
      OGR_F_Destroy(f);
    }
  };
  std::vector<int64_t> ours;
  auto runOurs = [&] {
    c.refreshSelection();
    ours.clear();
    for (Tgob* ob : bp.page->getsel()->a) ours.push_back(ob->index);
  };
  runPeer();
  runOurs();
  std::sort(ours.begin(), ours.end());
  std::sort(peer.begin(), peer.end());
  if (ours != peer || ours.empty()) {
    std::fprintf(stderr, "criteria: %zu objects selected, GDAL %zu\n", ours.size(), peer.size());
    return 1;
  }
  std::vector<double> a, b;
  for (int r = 0; r < runs; ++r) {
    auto t0 = benchClock::now();
    runOurs();
    a.push_back(msSince(t0));
    t0 = benchClock::now();
    runPeer();
    b.push_back(msSince(t0));
  }
  std::printf("criteria over %d objects (%zu selected): ours median %.1f ms, GDAL "
              "SetAttributeFilter %.1f ms, ratio %.2f (%d runs)\n",
              n, ours.size(), median(a), median(b), median(a) / median(b), runs);
  GDALClose(ds);
  return 0;
}

int benchBox(int runs) {
  constexpr int32_t n = 100000;
  TgobArray g;
  makeDrawing(g, n, 0);
  BenchPage bp(g);
  TgobArray picked;
  picked.owned = false;
  picked.a = g.a;
  std::vector<double> t;
  for (int r = 0; r < runs; ++r) {
    bp.page->clearSelection();
    const auto t0 = benchClock::now();
    bp.page->setmanual(&picked);
    bp.form.PaintNow();
    t.push_back(msSince(t0));
    const std::string caption = bp.page->sidebar->find(1)->subCaption();
    const std::string all = bp.page->dp->dataEntry->allBut->fcaption;
    if (caption != "100000 objects selected" || all != "All 100000") {
      std::fprintf(stderr, "box: the page shows \"%s\" and \"%s\"\n", caption.c_str(), all.c_str());
      return 1;
    }
  }
  std::printf("box selection of %d live objects to the page: median %.1f ms, max %.1f ms "
              "(budget 100; %d runs)\n",
              n, median(t), *std::max_element(t.begin(), t.end()), runs);
  return 0;
}

int benchDelete(int runs) {
  std::vector<double> t;
  for (int r = 0; r < runs; ++r) {
    TgobArray g;
    makeDrawing(g, 100000, 0);
    BenchPage bp(g);
    TgobArray picked;
    picked.owned = false;
    for (int32_t i = 0; i < g.count(); i += 2) picked.a.push_back(g.getItem(i));
    bp.page->setmanual(&picked);
    const auto t0 = benchClock::now();
    bp.page->ap->deleteSelection();
    t.push_back(msSince(t0));
    if (g.count() != 50000 || g.getItem(0)->getcol(0) != benchNames[7 % 6] ||
        g.getItem(49999)->index != 49999) {
      std::fprintf(stderr, "delete: %d objects left\n", g.count());
      return 1;
    }
  }
  std::printf("delete 50000 of 100000 selected live objects: median %.1f ms, max %.1f ms "
              "(budget 200; %d runs)\n",
              median(t), *std::max_element(t.begin(), t.end()), runs);
  return 0;
}

// Every attribute column of every row as OGR reads the file.
std::vector<std::string> readBack(const std::string& file, int firstField) {
  std::vector<std::string> out;
  GDALDatasetH ds =
      GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) return out;
  OGRLayerH l = GDALDatasetGetLayer(ds, 0);
  while (OGRFeatureH f = OGR_L_GetNextFeature(l)) {
    for (int k = firstField; k < OGR_F_GetFieldCount(f); ++k) {
      std::string v = OGR_F_GetFieldAsString(f, k);
      // Numbers as numbers: "1.25" and "1.250000" are one value.
      char* end = nullptr;
      const double d = std::strtod(v.c_str(), &end);
      if (!v.empty() && end && *end == 0) {
        char b[64];
        std::snprintf(b, sizeof b, "%.6f", d);
        v = b;
      }
      out.push_back(v);
    }
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return out;
}

int benchExport(int runs) {
  constexpr int32_t n = 100000;
  TgobArray g;
  makeDrawing(g, n, 5); // 10 columns
  BenchPage bp(g);
  TgobArray picked;
  picked.owned = false;
  picked.a = g.a;
  bp.page->setmanual(&picked);
  const std::string dir = os.getTempDir() + "selection_bench/";
  std::filesystem::create_directories(dir);
  GDALAllRegister();
  const Tcolumns& cols = g.columns();
  auto gdalWrite = [&](const char* driver, const std::string& file) {
    std::filesystem::remove(file);
    GDALDriverH drv = GDALGetDriverByName(driver);
    GDALDatasetH ds = GDALCreate(drv, file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "t", nullptr, wkbNone, nullptr);
    for (int32_t c = 0; c < cols.getcount(); ++c) {
      const int32_t ty = cols.getitem(c)->fttype;
      OGRFieldDefnH fd = OGR_Fld_Create(cols.getName(c).c_str(), ty == ftString  ? OFTString
                                                                 : ty == ftFloat ? OFTReal
                                                                                 : OFTInteger);
      if (ty == ftString) OGR_Fld_SetWidth(fd, 80);
      if (ty == ftFloat) {
        OGR_Fld_SetWidth(fd, 16);
        OGR_Fld_SetPrecision(fd, 2);
      }
      if (ty == ftInteger) OGR_Fld_SetWidth(fd, 10);
      OGR_L_CreateField(layer, fd, 1);
      OGR_Fld_Destroy(fd);
    }
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (Tgob* ob : g.a) {
      OGRFeatureH f = OGR_F_Create(defn);
      const TStrings& v = ob->dataList();
      for (int32_t c = 0; c < cols.getcount(); ++c)
        OGR_F_SetFieldString(f, c, v[size_t(c)].c_str());
      if (OGR_L_CreateFeature(layer, f) != OGRERR_NONE)
        std::fprintf(stderr, "GDAL refused a row\n");
      OGR_F_Destroy(f);
    }
    GDALClose(ds);
  };
  TactionPage& ap = *bp.page->ap;
  for (const auto& [ext, driver] :
       {std::pair<const char*, const char*>{"csv", "CSV"}, {"dbf", "ESRI Shapefile"}}) {
    const std::string ours = dir + "ours." + ext, peer = dir + "peer." + ext;
    if (!ap.SaveAttributes(ours, false, nullptr)) {
      std::fprintf(stderr, "export: %s\n", ap.lastError.c_str());
      return 1;
    }
    gdalWrite(driver, peer);
    const std::vector<std::string> a = readBack(ours, 0), b = readBack(peer, 0);
    if (a != b || a.size() != size_t(n) * 10) {
      std::fprintf(stderr, "export %s: %zu values read back, GDAL's %zu, or they differ\n", ext,
                   a.size(), b.size());
      return 1;
    }
    std::vector<double> x, y;
    for (int r = 0; r < runs; ++r) {
      auto t0 = benchClock::now();
      ap.SaveAttributes(ours, false, nullptr);
      x.push_back(msSince(t0));
      t0 = benchClock::now();
      gdalWrite(driver, peer);
      y.push_back(msSince(t0));
    }
    std::printf("export of %d objects x 10 columns as %s: ours median %.1f ms, GDAL %s %.1f ms, "
                "ratio %.2f (%d runs)\n",
                n, ext, median(x), driver, median(y), median(x) / median(y), runs);
  }
  std::filesystem::remove_all(dir);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::set<std::string> which;
  for (int i = 2; i < argc; ++i) which.insert(argv[i]);
  auto want = [&which](const char* name) { return which.empty() || which.count(name) > 0; };
  createOs();
  Application().Initialize();
  int rc = 0;
  if (want("criteria")) rc |= benchCriteria(runs);
  if (want("box")) rc |= benchBox(runs);
  if (want("delete")) rc |= benchDelete(runs);
  if (want("export")) rc |= benchExport(runs);
  return rc;
}
