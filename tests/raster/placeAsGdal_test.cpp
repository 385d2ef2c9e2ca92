// Rasters placed where gdalinfo places them: GeoTIFF tags against a world
// file that disagrees, and pixels taller than they are wide, in the extent of
// every search and in drawings by the raster manager and the image manager.
#include <memory>

#include "foundation/r_log.h"
#include "graphics/r_georef.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_imageMan.h"
#include "raster/r_tile.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

// A black 60 x 40 image made by gdal_translate with the extra arguments.
std::string placeBlackImage(const std::string& dir, const std::string& name,
                            const std::vector<std::string>& extra) {
  std::string pgm = "P5 60 40 255\n" + std::string(60 * 40, '\0');
  kvtest::writeFile(dir + "black.pgm", pgm);
  std::vector<std::string> a = {"gdal_translate", "-q"};
  a.insert(a.end(), extra.begin(), extra.end());
  a.push_back(dir + "black.pgm");
  a.push_back(dir + name);
  return kvtest::runTool(a).exitCode == 0 ? dir + name : std::string();
}

// Lines the program log gained since `mark`, as one text.
std::string placeLogSince(size_t mark) {
  std::string text;
  for (size_t i = mark; i < r_log::log->lines()->size(); ++i)
    text += (*r_log::log->lines())[i] + "\n";
  return text;
}

size_t placeLogMark() {
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("place-log"));
  return r_log::log->lines()->size();
}

// The box of the pixels of t that are not white; right and bottom exclusive.
TRect placeInkBox(const TdibSection& t) {
  TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = 0; y < t.height(); y++)
    for (int32_t x = 0; x < t.width(); x++)
      if ((t.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        b.left = std::min(b.left, x), b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

} // namespace

// A world file beside a GeoTIFF that places it 1 km away loses to the tags,
// as in GDAL, and the disagreement is logged; one that agrees is silent, and
// a world file beside a TIFF without tags still places it.
TEST(PlaceAsGdal, geoTiffTagsWinOverWorldFile) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("tags-win");
  const std::string p = placeBlackImage(
      dir, "t.tif", {"-a_srs", "EPSG:27700", "-a_ullr", "400000", "100200", "400060", "100160"});
  ASSERT_FALSE(p.empty());
  kvtest::writeFile(dir + "t.tfw", "1\n0\n0\n-1\n401000.5\n100199.5\n");
  const rasterfx::GdalInfo g = rasterfx::gdalInfo(p);
  ASSERT_TRUE(g.ok && g.hasGeoTransform);
  ASSERT_NEAR(g.gt[0], 400000, 1e-9); // GDAL itself reads the tags
  TbitMan& b = getBitman();
  double x1, y1, x2, y2, mp;
  int32_t w = 0, h = 0;
  {
    SCOPED_TRACE("disagreeing world file");
    const size_t mark = placeLogMark();
    ASSERT_TRUE(getCalibration(p, x1, y1, x2, y2, mp, w, h));
    EXPECT_NEAR(x1, g.gt[0], 1e-9);
    EXPECT_NEAR(y2, g.gt[3], 1e-9);
    EXPECT_NEAR(x2, g.gt[0] + 60 * g.gt[1], 1e-9);
    ASSERT_TRUE(b.calibrated(p, w, h, x1, y1, x2, y2, mp)) << b.err();
    EXPECT_EQ(b.calibType, calib_geotiff);
    EXPECT_NEAR(x1, g.gt[0], 1e-9);
    EXPECT_NEAR(y2, g.gt[3], 1e-9);
    EXPECT_NEAR(y1, g.gt[3] + 40 * g.gt[5], 1e-9);
    Ttile t;
    ASSERT_TRUE(t.setfile(p));
    EXPECT_NEAR(t.x1, g.gt[0], 1e-9);
    TimageMan m;
    ASSERT_EQ(m.add(p), 0);
    EXPECT_NEAR(m.getItem(0)->x1, g.gt[0], 1e-9);
    const std::string text = placeLogSince(mark);
    EXPECT_NE(text.find("disagrees"), std::string::npos) << text;
    EXPECT_NE(text.find("t.tfw"), std::string::npos) << text;
  }
  {
    SCOPED_TRACE("agreeing world file");
    kvtest::writeFile(dir + "t.tfw", "1\n0\n0\n-1\n400000.5\n100199.5\n");
    const size_t mark = placeLogMark();
    ASSERT_TRUE(getCalibration(p, x1, y1, x2, y2, mp, w, h));
    ASSERT_TRUE(b.calibrated(p, w, h, x1, y1, x2, y2, mp));
    EXPECT_NEAR(x1, 400000, 1e-9);
    EXPECT_EQ(placeLogSince(mark).find("disagrees"), std::string::npos);
  }
  {
    SCOPED_TRACE("no tags: the world file places the TIFF");
    const std::string q = placeBlackImage(dir, "plain.tif", {});
    ASSERT_FALSE(q.empty());
    kvtest::writeFile(dir + "plain.tfw", "1\n0\n0\n-1\n401000.5\n100199.5\n");
    ASSERT_TRUE(getCalibration(q, x1, y1, x2, y2, mp, w, h));
    EXPECT_NEAR(x1, 401000, 1e-9);
    ASSERT_TRUE(b.calibrated(q, w, h, x1, y1, x2, y2, mp));
    EXPECT_EQ(b.calibType, calib_world);
    EXPECT_NEAR(x1, 401000, 1e-9);
    EXPECT_NEAR(y2, 100200, 1e-9);
  }
}

// Pixels 2 m wide and 3 m high, from GeoTIFF tags and from a world file: every
// search gives gdalinfo's extent (120 m of height, not 80), and both drawers
// cover 120 x 120 view pixels at 1 m a pixel.
TEST(PlaceAsGdal, nonSquarePixelsExtentAndDrawing) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("non-square");
  const std::vector<std::string> ullr = {"-a_srs", "EPSG:27700", "-a_ullr", "400000",
                                         "100200", "400120",     "100080"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = ullr;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const struct {
    const char* id;
    const char* name;
    std::vector<std::string> args;
    bool tiff; // read by the image manager and the calibration search too
  } cases[] = {
      {"tags", "n.tif", ullr, true},
      {"tfw only", "w.tif", with({"-co", "TFW=YES", "-co", "PROFILE=BASELINE"}), true},
      {"png world file", "n.png", with({"-of", "PNG", "-co", "WORLDFILE=YES"}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string p = placeBlackImage(dir, c.name, c.args);
    ASSERT_FALSE(p.empty());
    const rasterfx::GdalInfo g = rasterfx::gdalInfo(p);
    ASSERT_TRUE(g.ok && g.hasGeoTransform);
    ASSERT_NEAR(g.gt[5], -3, 1e-12);
    const double ey1 = g.gt[3] + g.height * g.gt[5], ex2 = g.gt[0] + g.width * g.gt[1];
    double x1, y1, x2, y2, mp;
    int32_t w = 0, h = 0;
    TbitMan& b = getBitman();
    ASSERT_TRUE(b.calibrated(p, w, h, x1, y1, x2, y2, mp)) << b.err();
    EXPECT_NEAR(x1, g.gt[0], 1e-9);
    EXPECT_NEAR(x2, ex2, 1e-9);
    EXPECT_NEAR(y2, g.gt[3], 1e-9);
    EXPECT_NEAR(y1, ey1, 1e-9);
    EXPECT_NEAR(mp, 2, 1e-12);
    if (c.tiff) {
      w = h = 0;
      ASSERT_TRUE(getCalibration(p, x1, y1, x2, y2, mp, w, h));
      EXPECT_NEAR(y1, ey1, 1e-9);
    }
    Ttile t;
    ASSERT_TRUE(t.setfile(p));
    EXPECT_NEAR(t.y1, ey1, 1e-9);
    EXPECT_NEAR(t.x2, ex2, 1e-9);

    // Drawn at 1 m a pixel over a 200 x 200 view centred on the image.
    Tview v;
    v.box = {0, 0, 200, 200};
    v.setppmm(1);
    v.setmp(1);
    v.centrex = 400060, v.centrey = 100140;
    TdibSection target;
    ASSERT_TRUE(target.create(200, 200, 24));
    target.fill(0xFFFFFF);
    ASSERT_TRUE(b.RenderBitmap(target, v, t)) << b.err();
    TRect ink = placeInkBox(target);
    EXPECT_EQ(ink.left, 40);
    EXPECT_EQ(ink.right, 160);
    EXPECT_EQ(ink.top, 40);
    EXPECT_EQ(ink.bottom, 160);

    if (!c.tiff) continue;
    TimageMan m;
    ASSERT_EQ(m.add(p), 0);
    EXPECT_NEAR(m.getItem(0)->y1, ey1, 1e-9);
    Tbitmap out(200, 200);
    out.Dib().fill(0xFFFFFF);
    v.setbm(&out);
    m.Draw(v, *m.getItem(0));
    ink = placeInkBox(out.Dib());
    EXPECT_NEAR(ink.left, 40, 1);
    EXPECT_NEAR(ink.right, 160, 1);
    EXPECT_NEAR(ink.top, 40, 1);
    EXPECT_NEAR(ink.bottom, 160, 1);
  }
}

// Pixels 2 m wide and 3 m high keep their height through convertFile and
// savetofile in every written form that gdalinfo reads back: GeoTIFF tags,
// the world files of TIFF, PNG, JPEG and BMP. A calibration block, which
// holds square pixels only, is refused for them.
TEST(PlaceAsGdal, nonSquarePixelsSurviveConvertAndSave) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("non-square-save");
  const std::vector<std::string> ullr = {"-a_srs", "EPSG:27700", "-a_ullr", "400000",
                                         "100200", "400120",     "100080"};
  std::vector<std::string> png = ullr;
  png.insert(png.end(), {"-of", "PNG", "-co", "WORLDFILE=YES"});
  const std::string sources[] = {placeBlackImage(dir, "s.tif", ullr),
                                 placeBlackImage(dir, "s.png", png)};
  const double want[6] = {400000, 2, 0, 100200, 0, -3};
  auto expectPlaced = [&](const std::string& file) {
    const rasterfx::GdalInfo g = rasterfx::gdalInfo(file);
    ASSERT_TRUE(g.ok && g.hasGeoTransform) << file;
    EXPECT_EQ(g.width, 60);
    EXPECT_EQ(g.height, 40);
    for (int32_t i = 0; i < 6; ++i) EXPECT_NEAR(g.gt[i], want[i], 1e-6) << file << " term " << i;
  };
  TbitMan& b = getBitman();
  int32_t n = 0;
  for (const std::string& s : sources) {
    ASSERT_FALSE(s.empty());
    for (const char* ext : {".tif", ".png", ".jpg", ".bmp"}) {
      const std::string t = dir + "c" + std::to_string(n++) + ext;
      SCOPED_TRACE(s + " -> " + t);
      ASSERT_TRUE(b.convertFile(s, t)) << b.err();
      expectPlaced(t);
    }
  }

  TdibSection bm;
  ASSERT_TRUE(bm.create(60, 40, 24));
  bm.fill(0);
  for (const char* ext : {".tif", ".jpg"}) {
    const std::string t = dir + "saved" + ext;
    SCOPED_TRACE(t);
    ASSERT_TRUE(b.savetofile(bm, t, 400060, 100140, 2, 3, 0, false)) << b.err();
    expectPlaced(t);
  }
  EXPECT_FALSE(b.savetofile(bm, dir + "zq.bmp", 400060, 100140, 2, 3, 0, true));
  EXPECT_EQ(b.err(), "the calibration block holds square pixels only");
}

// A GeoTIFF's NoData frame (gdalwarp's edge, here a black frame that
// gdal_translate marks as NoData) leaves what lies beneath, as GDAL and QGIS
// leave it transparent, drawn at the image's own size and enlarged; the same
// image without the mark keeps its black frame.
TEST(PlaceAsGdal, noDataFrameLeavesWhatLiesBeneath) {
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("nodata-frame");
  std::string ppm = "P6 40 40 255\n";
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool frame = x < 8 || y < 8 || x >= 32 || y >= 32;
      ppm += frame ? std::string(3, '\0') : std::string("\xc8\x28\x5a");
    }
  ASSERT_TRUE(kvtest::writeFile(dir + "frame.ppm", ppm));
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "NoData 0" : "no NoData");
    // (not a name of two letters, which would be an OS grid square's)
    const std::string tif = dir + (marked ? "marked.tif" : "plain.tif");
    std::vector<std::string> a = {"gdal_translate", "-q",     "-a_srs", "EPSG:27700", "-a_ullr",
                                  "400000",         "100040", "400040", "100000"};
    if (marked) a.insert(a.end(), {"-a_nodata", "0"});
    a.insert(a.end(), {dir + "frame.ppm", tif});
    ASSERT_EQ(kvtest::runTool(a).exitCode, 0);
    const std::string info = kvtest::runTool({"gdalinfo", tif}).out;
    EXPECT_EQ(info.find("NoData Value=0") != std::string::npos, marked) << info;
    TimageMan m;
    ASSERT_EQ(m.add(tif), 0);
    for (const double mp : {1.0, 0.25}) {
      SCOPED_TRACE(mp);
      Tview v;
      v.box = {0, 0, 200, 200};
      v.setppmm(1);
      v.setmp(mp);
      v.centrex = 400020, v.centrey = 100020;
      Tbitmap out(200, 200);
      out.Dib().fill(RGB(0, 180, 0));
      v.setbm(&out);
      m.Draw(v, *m.getItem(0));
      // A frame pixel 4 image pixels in from the corner, and the centre.
      const int32_t frameAt = int32_t(100 - 16 / mp), centre = 100;
      const TColorRef f = out.Dib().pixel(frameAt, frameAt), c = out.Dib().pixel(centre, centre);
      EXPECT_EQ(f & 0xFFFFFF, marked ? RGB(0, 180, 0) : RGB(0, 0, 0));
      EXPECT_EQ(c & 0xFFFFFF, RGB(200, 40, 90));
    }
  }
}
