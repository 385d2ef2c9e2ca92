// The map part of a project: a form-5 project's map sections with every layer
// kind save and reload to identical groups, through the stack as a project
// reads them and through a map core without a window; the older forms 3 and 4
// read from their fixtures.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_bitmapRaw.h"
#include "layers/r_clickAction.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layerMask.h"
#include "layers/r_layerSettings.h"
#include "layers/r_layers_stack.h"
#include "layers/r_mapCore.h"
#include "platform/gdi/canvas.h"
#include "raster/r_imageMan.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;

namespace {

std::string mcSquare(const std::string& path, double x1, double y1, double x2, double y2) {
  TgobArray g;
  g.add(o_polyGon, Txyvalues{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
  g.updateBounds();
  TwriteDra w;
  w.logging = false;
  EXPECT_TRUE(w.write(g, path)) << w.err();
  return path;
}

void mcImage(const std::string& path, double x, double y) {
  Tbitmap img(8, 8);
  img.Dib().fill(0x00FF00);
  ASSERT_TRUE(imageManGet().saveAs(img, x, y, 1, path));
}

// The layer groups "Map-layer 1" ... as one text, a line per key.
std::string mcGroups(TZQini& ini, int32_t count) {
  std::string s;
  for (int32_t i = 1; i <= count; ++i) {
    const std::string g = "Map-layer " + std::to_string(i);
    TStrings lines;
    ini.ReadSectionWithValues(g, lines);
    s += "[" + g + "]\n";
    for (const std::string& l : lines) s += l + "\n";
  }
  return s;
}

// Writes the map sections of a stack as a project does.
void mcSaveMap(Tlayers& stack, TZQini& ini) {
  ini.writeFloatUK("Map", "centre x", 250);
  ini.writeFloatUK("Map", "centre y", 150);
  ini.writeFloatUK("Map", "scale", 50000);
  ini.writeInteger("Map", "layers", stack.count());
  for (int32_t i = 0; i < stack.count(); ++i)
    stack.getLayer(i)->savetoIni("Map-layer " + std::to_string(i + 1), ini);
}

struct McStartScale {
  explicit McStartScale(double s) { startscale = s; }
  ~McStartScale() { startscale = 0; }
};

} // namespace

TEST(MapCore, Form5MapSectionsSaveAndReloadToIdenticalGroups) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("mc-form5");
  mcSquare(dir + "a.dra", 0, 0, 100, 100);
  mcSquare(dir + "c.dra", 200, 0, 300, 100);
  mcSquare(dir + "mask.dra", 10, 10, 50, 50);
  mcSquare(dir + "proj.livelayer", 5, 5, 6, 6);
  ASSERT_TRUE(kvtest::writeFile(
      dir + "in.geojson",
      "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
      "{\"name\":\"a\"},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[50,0],"
      "[50,50],[0,50],[0,0]]]}}]}"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             dir + "b.shp", dir + "in.geojson"})
                .exitCode,
            0);
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "GPKG", "-a_srs", "EPSG:27700", "-nln", "roads",
                             dir + "base.gpkg", dir + "in.geojson"})
                .exitCode,
            0);
  mcImage(dir + "i.bmp", 0, 0);
  std::filesystem::create_directories(dir + "tiles");
  mcImage(dir + "tiles/t1.bmp", 0, 0);
  mcImage(dir + "tiles/t2.bmp", 8, 0);

  int32_t written = 0;
  {
    Tlayers stack;
    // A library base map with its mask.
    stack.getLayer(stack.add(17))->mask->m.opacity = 70;
    // An image, white transparent and tinted.
    Tlayer& img = *stack.getLayer(stack.add(dir + "i.bmp"));
    img.mask->m.whiteIsTransparent = true;
    img.mask->m.monoColour = 0x0000FF;
    // A folder of image tiles.
    ASSERT_GE(stack.add(dir + "tiles", file_bmp, false), 0);
    // A drawing with a missing file, one style, multiple labels and a web click.
    Tlayer& dra = *stack.getLayer(stack.add(dir + "a.dra"));
    dra.missingFiles = std::make_unique<TStrings>(TStrings{"gone.dra"});
    dra.styleChoice->option = style_one;
    dra.styleChoice->onePoly = 7;
    dra.styleChoice->labelOptions = {{"default caption", lb_default}, {"id", lb_id}};
    dra.styleChoice->labelDropOut = 20000;
    dra.clickChoice->option = click_web;
    dra.clickChoice->commandLine = "https://example.org/[id]";
    dra.clickChoice->allowMultiple = false;
    // A shapefile masked by polygons, hitable, not snapped to.
    Tlayer& shp = *stack.getLayer(stack.add(dir + "b.shp"));
    shp.mask->setName(dir + "mask.dra");
    shp.mask->m.outerOpacity = 0;
    shp.mask->m.outergrey = true;
    shp.hitable = true;
    shp.snapAble = false;
    // A GeoPackage table, hidden but showing its labels.
    Tlayer& gpkg = *stack.getLayer(stack.addEx(dir + "base.gpkg", "roads"));
    gpkg.fhidden = true;
    gpkg.fShowLabelsWhenHidden = true;
    gpkg.styleChoice->labelOptions = {{"default caption", lb_default}};
    // A layer shown only from 1:100 to 1:25,000: deferred at 1:50,000.
    Tlayer& near = *stack.getLayer(stack.add(dir + "c.dra"));
    near.dropIn = 100;
    near.dropOut = 25000;
    ASSERT_EQ(stack.count(), 7);

    TZQini ini(dir + "proj.geo");
    mcSaveMap(stack, ini);
    ini.writestring("live", "show grid", "yes");
    ASSERT_TRUE(ini.save());
    written = stack.count();
  }
  TZQini saved(dir + "proj.geo", true);
  const std::string expected = mcGroups(saved, written);
  EXPECT_NE(expected.find("file 1=base.gpkg|roads"), std::string::npos) << expected;
  EXPECT_NE(expected.find("file 2=gone.dra"), std::string::npos) << expected;
  EXPECT_NE(expected.find("library=library 17"), std::string::npos) << expected;
  EXPECT_NE(expected.find("mask file=<root>mask.dra"), std::string::npos) << expected;
  EXPECT_NE(expected.find("click option=web"), std::string::npos) << expected;
  EXPECT_NE(expected.find("style option=one style:7:"), std::string::npos) << expected;

  McStartScale start(50000);
  {
    // As the project reads its map: the near layer waits for its files.
    Tlayers stack;
    int32_t opened = 0;
    stack.onOpenProject2 = [&](TzqObject*) { ++opened; };
    for (int32_t i = 1; i <= written; ++i) stack.add("Map-layer " + std::to_string(i), saved, 5);
    ASSERT_EQ(stack.delayed.size(), 1u);
    EXPECT_EQ(stack.delayed[0].first, "Map-layer 7");
    EXPECT_EQ(stack.getLayer(6)->count(), 0);
    EXPECT_EQ(stack.getLayer(3)->count(), 1);
    ASSERT_TRUE(stack.getLayer(3)->missingFiles);
    EXPECT_EQ(stack.getLayer(4)->mask->polys() ? stack.getLayer(4)->mask->polys()->count() : 0, 1);
    TZQini again(dir + "again.geo");
    mcSaveMap(stack, again);
    EXPECT_EQ(mcGroups(again, written), expected);
    // Loaded layers and, once loaded, deferred layers open projects through
    // the main window's handler.
    EXPECT_TRUE(stack.loadDelayed(saved));
    EXPECT_EQ(stack.getLayer(6)->count(), 1);
    for (int32_t i : {3, 6}) {
      ASSERT_TRUE(stack.getLayer(i)->clickChoice->onOpenProject);
      stack.getLayer(i)->clickChoice->onOpenProject(nullptr);
    }
    EXPECT_EQ(opened, 2);
  }

  // A map core loads the same map without a window, its deferred layer too.
  TmapCore core;
  ASSERT_TRUE(core.setname(dir + "proj.geo"));
  EXPECT_EQ(core.projectVersion, 5);
  EXPECT_DOUBLE_EQ(core.centrex, 250);
  EXPECT_DOUBLE_EQ(core.centrey, 150);
  EXPECT_DOUBLE_EQ(core.scale, 50000);
  ASSERT_EQ(core.layers->count(), written);
  EXPECT_TRUE(core.layers->delayed.empty());
  EXPECT_EQ(core.layers->getLayer(6)->count(), 1);
  EXPECT_EQ(core.layers->getLayer(5)->ftype, file_gpkg);
  EXPECT_EQ(core.layers->getLayer(2)->count(), 2);
  EXPECT_TRUE(core.layers->projectStyles);
  EXPECT_TRUE(core.live->fIsLive);
  ASSERT_TRUE(core.live->fg);
  EXPECT_EQ(core.live->fg->count(), 1);
  EXPECT_TRUE(core.live->showGrid);
  TZQini fromCore(dir + "core.geo");
  mcSaveMap(*core.layers, fromCore);
  EXPECT_EQ(mcGroups(fromCore, written), expected);

  // Another name replaces the whole content; an empty name only clears.
  ASSERT_TRUE(core.setname(""));
  EXPECT_EQ(core.layers->count(), 0);
  EXPECT_EQ(core.live->count(), 0);
}

// The older forms are told apart by their sections and read with their own
// map and layer group names, style sources and key forms.
TEST(MapCore, Forms3And4ReadFromTheirFixtures) {
  const std::string dir = kvtest::freshDir("mc-forms");
  const std::string data = kvtest::sourceDir() + "tests/layers/data/";
  for (const char* f : {"form3.geo", "form4.geo"}) std::filesystem::copy_file(data + f, dir + f);
  mcSquare(dir + "base.dra", 0, 0, 10, 10);
  mcSquare(dir + "sites.dra", 0, 0, 5, 5);
  McStartScale start(50000);

  TmapCore core;
  ASSERT_TRUE(core.setname(dir + "form4.geo"));
  EXPECT_EQ(core.projectVersion, 4); // "version 4 project" wins over "Project" "type"
  EXPECT_DOUBLE_EQ(core.centrex, 450000);
  EXPECT_DOUBLE_EQ(core.centrey, 120000);
  EXPECT_DOUBLE_EQ(core.scale, 10000);
  ASSERT_EQ(core.layers->count(), 2);
  Tlayer& base = *core.layers->getLayer(0);
  EXPECT_EQ(base.name, "Base");
  EXPECT_EQ(base.count(), 1);
  EXPECT_EQ(base.projectVersion, 4);
  EXPECT_EQ(base.mask->m.opacity, 60);
  EXPECT_TRUE(base.mask->m.grey);
  Tlayer& sites = *core.layers->getLayer(1);
  EXPECT_EQ(sites.count(), 1); // deferred by the start scale, loaded by the core
  EXPECT_TRUE(sites.hitable);
  ASSERT_TRUE(core.legacystyles);
  TmicroLibrary& lib = core.legacystyles->library();
  const int32_t lane = lib.find("lane");
  ASSERT_GE(lane, 0);
  EXPECT_EQ(lib.getItem(lane)->UserStyleNum, 3);
  EXPECT_FALSE(core.layers->projectStyles);

  ASSERT_TRUE(core.setname(dir + "form3.geo"));
  EXPECT_EQ(core.projectVersion, 3);
  EXPECT_FALSE(core.legacystyles); // no ".stl" beside it
  EXPECT_DOUBLE_EQ(core.scale, 50000);
  ASSERT_EQ(core.layers->count(), 1);
  Tlayer& old = *core.layers->getLayer(0);
  EXPECT_EQ(old.name, "Old");
  EXPECT_EQ(old.count(), 1);
  EXPECT_TRUE(old.hitable);           // "hit-able", not "hitable"
  EXPECT_EQ(old.mask->m.opacity, 40); // intensity 50 blended 80%
  EXPECT_TRUE(old.mask->m.grey);

  // With the ".stl" file named like the project, its styles are read.
  const zq3test::Bytes rec = zq3test::stlRecord("Heath");
  ASSERT_TRUE(kvtest::writeFile(dir + "form3.stl", std::string(rec.begin(), rec.end())));
  ASSERT_TRUE(core.setname(dir + "form3.geo"));
  ASSERT_TRUE(core.legacystyles);
  EXPECT_GE(core.legacystyles->library().find("Heath"), 0);

  EXPECT_FALSE(core.setname(dir + "none.geo"));
  EXPECT_EQ(core.layers->count(), 0);
}
