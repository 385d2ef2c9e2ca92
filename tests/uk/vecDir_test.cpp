// Vector tile folders of drawing files, shapefiles, GeoPackages and GML
// files: tiles in view against the extents GDAL reports, filtered reads
// against GDAL's counts, categories, the index file, GML conversion once
// and again after a change or an interrupted conversion; and the UK data
// libraries' tile folders.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "formats/r_GeoPackage.h"
#include "foundation/r_os_files.h"
#include "tests/common/kvtest.h"
#include "tests/uk/gml_fixture.h"
#include "uk/r_gml.h"
#include "uk/r_ukData.h"
#include "uk/r_vecDir.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

struct VdBox {
  double x1, y1, x2, y2;
};

// A drawing tile: a square polygon (code 100 + n) over the box and a point
// (code 200 + n) at its centre.
void vdTile(const std::string& file, VdBox b, int n) {
  TgobArray g;
  Tgob* p = g.getItem(
      g.add(o_polyGon,
            TpolyXyValues{{{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}, {b.x1, b.y1}}}));
  p->dataid = uint32_t(100 + n);
  Tgob* q = g.getItem(g.addPoint((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2));
  q->dataid = uint32_t(200 + n);
  g.updateBounds();
  ASSERT_TRUE(SaveDraFile(g, file));
}

// "Extent: (x1, y1) - (x2, y2)" of every layer of `ogrinfo -so`, joined.
VdBox vdOgrExtent(const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-ro", "-so", "-al", file});
  VdBox u{1e300, 1e300, -1e300, -1e300};
  size_t p = 0;
  while ((p = r.out.find("Extent: (", p)) != std::string::npos) {
    double a, b, c, d;
    if (std::sscanf(r.out.c_str() + p, "Extent: (%lf, %lf) - (%lf, %lf)", &a, &b, &c, &d) == 4) {
      u.x1 = std::min(u.x1, a);
      u.y1 = std::min(u.y1, b);
      u.x2 = std::max(u.x2, c);
      u.y2 = std::max(u.y2, d);
    }
    ++p;
  }
  return u;
}

// Features GDAL counts in a layer under a where clause and a box.
int vdOgrCount(const std::string& file, const std::string& layer, const std::string& where,
               VdBox b) {
  std::vector<std::string> args = {"ogrinfo",
                                   "-ro",
                                   "-so",
                                   "-spat",
                                   std::to_string(b.x1),
                                   std::to_string(b.y1),
                                   std::to_string(b.x2),
                                   std::to_string(b.y2)};
  if (!where.empty()) args.insert(args.end(), {"-where", where});
  args.insert(args.end(), {file, layer});
  const kvtest::ToolResult r = kvtest::runTool(args);
  const size_t p = r.out.find("Feature Count: ");
  return p == std::string::npos ? -1 : std::atoi(r.out.c_str() + p + 15);
}

bool vdMeet(VdBox a, VdBox b) {
  return !(a.x2 < b.x1 || a.x1 > b.x2 || a.y2 < b.y1 || a.y1 > b.y2);
}

int vdReadAll(TvecDir& d, int32_t cat) {
  if (!d.startRead(cat)) return 0;
  int n = 0;
  Tgob* ob = nullptr;
  while (d.getnext(ob)) ++n;
  return n;
}

int vdReadFiltered(TvecDir& d, int32_t type, const TcList& ids) {
  if (!d.startRead(-1)) return 0;
  int n = 0;
  Tgob* ob = nullptr;
  while (d.getnext(ob, type, {}, ids)) {
    EXPECT_EQ(ob->obType() == o_road || ob->obType() == o_rail ? o_line : ob->obType(), type);
    ++n;
  }
  return n;
}

// The documents folder and the settings in a fresh folder.
struct VdHome {
  std::string dir, keepDocs;
  VdHome() {
    dir = kvtest::freshDir("vdhome");
    keepDocs = osFiles().documents;
    osFiles().documents = dir + "Documents/";
    fsettings.reset();
    initSettings(dir + "settings.ini");
  }
  ~VdHome() {
    osFiles().documents = keepDocs;
    fsettings.reset();
  }
};

// A GeoPackage tile with the product's Area and, when asked, Text layers,
// made by GDAL from WKT.
void vdGpkg(const std::string& dir, const std::string& file, double x0, bool texts) {
  std::string area = "WKT,featureCode,featureDescription\n";
  for (int i = 0; i < 4; ++i) {
    const double x = x0 + i * 20;
    area += "\"POLYGON ((" + std::to_string(x) + " 0," + std::to_string(x + 10) + " 0," +
            std::to_string(x + 10) + " 10," + std::to_string(x) + " 10," + std::to_string(x) +
            " 0))\"," + std::to_string(15014 + (i % 2) * 2) + ",b\n";
  }
  kvtest::writeFile(dir + "Area.csv", area);
  const std::vector<std::string> common = {
      "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",    "KEEP_GEOM_COLUMNS=NO",
      "-oo", "AUTODETECT_TYPE=YES",     "-a_srs", "EPSG:27700"};
  std::vector<std::string> a = {"ogr2ogr", "-f",   "GPKG", file,     dir + "Area.csv",
                                "-nln",    "Area", "-nlt", "POLYGON"};
  a.insert(a.end(), common.begin(), common.end());
  ASSERT_EQ(kvtest::runTool(a).exitCode, 0);
  if (!texts) return;
  kvtest::writeFile(dir + "Text.csv",
                    "WKT,featureCode,featureDescription,anchorPosition,font,height,orientation,"
                    "textString\n\"POINT (" +
                        std::to_string(x0 + 5) + " 5)\",15804,t,4,1,5,0,Name\n");
  std::vector<std::string> t = {"ogr2ogr", "-update", file,   dir + "Text.csv",
                                "-nln",    "Text",    "-nlt", "POINT"};
  t.insert(t.end(), common.begin(), common.end());
  ASSERT_EQ(kvtest::runTool(t).exitCode, 0);
}

} // namespace

TEST(VecDir, DrawingTilesListReadFilterAndKeepTheirIndex) {
  const std::string dir = kvtest::freshDir("vddra") + "tiles, one/";
  fs::create_directories(dir);
  TvecDir empty(dir, file_dra, false);
  EXPECT_TRUE(empty.listInView(-1e9, -1e9, 1e9, 1e9).empty());
  EXPECT_FALSE(empty.startRead(-1));
  struct Tile {
    const char* name;
    VdBox box;
    int32_t category;
  } tiles[] = {{"a_Ornament.dra", {0, 0, 100, 100}, 13},
               {"b_Settlement.dra", {100, 0, 200, 100}, 14},
               {"c_OrnamentSettlement.dra", {0, 200, 100, 300}, 14},
               {"d_ornament.dra", {300, 300, 400, 400}, 0}};
  int n = 0;
  for (const Tile& t : tiles) vdTile(dir + t.name, t.box, n++);
  TvecDir d(dir, file_dra, false);
  ASSERT_EQ(d.count(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.getTile(i)->category, tiles[i].category) << tiles[i].name;
    EXPECT_EQ(d.getTile(i)->x2, tiles[i].box.x2);
  }
  EXPECT_EQ(d.x2, 400);
  // Touching edges and corners meet.
  const VdBox boxes[] = {{100, 100, 150, 150}, {200, 50, 250, 60}, {-50, -50, 0, 0},
                         {101, 150, 299, 199}, {0, 0, 1000, 1000}, {100, 300, 300, 300}};
  for (const VdBox& b : boxes) {
    const auto& in = d.listInView(b.x1, b.y1, b.x2, b.y2);
    size_t want = 0;
    for (const Tile& t : tiles) want += vdMeet(t.box, b);
    EXPECT_EQ(in.size(), want) << b.x1 << " " << b.y1;
  }
  // Every tile's objects; one category; none of a category out of view.
  d.listInView(0, 0, 1000, 1000);
  EXPECT_EQ(vdReadAll(d, -1), 8);
  EXPECT_EQ(vdReadAll(d, 13), 2);
  EXPECT_EQ(vdReadAll(d, 14), 4);
  d.listInView(300, 300, 400, 400);
  EXPECT_FALSE(d.startRead(13));
  // The same object, refilled.
  d.listInView(0, 0, 1000, 1000);
  ASSERT_TRUE(d.startRead(-1));
  Tgob *a = nullptr, *b = nullptr;
  ASSERT_TRUE(d.getnext(a));
  ASSERT_TRUE(d.getnext(b));
  EXPECT_EQ(a, b);
  // Filtered by type and code; a tile whose box meets the view but none
  // of whose objects does passes the turn to the next.
  EXPECT_EQ(vdReadFiltered(d, o_point, {}), 4);
  EXPECT_EQ(vdReadFiltered(d, o_point, {202, 203}), 2);
  EXPECT_EQ(vdReadFiltered(d, o_polyGon, {101}), 1);
  d.listInView(99, 99, 100, 250);
  EXPECT_EQ(d.listInView(99, 99, 100, 250).size(), 3u);
  EXPECT_EQ(vdReadFiltered(d, o_polyGon, {}), 3);
  // The index file: bounds to 6 places, categories, and a path with a
  // comma and a quote.
  fs::rename(dir + "d_ornament.dra", dir + "d_\"q\".dra");
  d.Refresh(dir, false);
  ASSERT_EQ(d.count(), 4);
  ASSERT_TRUE(d.saveIndex(dir + "tiles.idx"));
  TvecDir back(dir + "tiles.idx");
  ASSERT_EQ(back.count(), 4);
  EXPECT_EQ(back.ftype, file_dra);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(back.getTile(i)->name, d.getTile(i)->name);
    EXPECT_NEAR(back.getTile(i)->x1, d.getTile(i)->x1, 5e-7);
    EXPECT_NEAR(back.getTile(i)->y2, d.getTile(i)->y2, 5e-7);
    EXPECT_EQ(back.getTile(i)->category, d.getTile(i)->category);
  }
  back.listInView(0, 0, 1000, 1000);
  EXPECT_EQ(vdReadAll(back, -1), 8);
  // An index line without quotes reads as it always did.
  kvtest::writeFile(
      dir + "plain.idx",
      "/tmp/a_Ornament.dra,1.5,2,3,4,13\nx.dra,bad\ny.dra,1,2,3,4,1300000000000000\n");
  TvecDir plain(dir + "plain.idx");
  ASSERT_EQ(plain.count(), 3);
  EXPECT_EQ(plain.getTile(2)->category, 0);
  EXPECT_EQ(plain.getTile(0)->x1, 1.5);
  EXPECT_EQ(plain.getTile(0)->category, 13);
  EXPECT_EQ(plain.getTile(1)->x1, 0);
  EXPECT_EQ(plain.getTile(1)->y2, 0);
}

TEST(VecDir, ShapefileTilesMeetTheBoxesGdalReports) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("vdshp");
  fs::create_directories(dir + "shp");
  for (int t = 0; t < 3; ++t) {
    std::string csv = "WKT,code\n";
    for (int i = 0; i < 5; ++i)
      csv += "\"POINT (" + std::to_string(t * 1000 + i * 100 + 50) + " " +
             std::to_string(t * 500 + i * 10) + ")\"," + std::to_string(i) + "\n";
    kvtest::writeFile(dir + "p.csv", csv);
    ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile",
                               dir + "shp/t" + std::to_string(t) + ".shp", dir + "p.csv", "-oo",
                               "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"})
                  .exitCode,
              0);
  }
  TvecDir d(dir + "shp", file_shp, false);
  ASSERT_EQ(d.count(), 3);
  const VdBox boxes[] = {{0, 0, 100, 100},
                         {450, 0, 1050, 500},
                         {2450, 1040, 3000, 2000},
                         {-10, -10, -1, -1},
                         {0, 0, 5000, 5000}};
  for (const VdBox& b : boxes) {
    SCOPED_TRACE(std::to_string(b.x1) + " " + std::to_string(b.y1));
    size_t want = 0;
    int objects = 0;
    for (int t = 0; t < 3; ++t) {
      const std::string f = dir + "shp/t" + std::to_string(t) + ".shp";
      if (vdMeet(vdOgrExtent(f), b)) {
        ++want;
        objects += vdOgrCount(f, "t" + std::to_string(t), "", b);
      }
    }
    const auto& in = d.listInView(b.x1, b.y1, b.x2, b.y2);
    EXPECT_EQ(in.size(), want);
    EXPECT_EQ(vdReadAll(d, -1), objects);
  }
  EXPECT_TRUE(fs::exists(dir + "shp/t0.index"));
}

TEST(VecDir, GeoPackageTilesReadTheirBoxByTypeAndCode) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("vdgpkg");
  fs::create_directories(dir + "g");
  vdGpkg(dir, dir + "g/a.gpkg", 0, false);
  vdGpkg(dir, dir + "g/b.gpkg", 1000, true);
  TvecDir d(dir + "g", file_gpkg, false);
  ASSERT_EQ(d.count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const VdBox e = vdOgrExtent(d.getTile(i)->name);
    EXPECT_NEAR(d.getTile(i)->x1, e.x1, 1e-6);
    EXPECT_NEAR(d.getTile(i)->x2, e.x2, 1e-6);
  }
  const VdBox boxes[] = {{0, 0, 2000, 100}, {25, 0, 45, 10}, {1000, 0, 1015, 10}};
  for (const VdBox& b : boxes) {
    SCOPED_TRACE(b.x1);
    d.listInView(b.x1, b.y1, b.x2, b.y2);
    int polys = 0, coded = 0;
    for (int32_t i = 0; i < 2; ++i) {
      const VdBox e = vdOgrExtent(d.getTile(i)->name);
      if (!vdMeet(e, b)) continue;
      polys += vdOgrCount(d.getTile(i)->name, "Area", "", b);
      coded += vdOgrCount(d.getTile(i)->name, "Area", "featureCode = 15016", b);
    }
    EXPECT_EQ(vdReadFiltered(d, o_polyGon, {}), polys);
    EXPECT_EQ(vdReadFiltered(d, o_polyGon, {15016}), coded);
  }
  // A pan inside the first tile reads the new box.
  d.listInView(0, 0, 10, 10);
  EXPECT_EQ(vdReadAll(d, -1), 1);
  d.listInView(20, 0, 70, 10);
  EXPECT_EQ(vdReadAll(d, -1), 3);
  // Texts: the first tile has none, so the read moves on to the second.
  d.listInView(0, 0, 2000, 100);
  ASSERT_TRUE(d.startRead(-1));
  Tgob* ob = nullptr;
  ASSERT_TRUE(d.getnext(ob, o_text, {}, {}));
  EXPECT_EQ(ob->getcaption(), "Name");
  EXPECT_FALSE(d.getnext(ob, o_text, {}, {}));
}

TEST(VecDir, GmlTilesConvertOnceAgainWhenNewerOrCutShort) {
  VdHome home;
  const std::string product = TvecDir::productDir(gml_master);
  fs::create_directories(product);
  const std::string gml = product + "SU1234.gml";
  kvtest::writeFile(gml, kvgml::masterMapGml);
  TvecDir d(product, file_gml, gml_master, false);
  ASSERT_EQ(d.count(), 1);
  const std::string dra = product + "SU1234.dra";
  ASSERT_TRUE(fs::exists(dra));
  EXPECT_EQ(d.getTile(0)->y2, 204);
  d.listInView(0, 0, 1000, 1000);
  EXPECT_EQ(vdReadAll(d, -1), 6);
  EXPECT_EQ(vdReadFiltered(d, o_text, {}), 1);
  // Not again while the drawing is newer.
  const auto stamp = fs::last_write_time(dra);
  d.Refresh(product, false);
  EXPECT_EQ(fs::last_write_time(dra), stamp);
  // Again after the GML file is touched.
  ASSERT_EQ(kvtest::runTool({"touch", "-d", "+10 seconds", gml}).exitCode, 0);
  d.Refresh(product, false);
  EXPECT_GT(fs::last_write_time(dra), stamp);
  // A conversion killed half-way (at its first feature's style) leaves no
  // drawing, and the next listing converts the file.
  std::string big = "<?xml version=\"1.0\"?>\n<osgb:FeatureCollection xmlns:osgb=\"o\" "
                    "xmlns:gml=\"g\">\n";
  for (int i = 0; i < 4000; ++i)
    big += "<osgb:topographicMember><osgb:TopographicPoint fid=\"p" + std::to_string(i) +
           "\"><osgb:featureCode>1</osgb:featureCode><osgb:point><gml:Point><gml:coordinates>" +
           std::to_string(i) +
           ",5</gml:coordinates></gml:Point></osgb:point>"
           "</osgb:TopographicPoint></osgb:topographicMember>\n";
  big += "</osgb:FeatureCollection>\n";
  const std::string bigGml = product + "Big.gml";
  kvtest::writeFile(bigGml, big);
  const std::string bigDra = product + "Big.dra";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    TMasterMap m;
    bool told = false;
    m.onNeedStyle = [&](TMasterMap*) {
      if (told) return;
      told = true;
      const char c = 'x';
      if (write(fds[1], &c, 1) != 1) _exit(3);
      pause(); // half-way: wait for the kill
    };
    m.convert(bigGml, bigDra);
    _exit(0);
  }
  close(fds[1]);
  char c = 0;
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  close(fds[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(fs::exists(bigDra));
  d.Refresh(product, false);
  ASSERT_EQ(d.count(), 2);
  ASSERT_TRUE(fs::exists(bigDra));
  TfastDra fd;
  ASSERT_TRUE(fd.Open(bigDra));
  EXPECT_EQ(fd.Count(), 4000u);
}

TEST(UkLibraries, TileFoldersOpenFromTheirLibraryFolders) {
  VdHome home;
  TukData uk;
  EXPECT_EQ(uk.getOpen(), nullptr);
  EXPECT_EQ(uk.getMaster(), nullptr);
  EXPECT_EQ(uk.getLocal(), nullptr);
  vdTile(uklib::UKdataDir(uklib::os_mastermap) + "t1.dra", {1000, 2000, 3000, 6000}, 0);
  vdTile(uklib::UKdataDir(uklib::os_mastermap) + "t2.dra", {5000, 2000, 7000, 6000}, 1);
  vdTile(uklib::UKdataDir(uklib::os_water) + "w.dra", {0, 0, 10, 10}, 0);
  vdTile(uklib::UKdataDir(uklib::uk_landregistry) + "lr.dra", {0, 0, 10, 10}, 0);
  ASSERT_NE(uk.getMaster(), nullptr);
  EXPECT_EQ(uk.getMaster()->count(), 2);
  EXPECT_NE(uk.getWater(), nullptr);
  EXPECT_NE(uk.getReg(), nullptr);
  EXPECT_EQ(uk.getOpen(), nullptr);
  double x = 0, y = 0;
  uk.defaultCentreOf(uklib::os_mastermap, x, y);
  EXPECT_EQ(x, 2000);
  EXPECT_EQ(y, 4000);
  uk.defaultCentreOf(uklib::os_openmap, x, y);
  EXPECT_EQ(x, 400000);
  // Extras: categories by the name after the first "_".
  const std::string ex = home.dir + "extras/";
  fs::create_directories(ex);
  const char* names[] = {"TQ_Ornament.dra", "TQ_Settlement_Area.dra", "Ornament.dra",
                         "TQ_ornament.dra", "TQ_Roads.dra"};
  for (const char* n : names) vdTile(ex + n, {0, 0, 10, 10}, 0);
  uk.setExtra(ex);
  EXPECT_EQ(uk.extraDir(), ex);
  TvecDir* e = uk.getExtra();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->count(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    const std::string n = fs::path(e->getTile(i)->name).filename().string();
    const int32_t want = n == "TQ_Ornament.dra" || n == "Ornament.dra" ? 13
                         : n == "TQ_Settlement_Area.dra"               ? 14
                                                                       : 0;
    EXPECT_EQ(e->getTile(i)->category, want) << n;
  }
  // VectorMap Local: GeoPackages, or drawings with the GML choice on.
  const std::string vml = uklib::UKdataDir(uklib::os_vectormaplocal);
  vdTile(vml + "v.dra", {10, 10, 20, 20}, 0);
  ASSERT_NE(uk.getLocal(), nullptr);
  EXPECT_EQ(uk.getLocal()->ftype, file_gpkg);
  EXPECT_EQ(uk.getLocal()->count(), 0);
  settings().writestring("settings", "vectormap local as gml", "yes");
  ASSERT_NE(uk.getLocal(), nullptr);
  EXPECT_EQ(uk.getLocal()->ftype, file_dra);
  EXPECT_EQ(uk.getLocal()->count(), 1);
  uk.defaultCentreOf(uklib::os_vectormaplocal, x, y);
  EXPECT_EQ(x, 15);
}
