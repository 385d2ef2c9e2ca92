// A page saved as TIF places itself: GDAL, reading the file's own GeoTIFF
// tags alone (no world file, no ".prj"), finds the page's coordinate system
// and the paper's corners on the ground.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "coords/r_LL.h"
#include "foundation/r_fileTypes.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_pageOutput.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// The corner GDAL reports after `label` ("Upper Left", "Lower Right").
bool geoTiffCorner(const std::string& info, const std::string& label, double& x, double& y) {
  const size_t at = info.find(label);
  if (at == std::string::npos) return false;
  const size_t open = info.find('(', at);
  return open != std::string::npos && std::sscanf(info.c_str() + open, "(%lf,%lf)", &x, &y) == 2;
}

} // namespace

TEST(PageGeoTiff, TifCarriesItsPlaceAndSystemInItsTags) {
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("page-geotiff");
  const struct {
    const char* id;
    int32_t code;
    const char* wktEnd; // the system's identifier at the end of GDAL's WKT
  } cases[] = {{"geotiff-1 national grid", p_UKgrid, "ID[\"EPSG\",27700]]"},
               {"geotiff-2 irish tm", p_irishtm, "ID[\"EPSG\",2157]]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tfurniture f;
    f.projectionCode = c.code;
    f.root->fwidth = 297;
    f.root->fheight = 210;
    Tpageitem* m = f.root->getItem(f.root->add(t_map));
    m->leftmm = 20;
    m->topmm = 15;
    m->fwidth = 200;
    m->fheight = 150;
    Tmapdata& d = *m->mapData;
    d.specifyCentre = d.specifyScale = true;
    d.scale = 25000;
    d.centrex = 412000;
    d.centrey = 301000;
    TpageSaveRequest rq;
    rq.fileType = file_tif;
    rq.filename = dir + std::to_string(c.code) + ".tif";
    rq.width = 2970;
    std::string why;
    ASSERT_TRUE(savePage(f, rq, why)) << why;
    const auto info = kvtest::runTool(
        {"gdalinfo", "--config", "GDAL_GEOREF_SOURCES", "INTERNAL", "-nofl", rq.filename});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find(c.wktEnd), std::string::npos) << info.out;
    // 1:25,000 and 10 pixels a mm: 2.5 m a pixel; the paper's corners 120 mm
    // left and 90 mm above the map box's centre (120, 90 mm from the top left).
    double x = 0, y = 0;
    ASSERT_TRUE(geoTiffCorner(info.out, "Upper Left", x, y)) << info.out;
    EXPECT_NEAR(x, 412000 - 120 * 25, 1e-6);
    EXPECT_NEAR(y, 301000 + 90 * 25, 1e-6);
    ASSERT_TRUE(geoTiffCorner(info.out, "Lower Right", x, y)) << info.out;
    EXPECT_NEAR(x, 412000 + 177 * 25, 1e-6);
    EXPECT_NEAR(y, 301000 - 120 * 25, 1e-6);
  }
}
