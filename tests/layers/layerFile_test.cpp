// Layer files: each kind opens through its reader and reports the bounds that
// GDAL's ogrinfo and gdalinfo give for the same file (made by our writers and
// by ogr2ogr / gdal_translate), reloads after the file changes on disk, and
// writes edited objects back (drawing files and shapefiles), reporting a
// write that fails. validfile's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers.h"
#include "raster/r_imageMan.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct LfOs {
  LfOs() { createOs(); }
};

// Three squares of 100 m in the British National Grid.
void lfBoxes(TgobArray& g, int32_t n = 3) {
  for (int32_t i = 0; i < n; ++i) {
    const double x = 400000 + 250 * i, y = 300000 + 120 * i;
    const int32_t k =
        g.add(o_polyGon, Txyvalues{{x, y}, {x + 100, y}, {x + 100, y + 100}, {x, y + 100}, {x, y}});
    g.getItem(k)->fcaption = "box " + std::to_string(i);
  }
  g.updateBounds();
}

const char* lfGeoJson =
    R"({"type":"FeatureCollection","features":[)"
    R"({"type":"Feature","properties":{"name":"a"},"geometry":{"type":"Polygon","coordinates":)"
    R"([[[410000,320000],[410300,320000],[410300,320200],[410000,320000]]]}},)"
    R"({"type":"Feature","properties":{"name":"b"},"geometry":{"type":"Polygon","coordinates":)"
    R"([[[412000,321000],[412500,321000],[412500,321700],[412000,321000]]]}}]})";

struct LfBox {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// "Extent: (x1, y1) - (x2, y2)" of ogrinfo -so.
LfBox lfOgrExtent(const std::string& file, const std::string& layer) {
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-so", "-ro", file, layer});
  std::smatch m;
  LfBox b;
  static const std::regex re(
      R"(Extent: \(([-0-9.e+]+), ([-0-9.e+]+)\) - \(([-0-9.e+]+), ([-0-9.e+]+)\))");
  if (std::regex_search(r.out, m, re)) {
    b = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
  } else {
    ADD_FAILURE() << "no extent from ogrinfo: " << r.out << r.err;
  }
  return b;
}

// Corners "Lower Left" and "Upper Right" of gdalinfo.
LfBox lfGdalExtent(const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool({"gdalinfo", file});
  LfBox b;
  std::smatch m;
  static const std::regex ll(R"(Lower Left\s+\(\s*([-0-9.]+),\s*([-0-9.]+)\))");
  static const std::regex ur(R"(Upper Right\s+\(\s*([-0-9.]+),\s*([-0-9.]+)\))");
  if (std::regex_search(r.out, m, ll)) {
    b.x1 = std::stod(m[1]);
    b.y1 = std::stod(m[2]);
  }
  if (std::regex_search(r.out, m, ur)) {
    b.x2 = std::stod(m[1]);
    b.y2 = std::stod(m[2]);
  } else {
    ADD_FAILURE() << "no corners from gdalinfo: " << r.out << r.err;
  }
  return b;
}

void lfExpectBounds(const TlayerFile& f, const LfBox& b, double tol) {
  EXPECT_NEAR(f.x1, b.x1, tol);
  EXPECT_NEAR(f.y1, b.y1, tol);
  EXPECT_NEAR(f.x2, b.x2, tol);
  EXPECT_NEAR(f.y2, b.y2, tol);
}

// Moves a file's last-write time on so that a reload sees the change even
// within the file system's time resolution.
void lfTouchLater(const std::string& file) {
  namespace fs = std::filesystem;
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
}

TEST(LayerFile, DrawingFileBoundsReloadAndWriteBack) {
  LfOs o;
  const std::string dir = kvtest::freshDir("lf-dra");
  TgobArray g;
  lfBoxes(g);
  ASSERT_TRUE(SaveDraFile(g, dir + "a.dra"));
  TlayerFile f(dir + "a.dra");
  ASSERT_TRUE(f.valid());
  EXPECT_EQ(f.ftype, file_dra);
  EXPECT_EQ(f.count(), 3);
  lfExpectBounds(f, {400000, 300000, 400600, 300340}, 0.02); // whole centimetres
  // viewG on a drawing file answers all objects whatever the box.
  EXPECT_EQ(f.viewG(0, 0, 1, 1)->getcount(), 3);

  // Another program writes four boxes: the layer sees a later time and reloads.
  TgobArray g4;
  lfBoxes(g4, 4);
  ASSERT_TRUE(SaveDraFile(g4, dir + "a.dra"));
  lfTouchLater(dir + "a.dra");
  EXPECT_GT(os.FileLastModified(dir + "a.dra"), f.datewhenloaded);
  f.UpdateFromFile();
  EXPECT_EQ(f.count(), 4);
  EXPECT_DOUBLE_EQ(f.datewhenloaded, os.FileLastModified(dir + "a.dra"));
  lfExpectBounds(f, {400000, 300000, 400850, 300460}, 0.02);

  // An edit written back reads again from the file.
  f.getg()->getItem(0)->fcaption = "edited";
  f.changed = true;
  ASSERT_TRUE(f.updatefile()) << f.err();
  EXPECT_FALSE(f.changed);
  TgobArray back;
  ASSERT_TRUE(ReadDra(back, dir + "a.dra"));
  EXPECT_EQ(back.getItem(0)->fcaption, "edited");
}

TEST(LayerFile, FailedWriteBackIsReported) {
  LfOs o;
  const std::string dir = kvtest::freshDir("lf-fail");
  TgobArray g;
  lfBoxes(g);
  ASSERT_TRUE(SaveDraFile(g, dir + "a.dra"));
  auto f = std::make_unique<TlayerFile>(dir + "a.dra");
  f->changed = true;
  // The folder is gone: the writer cannot make its file.
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(f->updatefile());
  EXPECT_FALSE(f->err().empty());
  EXPECT_TRUE(f->changed);
  f->changed = false;
}

TEST(LayerFile, ShapefilesOfOursAndOgr2ogr) {
  LfOs o;
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("lf-shp");
  TgobArray g;
  lfBoxes(g);
  TwriteSHP w;
  ASSERT_TRUE(w.Write(g, dir + "ours.shp")) << w.err();
  ASSERT_TRUE(kvtest::writeFile(dir + "in.geojson", lfGeoJson));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             dir + "gdal.shp", dir + "in.geojson"})
                .exitCode,
            0);
  for (const char* name : {"ours", "gdal"}) {
    SCOPED_TRACE(name);
    const std::string file = dir + name + ".shp";
    TlayerFile f(file);
    ASSERT_TRUE(f.valid());
    EXPECT_EQ(f.ftype, file_shp);
    EXPECT_GT(f.count(), 0);
    lfExpectBounds(f, lfOgrExtent(file, name), 0.01);
  }

  // Write-back: an edited attribute reaches the file; schema and ".prj" stay.
  const std::string file = dir + "gdal.shp";
  const std::string prj = kvtest::readFile(dir + "gdal.prj");
  {
    TlayerFile f(file);
    TgobArray* sg = f.getg();
    const int32_t col = sg->getColumns().indexOf("name");
    ASSERT_GE(col, 0);
    sg->getItem(1)->setcol(col, "renamed");
    f.changed = true;
    ASSERT_TRUE(f.updatefile()) << f.err();
    EXPECT_FALSE(f.changed);
  }
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-ro", "-al", file});
  EXPECT_NE(r.out.find("name (String) = renamed"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("STYLE_NUM"), std::string::npos);
  EXPECT_EQ(kvtest::readFile(dir + "gdal.prj"), prj);

  // A changed file reloads with its new extent.
  TlayerFile f(dir + "ours.shp");
  TgobArray g4;
  lfBoxes(g4, 4);
  TwriteSHP w4;
  ASSERT_TRUE(w4.Write(g4, dir + "ours.shp"));
  lfTouchLater(dir + "ours.shp");
  EXPECT_GT(os.FileLastModified(dir + "ours.shp"), f.datewhenloaded);
  f.UpdateFromFile();
  EXPECT_EQ(f.count(), 4);
  lfExpectBounds(f, lfOgrExtent(dir + "ours.shp", "ours"), 0.01);
}

TEST(LayerFile, GeoPackageTablesOfOursAndOgr2ogr) {
  LfOs o;
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("lf-gpkg");
  TgobArray g;
  lfBoxes(g);
  TwriteGpkg w;
  ASSERT_TRUE(w.write(&g, "boxes", dir + "ours.gpkg")) << w.err();
  ASSERT_TRUE(kvtest::writeFile(dir + "in.geojson", lfGeoJson));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "GPKG", "-a_srs", "EPSG:27700", "-nln", "tris",
                             dir + "gdal.gpkg", dir + "in.geojson"})
                .exitCode,
            0);
  TreadGpKg rd;
  ASSERT_TRUE(rd.setname(dir + "ours.gpkg"));
  ASSERT_GT(rd.TableCount(), 0u);
  const std::string ourTable = rd.getTable(0)->name;
  const struct {
    std::string file, table;
  } cases[] = {{dir + "ours.gpkg", ourTable}, {dir + "gdal.gpkg", "tris"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TlayerFile f(c.file, c.table);
    ASSERT_TRUE(f.valid());
    EXPECT_EQ(f.ftype, file_gpkg);
    lfExpectBounds(f, lfOgrExtent(c.file, c.table), 0.01);
    // The objects in the box only, in the same array each time.
    TgobArray* all = f.viewG(f.x1, f.y1, f.x2, f.y2);
    const int32_t n = all->getcount();
    EXPECT_GE(n, 2);
    TgobArray* one = f.viewG(f.x1 - 10, f.y1 - 10, f.x1 + 20, f.y1 + 20);
    EXPECT_EQ(one, all);
    EXPECT_EQ(one->getcount(), 1);
    // GeoPackage tables are never written back: with edits pending that is
    // reported as a failure, and changed stays.
    EXPECT_TRUE(f.updatefile());
    f.changed = true;
    EXPECT_FALSE(f.updatefile());
    EXPECT_EQ(f.err(), "the changes are not written: a GeoPackage table is not updated in place");
    EXPECT_TRUE(f.changed);
    f.changed = false;
  }

  // A table that grows on disk reloads with the new extent.
  TlayerFile f(dir + "gdal.gpkg", "tris");
  const std::string more = dir + "more.geojson";
  ASSERT_TRUE(kvtest::writeFile(
      more,
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"c"},)"
      R"("geometry":{"type":"Point","coordinates":[415000,325000]}}]})"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-append", "-nlt", "PROMOTE_TO_MULTI", "-nln", "tris",
                             dir + "gdal.gpkg", more})
                .exitCode,
            0);
  lfTouchLater(dir + "gdal.gpkg");
  EXPECT_GT(os.FileLastModified(dir + "gdal.gpkg"), f.datewhenloaded);
  f.UpdateFromFile();
  lfExpectBounds(f, lfOgrExtent(dir + "gdal.gpkg", "tris"), 0.01);
}

TEST(LayerFile, GeoTiffBoundsAndValidDepths) {
  LfOs o;
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("lf-tif");
  // A 40 x 20 grey GeoTIFF of 5 m pixels from an ASCII grid.
  std::string grid = "ncols 40\nnrows 20\nxllcorner 420000\nyllcorner 310000\ncellsize 5\n";
  for (int32_t r = 0; r < 20; ++r) {
    for (int32_t c = 0; c < 40; ++c) grid += std::to_string((r * 7 + c * 3) % 250) + " ";
    grid += "\n";
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "in.asc", grid));
  auto translate = [&](const std::vector<std::string>& extra, const std::string& out) {
    std::vector<std::string> args{"gdal_translate", "-q", "-a_srs", "EPSG:27700"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(dir + "in.asc");
    args.push_back(out);
    return kvtest::runTool(args).exitCode;
  };
  ASSERT_EQ(translate({"-ot", "Byte"}, dir + "grey.tif"), 0);
  ASSERT_EQ(translate({"-ot", "UInt16"}, dir + "deep.tif"), 0);
  ASSERT_EQ(
      translate({"-ot", "Byte", "-b", "1", "-b", "1", "-b", "1", "-b", "1"}, dir + "rgba.tif"), 0);

  ASSERT_EQ(translate({"-ot", "Byte", "-of", "JPEG", "-co", "WORLDFILE=YES"}, dir + "grey.jpg"), 0);
  // GDAL names the world file ".wld"; the program looks for ".jgw", which
  // GDAL reads as well.
  std::filesystem::rename(dir + "grey.wld", dir + "grey.jgw");

  TimageMan im;
  for (const char* name : {"grey.tif", "grey.jpg"}) {
    SCOPED_TRACE(name);
    TlayerFile f(dir + name);
    f.imageMan = &im;
    ASSERT_TRUE(f.valid());
    f.updateBounds();
    ASSERT_NE(f.getimage(), nullptr);
    lfExpectBounds(f, lfGdalExtent(dir + name), 0.01);
  }

  // The GeoTIFF is rewritten 1 km further east: the reload takes the new place.
  TlayerFile f(dir + "grey.tif");
  f.imageMan = &im;
  f.updateBounds();
  std::string moved = grid;
  moved.replace(moved.find("420000"), 6, "421000");
  ASSERT_TRUE(kvtest::writeFile(dir + "in.asc", moved));
  std::filesystem::remove(dir + "grey.tif");
  ASSERT_EQ(translate({"-ot", "Byte"}, dir + "grey.tif"), 0);
  lfTouchLater(dir + "grey.tif");
  EXPECT_GT(os.FileLastModified(dir + "grey.tif"), f.datewhenloaded);
  f.UpdateFromFile();
  lfExpectBounds(f, lfGdalExtent(dir + "grey.tif"), 0.01);
  EXPECT_NEAR(f.x1, 421000, 0.01);

  lasterror.clear();
  EXPECT_TRUE(validfile(dir + "grey.tif"));
  EXPECT_TRUE(validfile(dir + "rgba.tif"));
  EXPECT_TRUE(lasterror.empty());
  EXPECT_FALSE(validfile(dir + "deep.tif"));
  EXPECT_EQ(lasterror, "only bit depths of 1,8, and 24 are supported");
}

TEST(LayerFile, DxfGpxAndLiveFiles) {
  LfOs o;
  const std::string dir = kvtest::freshDir("lf-seams");
  // A DXF file converts into a drawing in the cache folder, named from its
  // full path, never into the user's folder; the drawing is reused until the
  // DXF file's size or modification time changes.
  ASSERT_TRUE(kvtest::writeFile(dir + "a.dxf", "0\nEOF\n"));
  int32_t conversions = 0;
  int32_t boxes = 2;
  std::string converted;
  convertDxf = [&](const std::string&, const std::string& dra, TStrings&) {
    ++conversions;
    converted = dra;
    TgobArray g;
    lfBoxes(g, boxes);
    return SaveDraFile(g, dra);
  };
  {
    TlayerFile f(dir + "a.dxf");
    EXPECT_EQ(f.ftype, file_dra);
    EXPECT_EQ(f.fname, dir + "a.dxf");
    EXPECT_EQ(f.count(), 2);
    EXPECT_EQ(f.fdrawName, converted);
    EXPECT_EQ(converted.rfind(kvtest::testRoot(), 0), 0u) << converted;
    EXPECT_NE(converted.find("/korvane5/dxf/a-"), std::string::npos) << converted;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "a.dra"));
  TlayerFile again(dir + "a.dxf");
  EXPECT_EQ(conversions, 1);
  EXPECT_EQ(again.count(), 2);
  // A DXF layer is read-only: nothing is written back, the DXF file is
  // untouched, and pending edits are reported as not written.
  again.changed = true;
  EXPECT_FALSE(again.updatefile());
  EXPECT_EQ(again.err(), "the changes are not written: a DXF layer is read-only");
  EXPECT_EQ(kvtest::readFile(dir + "a.dxf"), "0\nEOF\n");
  again.changed = false;
  // A changed DXF file reloads through a new conversion, not as a drawing.
  boxes = 3;
  lfTouchLater(dir + "a.dxf");
  again.UpdateFromFile();
  EXPECT_EQ(conversions, 2);
  EXPECT_EQ(again.count(), 3);
  // A DXF file of the same name in another folder has a drawing of its own.
  const std::string other = kvtest::freshDir("lf-seams-b");
  ASSERT_TRUE(kvtest::writeFile(other + "a.dxf", "0\nEOF\n"));
  TlayerFile second(other + "a.dxf");
  EXPECT_NE(second.fdrawName, again.fdrawName);
  EXPECT_EQ(conversions, 3);
  // A drawing an older version left beside the DXF file opens as before
  // while it is not older than the DXF file.
  TgobArray old;
  lfBoxes(old, 5);
  ASSERT_TRUE(SaveDraFile(old, other + "a.dra"));
  lfTouchLater(other + "a.dra");
  TlayerFile legacy(other + "a.dxf");
  EXPECT_EQ(legacy.fdrawName, other + "a.dra");
  EXPECT_EQ(legacy.count(), 5);
  convertDxf = nullptr;
  EXPECT_EQ(conversions, 3);

  // GPX points come through the reader and the project's projection.
  ASSERT_TRUE(kvtest::writeFile(dir + "t.gpx", "<gpx/>"));
  readGpx = [](TgobArray& g, const std::string&) {
    g.addPoint(-1.5, 52.5);
    return true;
  };
  convertFromLatLong = [](TgobArray& g) {
    for (int32_t i = 0; i < g.getcount(); ++i) {
      Tgob* ob = g.getItem(i);
      ob->xy[0][0] = {450000, 290000};
      ob->updateBounds();
    }
  };
  TlayerFile gpx(dir + "t.gpx");
  readGpx = nullptr;
  convertFromLatLong = nullptr;
  EXPECT_EQ(gpx.ftype, file_gpx);
  EXPECT_EQ(gpx.count(), 1);
  lfExpectBounds(gpx, {450000, 290000, 450000, 290000}, 0.02);
  // GPX files are never written back: pending edits are a failure.
  EXPECT_TRUE(gpx.updatefile());
  gpx.changed = true;
  EXPECT_FALSE(gpx.updatefile());
  EXPECT_TRUE(gpx.changed);
  gpx.changed = false;

  // The live file fills the live layer's drawing, which stays the caller's.
  TgobArray live, two;
  lfBoxes(two, 2);
  ASSERT_TRUE(SaveDraFile(two, dir + "live.dra"));
  live.addPoint(1, 1);
  {
    auto lf = TlayerFile::createAsLive(dir + "live.dra", &live);
    EXPECT_TRUE(lf->isLive);
    EXPECT_EQ(lf->getg(), &live);
    EXPECT_EQ(live.getcount(), 2);
    EXPECT_EQ(live.id, "liveG");
  }
  EXPECT_EQ(live.getcount(), 2);
}

TEST(LayerFile, MissingFilesAndWmsFiles) {
  LfOs o;
  const std::string dir = kvtest::freshDir("lf-misc");
  TlayerFile missing(dir + "none.dra");
  EXPECT_FALSE(missing.valid());
  EXPECT_EQ(missing.ftype, 0);
  EXPECT_EQ(missing.count(), 0);
  EXPECT_TRUE(missing.updatefile());

  ASSERT_TRUE(kvtest::writeFile(dir + "bad.wms", "[wms]\nurl=https://example.invalid/wms\n"));
  ASSERT_TRUE(
      kvtest::writeFile(dir + "good.wms", "[wms]\nurl=https://example.invalid/wms\nlayer=Roads\n"));
  lasterror.clear();
  EXPECT_TRUE(validfile(dir + "good.wms"));
  EXPECT_FALSE(validfile(dir + "bad.wms"));
  EXPECT_EQ(lasterror, "this is not a Korvane WMS file");

  // A server that declares no box for the project's system: the default box.
  struct FakeWms : TlayerWms {
    bool chooseLayer(const std::string& title) override { return title == "Roads"; }
    bool bounds(const std::string&, double&, double&, double&, double&) override { return false; }
  };
  openWms = [](const std::string&) { return std::make_unique<FakeWms>(); };
  TlayerFile wmsFile(dir + "good.wms");
  openWms = nullptr;
  EXPECT_EQ(wmsFile.ftype, file_wms);
  lfExpectBounds(wmsFile, {0, 0, 1000000, 1500000}, 0);
}

} // namespace
