// What the Vector section's exports start from, judged by GDAL's ogrinfo on
// the files written: the export panel starts from the drawing's own system
// (latitude/longitude as EPSG 4326), and the cell generator centres its
// pattern on the point asked for and names its system in a ".prj".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "layers/ui/r_projChoose.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/coords/coords_fixture.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_combo.h"
#include "utilities/vector/r_generatePanel.h"
#include "utilities/vector/r_savePanel.h"

using namespace korvane;

namespace {

class ExportDefaults : public kvcoords::CoordsTest {};

// The extent ogrinfo reports for the layers of `file`; false when none.
bool exportExtent(const std::string& report, double& x1, double& y1, double& x2, double& y2) {
  const size_t at = report.find("Extent: (");
  return at != std::string::npos &&
         std::sscanf(report.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &x1, &y1, &x2, &y2) ==
             4;
}

} // namespace

TEST_F(ExportDefaults, ALatitudeLongitudeDrawingStartsAsEpsg4326) {
  KV_NEED_EPSG_DB();
  KV_NEED_TOOL("ogrinfo");
  Application().Initialize();
  settings().writestring("preferences", "projection", "UK National Grid");
  Tform form;
  form.SetBounds(0, 0, 400, 600);
  const struct {
    const char* id;
    const char* def; // the drawing's system; empty: none recorded
    int32_t projType, epsg;
  } cases[] = {{"export-default-1 lat/long drawing", "Lat/Long (WGS84)", p_epsg, 4326},
               {"export-default-2 grid drawing", "Great Britain National Grid", p_UKgrid, 27700},
               {"export-default-3 no system: the last chosen", "", p_UKgrid, 27700}};
  const std::string dir = kvtest::freshDir("export-defaults");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray g;
    g.projectionDef = c.def;
    g.add(o_point, Txyvalues{{-1.36, 50.93}});
    TexportPanel panel(&form);
    panel.setG(&g);
    panel.pointcnt = 1;
    panel.setType(file_shp);
    ASSERT_NE(panel.projBox, nullptr);
    EXPECT_EQ(panel.projType, c.projType);
    EXPECT_EQ(panel.projBox->getselId(), c.projType);
    if (c.projType == p_epsg) {
      EXPECT_EQ(panel.epsgBox->epsgCode(), c.epsg) << "the chooser lists the geographic code";
      // Exported as chosen: GDAL reads the ".prj" as WGS 84 latitude/longitude.
      panel.fname = dir + "ll.shp";
      ASSERT_TRUE(panel.doExport());
      const auto info = kvtest::runTool({"ogrinfo", "-so", "-al", panel.fname});
      EXPECT_NE(info.out.find("GEOGCRS[\"WGS 84\""), std::string::npos) << info.out;
    }
  }
  // Typing a code in the EPSG list goes to its row, which is chosen.
  TgobArray g;
  g.add(o_point, Txyvalues{{445000, 115000}});
  TexportPanel panel(&form);
  panel.setG(&g);
  panel.pointcnt = 1;
  panel.setType(file_shp);
  panel.projBox->setselid(p_epsg);
  panel.doClick(panel.projBox);
  form.Show();
  Application().ProcessMessages();
  panel.epsgBox->epsgBox->SetFocus();
  for (const char* k : {"4", "3", "2", "6"}) kvui::text(form, k);
  Application().ProcessMessages();
  EXPECT_EQ(panel.epsgBox->epsgCode(), 4326);
  EXPECT_EQ(panel.epsgcode, 4326);
  EXPECT_EQ(panel.epsgBox->epsgBox->gettext().rfind("4326: ", 0), 0u)
      << panel.epsgBox->epsgBox->gettext();
  form.Hide();
}

// Every shape with and without a gap: the outline of the cells ogrinfo reads
// from the saved shapefile is centred on the centre asked for, to 1 mm, and
// its ".prj" names the National Grid.
TEST_F(ExportDefaults, CellsAreCentredOnTheirCentreAndNameTheirSystem) {
  KV_NEED_EPSG_DB();
  KV_NEED_TOOL("ogrinfo");
  Application().Initialize();
  settings().writestring("preferences", "projection", "UK National Grid");
  Tform form;
  form.SetBounds(0, 0, 1000, 700);
  const struct {
    const char* id;
    int32_t option;
    double gap;
  } cases[] = {{"cells-1 hexagons", 0, 0},
               {"cells-2 hexagons with gap", 0, 10},
               {"cells-3 triangles", 1, 0},
               {"cells-4 triangles with gap", 1, 10},
               {"cells-5 rectangles", 2, 0}};
  const std::string dir = kvtest::freshDir("cells-centre");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TgeneratePanel p(&form);
    p.grid.option = c.option;
    p.grid.gap = c.gap;
    p.grid.xc = 445000;
    p.grid.yc = 115000;
    p.doGenerate(false);
    ASSERT_GT(p.g->count(), 4);
    const std::string shp =
        dir + std::to_string(c.option) + "-" + std::to_string(int(c.gap)) + ".shp";
    ASSERT_TRUE(p.saveTo(shp));
    const auto info = kvtest::runTool({"ogrinfo", "-so", "-al", shp});
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(exportExtent(info.out, x1, y1, x2, y2)) << info.out;
    EXPECT_NEAR((x1 + x2) / 2, 445000, 0.001);
    EXPECT_NEAR((y1 + y2) / 2, 115000, 0.001);
    EXPECT_NE(info.out.find("British National Grid"), std::string::npos) << info.out;
  }
}
