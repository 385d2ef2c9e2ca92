// The Vector section's import on arbitrary bytes: the first byte picks the
// row (shapefile, DXF, MIF, GML of each product, GeoPackage, VectorMap Local,
// KML, GPX, OSM, GeoJSON, CSV or workbook), the rest is the file. The read,
// the preview's extent and the save as a drawing file (longitude/latitude
// sources converted to British National Grid) may refuse the file, always
// with "invalid file: " and its name, but never crash; a read that succeeds
// holds objects and its extent has width or height.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "formats/r_csv.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_filetypes.h"
#include "fuzz/common/fuzz_common.h"
#include "utilities/vector/r_vecImport.h"

using namespace korvane;

namespace {

constexpr int32_t kRowsFI[] = {file_shp,
                               file_dxf,
                               file_mif,
                               vecImport_openMap,
                               vecImport_vectorMapLocal,
                               vecImport_masterMap,
                               vecImport_genericGml,
                               vecImport_gpkg,
                               vecImport_vmlGpkg,
                               file_kml,
                               file_gpx,
                               file_osm,
                               file_geojson,
                               file_csv,
                               file_xlsx};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    korvane::fuzz::setUp();
    return true;
  }();
  (void)ready;
  if (size < 1 || size > 1 << 16) return 0;
  const int32_t row = kRowsFI[data[0] % std::size(kRowsFI)];
  const int32_t type = importTypeOfRow(row);
  const std::string ext = "." + osFileTypes().getEXT(type);
  const std::string& file = korvane::fuzz::inputFile(data + 1, size - 1, ext.c_str());
  auto g = std::make_unique<TgobArray>();
  TimportSource src;
  std::string why, first;
  bool ok = false;
  TsheetCsv sheet;
  if (type == file_csv || type == file_xlsx) {
    std::string csvFile = file;
    ok = type == file_csv || sheet.make(file, "", why);
    if (ok && type == file_xlsx) csvFile = sheet.csv();
    if (ok) {
      TGobCsv csv(g.get());
      csv.wordsToPosition = nullptr;
      ok = csv.setFilename(csvFile) && csv.doImport() && g->count() > 0;
    }
    if (!ok) return 0;
    src.ftype = type;
    src.row = row;
    src.file = file;
  } else {
    ok = importRead(row, file, g, src, why, first);
    if (!ok) {
      if (why.rfind("invalid file: " + file, 0) != 0) korvane::fuzz::fail("refusal", why);
      if (g && g->count() != 0) korvane::fuzz::fail("refused read", "objects left");
      return 0;
    }
  }
  if (g->count() == 0) korvane::fuzz::fail("read", "no objects");
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (importExtent(*g, src.isLL, x1, y1, x2, y2) && !(x2 > x1 || y2 > y1))
    korvane::fuzz::fail("extent", "no width or height");
  static TlatLong2* conv = new TlatLong2();
  const std::string out = file + ".dra";
  importSave(*g, out, src, src.features.empty() ? nullptr : &src.features, TimportTarget{0, 27700},
             *conv, why);
  return 0;
}
