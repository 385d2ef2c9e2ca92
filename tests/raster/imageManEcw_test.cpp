// The image manager's ECW and JPEG 2000 images: JPEG 2000 drawn where
// gdalwarp puts it at several scales, ECW drawn through the stand-in SDK's
// file view, whole images as bitmaps, tile colours, conversion to ECW and
// JPEG 2000 (in process and through an external writer), and the abort flag
// and partial-draw notice of directory drawing.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_log.h"
#include "raster/r_ecw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/jp2_codec.h"
#include "platform/vcl/application.h"
#include "raster/r_bitMan.h"
#include "raster/r_imageMan.h"
#include "raster/r_zqTiles.h"
#include "tests/common/kvtest.h"
#include "tests/raster/rasterFixtures.h"

using namespace korvane;

namespace {

// A 200 x 200 smooth ramp.
TdibSection imeRamp() {
  TdibSection d;
  d.create(200, 200, 24);
  for (int32_t y = 0; y < 200; y++)
    for (int32_t x = 0; x < 200; x++) d.setPixel(x, y, RGB(x * 255 / 199, y * 255 / 199, 60));
  return d;
}

struct ImeView {
  Tbitmap out;
  Tview v;
  ImeView(int32_t w, int32_t h, double cx, double cy, double mp) : out(w, h) {
    out.Dib().fill(0);
    v.box = TRect{0, 0, w, h};
    v.setppmm(1);
    v.setmp(mp);
    v.setbm(&out);
    v.centrex = cx, v.centrey = cy;
  }
};

// Binds the ECW SDK from another program folder for the test's length.
class ImeProgramFolder {
public:
  explicit ImeProgramFolder(const std::string& dir) : kept(os.basedir()) {
    ecwUnload();
    os.setBaseDir(dir);
  }
  ~ImeProgramFolder() {
    ecwUnload();
    os.setBaseDir(kept);
  }

private:
  std::string kept;
};

} // namespace

// A georeferenced JPEG 2000 image drawn at 1:1, zoomed in on its last column
// and row, zoomed out (decoded at a reduced level) and half out of view
// matches gdalwarp of the same file over the same box and size (views on
// the image's pixel edges, as the general path snaps to them).
TEST(ImageManEcw, jpeg2000DrawnWhereGdalwarpPutsIt) {
  KV_NEED_TOOL("gdalwarp");
  const std::string dir = kvtest::freshDir("imejp2");
  Tjp2Georef geo;
  geo.present = true, geo.x1 = 5000, geo.y2 = 8400, geo.mpx = 2, geo.mpy = 2, geo.epsg = 27700;
  ASSERT_TRUE(writeJp2(dir + "r.jp2", imeRamp(), geo));
  TimageMan m;
  ASSERT_EQ(m.add(dir + "r.jp2"), 0);
  TimageOb& ob = *m.getItem(0);
  EXPECT_TRUE(ob.calibrated);
  EXPECT_EQ(ob.width, 200);
  EXPECT_EQ(ob.height, 200);
  EXPECT_DOUBLE_EQ(ob.y1, 8000);
  const struct {
    const char* id;
    double cx, cy, mp;
    double tolerance; // mean channel difference
  } views[] = {{"jp2view-1 1:1", 5200, 8200, 2, 0.01},
               {"jp2view-2 zoomed in on the last column and row", 5391, 8011, 0.5, 1},
               {"jp2view-3 zoomed out", 5200, 8200, 5, 3},
               {"jp2view-4 half out of view", 5000, 8100, 2, 0.01}};
  for (const auto& s : views) {
    SCOPED_TRACE(s.id);
    const int32_t n = 60;
    const double half = n / 2.0 * s.mp;
    const std::string ref = dir + "ref.bmp";
    ASSERT_EQ(kvtest::runTool({"gdalwarp", "-q", "-overwrite", "-of", "BMP", "-r",
                               s.mp > 2 ? "average" : "near", "-te", std::to_string(s.cx - half),
                               std::to_string(s.cy - half), std::to_string(s.cx + half),
                               std::to_string(s.cy + half), "-ts", std::to_string(n),
                               std::to_string(n), dir + "r.jp2", ref})
                  .exitCode,
              0);
    TdibSection want;
    ASSERT_TRUE(getBitman().GetAsBmp(want, ref));
    ImeView w(n, n, s.cx, s.cy, s.mp);
    m.Draw(w.v, ob);
    double sum = 0;
    int32_t blank = 0, compared = 0, outside = 0;
    for (int32_t y = 0; y < n; y++)
      for (int32_t x = 0; x < n; x++) {
        const TColorRef a = w.out.Dib().pixel(x, y), b = want.pixel(x, y);
        if (b == 0) { // outside the data: gdalwarp leaves 0, and so must we
          outside += a != 0;
          continue;
        }
        compared++;
        blank += a == 0;
        for (int k = 0; k < 3; k++)
          sum += std::abs(int((a >> (8 * k)) & 255) - int((b >> (8 * k)) & 255));
      }
    EXPECT_GT(compared, 0);
    EXPECT_EQ(blank, 0);
    // The target rectangle is widened by one pixel where it ends inside the
    // view, so a zoomed-in image may cover one more column and row.
    EXPECT_LE(outside, 2 * n);
    EXPECT_LE(sum / (3.0 * compared), s.tolerance);
    EXPECT_EQ(ob.targetMp, std::max(s.mp, 2.0));
  }
}

// ECW images draw through the file view: at the file's resolution the window
// is placed as decoded, zoomed in it is stretched; without the SDK an ECW
// image is not calibrated and draws nothing.
TEST(ImageManEcw, ecwDrawnThroughTheFileView) {
#ifndef KV_FAKE_ECW_DIR
  GTEST_SKIP() << "the stand-in ECW SDK is not built";
#else
  const std::string dir = kvtest::freshDir("imeecw");
  kvtest::writeFile(dir + "a.ecw", "FAKEECW 20 10 3 0 2 -2 1000 5020 EPSG:27700\n");
  {
    ImeProgramFolder folder(KV_FAKE_ECW_DIR);
    TimageMan m;
    ASSERT_EQ(m.add(dir + "a.ecw"), 0);
    TimageOb& ob = *m.getItem(0);
    ASSERT_TRUE(ob.calibrated);
    EXPECT_EQ(ob.width, 20);
    EXPECT_EQ(ob.height, 10);
    EXPECT_DOUBLE_EQ(ob.x1, 1000);
    EXPECT_DOUBLE_EQ(ob.y1, 5000);
    // The stand-in's line i, pixel j: blue i, green j, red 0x5A.
    const struct {
      const char* id;
      double mp;
      int32_t w, h, x, y;
      TColorRef want;
    } cases[] = {{"ecwdraw-1 1:1", 2, 20, 10, 7, 3, RGB(0x5A, 7, 3)},
                 {"ecwdraw-2 zoomed in", 1, 40, 20, 15, 7, RGB(0x5A, 7, 3)},
                 // Decoded at 4 m: the first line meets the view's top and
                 // the last row of the image is drawn.
                 {"ecwdraw-3 zoomed out top", 4, 10, 5, 0, 0, RGB(0x5A, 0, 0)},
                 {"ecwdraw-4 zoomed out bottom", 4, 10, 5, 3, 4, RGB(0x5A, 3, 4)}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.id);
      ImeView w(c.w, c.h, 1020, 5010, c.mp);
      m.Draw(w.v, ob);
      EXPECT_EQ(w.out.Dib().pixel(c.x, c.y), c.want);
      EXPECT_EQ(ob.box, (TRect{0, 0, 20, 10}));
      EXPECT_EQ(ob.targetMp, std::max(2.0, c.mp));
      ASSERT_NE(ob.ecw, nullptr);
      EXPECT_FALSE(ob.ecw->viewOpen()); // closed after every draw
    }
    {
      // A 32-bit view bitmap (the screen's layout) takes the same pixels.
      ImeView w(20, 10, 1020, 5010, 2);
      ASSERT_TRUE(w.out.SetPixelFormat(pf32bit));
      w.out.Dib().fill(0);
      m.Draw(w.v, ob);
      EXPECT_EQ(w.out.Dib().pixel(7, 3), RGB(0x5A, 7, 3));
    }
    std::unique_ptr<Tbitmap> whole;
    ASSERT_TRUE(m.getAsBM(whole, ob)) << m.err();
    EXPECT_EQ(whole->Width(), 20);
    EXPECT_EQ(whole->Dib().pixel(7, 3), RGB(0x5A, 7, 3));
  }
  ImeProgramFolder none(dir);
  TimageMan m;
  ASSERT_EQ(m.add(dir + "a.ecw"), 0);
  EXPECT_FALSE(m.getItem(0)->calibrated);
  ImeView w(20, 10, 1020, 5010, 2);
  m.Draw(w.v, *m.getItem(0));
  EXPECT_EQ(w.out.Dib().pixel(7, 3), 0u);
  TimageDir d(dir, "ecw", false); // ECW tiles need the library
  EXPECT_EQ(d.count(), 0);
#endif
}

// Whole images as bitmaps, and a directory's colour at a point: white
// outside the tiles, the pixel's colour inside (opening the tile's image).
TEST(ImageManEcw, wholeImagesAndTileColours) {
  const std::string dir = kvtest::freshDir("imeasbm");
  TdibSection ramp = imeRamp();
  ASSERT_TRUE(getBitman().savetofile(ramp, dir + "r.bmp", 5000, 8000, 2));
  ASSERT_TRUE(getBitman().savetofile(ramp, dir + "r.tif", 5000, 8000, 2));
  Tjp2Georef geo;
  geo.present = true, geo.x1 = 5000, geo.y2 = 8400, geo.mpx = 2, geo.mpy = 2;
  ASSERT_TRUE(writeJp2(dir + "r.jp2", ramp, geo));
  TimageMan& m = imageManGet();
  m.clear();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  m.getbounds(dir + "r.jp2", x1, y1, x2, y2); // not open: read from the file
  EXPECT_EQ(x1, 5000);
  EXPECT_EQ(y1, 8000);
  EXPECT_EQ(x2, 5400);
  EXPECT_EQ(y2, 8400);
  for (const char* name : {"r.bmp", "r.tif", "r.jp2"}) {
    SCOPED_TRACE(name);
    const int32_t k = m.add(dir + name);
    ASSERT_GE(k, 0);
    std::unique_ptr<Tbitmap> bm;
    ASSERT_TRUE(m.getAsBM(bm, *m.getItem(k))) << m.err();
    ASSERT_EQ(bm->Width(), 200);
    ASSERT_EQ(bm->Height(), 200);
    EXPECT_EQ(bm->Dib().pixel(199, 199), ramp.pixel(199, 199));
    EXPECT_EQ(bm->Dib().pixel(37, 150), ramp.pixel(37, 150));
  }
  TimageOb missing;
  missing.filename = dir + "none.bmp", missing.filetype = file_bmp;
  std::unique_ptr<Tbitmap> none;
  EXPECT_FALSE(m.getAsBM(none, missing));
  EXPECT_EQ(none, nullptr);

  m.clear();
  TimageDir d("", {"t=5000,8000,5400,8400," + dir + "r.bmp"});
  EXPECT_EQ(d.colour(4999, 8100), 0xFFFFFFu);
  EXPECT_EQ(d.colour(5000 + 2 * 37 + 1, 8400 - 2 * 150 - 1), ramp.pixel(37, 150));
  EXPECT_NE(d.getItem(0)->imageOb, nullptr);
  EXPECT_EQ(m.count(), 1);
}

// A directory's colour at a point held by an ECW tile is that pixel read
// through the ECW library; held by a tile set, the finest level's pixel.
TEST(ImageManEcw, tileColoursOfEcwAndTileSets) {
  const std::string dir = kvtest::freshDir("imecolour");
  TimageMan& m = imageManGet();
#ifdef KV_FAKE_ECW_DIR
  {
    SCOPED_TRACE("colour-2.1 ECW tile");
    kvtest::writeFile(dir + "a.ecw", "FAKEECW 20 10 3 0 2 -2 1000 5020 EPSG:27700\n");
    ImeProgramFolder folder(KV_FAKE_ECW_DIR);
    m.clear();
    TimageDir d("", {"t=1000,5000,1040,5020," + dir + "a.ecw"});
    // Column 7, row 3 read alone: the stand-in's first pixel of the window's
    // first line (red 0x5A), and that window asked of the library.
    EXPECT_EQ(d.colour(1000 + 2 * 7 + 1, 5020 - 2 * 3 - 1), RGB(0x5A, 0, 0));
    std::vector<uint32_t> window(6, 0);
    void* h = dlopen(KV_FAKE_ECW_DIR "NCSecw.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    if (auto f = reinterpret_cast<void (*)(uint32_t*)>(dlsym(h, "fakeEcwLastWindow")))
      f(window.data());
    dlclose(h);
    EXPECT_EQ(window, (std::vector<uint32_t>{7, 3, 7, 3, 1, 1}));
    EXPECT_EQ(d.colour(999, 5010), 0xFFFFFFu);
    m.clear();
  }
#endif
  {
    SCOPED_TRACE("colour-2.2 tile set: the finest level");
    const std::string tiles = dir + "tiles/";
    std::filesystem::create_directories(tiles);
    TdibSection fine, coarse;
    ASSERT_TRUE(fine.create(40, 40, 24));
    ASSERT_TRUE(coarse.create(20, 20, 24));
    for (int32_t y = 0; y < 40; y++)
      for (int32_t x = 0; x < 40; x++) fine.setPixel(x, y, RGB(x < 20 ? 200 : 0, 0, 100));
    coarse.fill(RGB(9, 9, 9));
    ASSERT_TRUE(getBitman().savetofile(fine, tiles + "f.bmp", 3000, 4000, 0.5));
    ASSERT_TRUE(getBitman().savetofile(coarse, dir + "c.bmp", 3000, 4000, 1));
    {
      TzqTiles t(dir + "s.ZQtiles");
      ASSERT_TRUE(t.add("0.5m", tiles, file_bmp, 0.5, 0, 0.999));
      ASSERT_TRUE(t.add("1m", std::vector<std::string>{dir + "c.bmp"}, file_bmp, 1, 1, 9999999));
    }
    m.clear();
    TimageDir d("", {"t=3000,4000,3020,4020," + dir + "s.ZQtiles"});
    EXPECT_EQ(d.colour(3005.25, 4010.25), RGB(200, 0, 100));
    EXPECT_EQ(d.colour(3015.25, 4010.25), RGB(0, 0, 100));
    m.clear();
  }
}

// Open images saved as JPEG 2000 and ECW keep their pixels and georeference;
// a bare codestream target and a failing writer give false; an external
// writer in the program folder gets the source and target names.
TEST(ImageManEcw, savedAsJpeg2000AndEcw) {
  const std::string dir = kvtest::freshDir("imesave");
  TdibSection ramp = imeRamp();
  ASSERT_TRUE(getBitman().savetofile(ramp, dir + "r.bmp", 1000, 2000, 0.5));
  TimageMan m;
  ASSERT_EQ(m.add(dir + "r.bmp"), 0);
  TimageOb& ob = *m.getItem(0);

  ASSERT_TRUE(m.saveAs(ob, dir + "o.jp2")) << m.err();
  TdibSection back;
  ASSERT_TRUE(readJp2Window(dir + "o.jp2", TRect{0, 0, 200, 200}, 0, back));
  EXPECT_EQ(back.pixel(123, 45), ramp.pixel(123, 45));
  if (kvtest::haveTool("gdalinfo")) {
    const rasterfx::GdalInfo g = rasterfx::gdalInfo(dir + "o.jp2");
    ASSERT_TRUE(g.hasGeoTransform);
    EXPECT_NEAR(g.gt[0], 1000, 1e-6);
    EXPECT_NEAR(g.gt[3], 2100, 1e-6);
    EXPECT_NEAR(g.gt[1], 0.5, 1e-9);
  }
  EXPECT_FALSE(m.saveAs(ob, dir + "o.j2k"));
  EXPECT_FALSE(std::filesystem::exists(dir + "o.j2k"));
  EXPECT_FALSE(m.saveAs(ob, dir + "o.ZQtiles"));

  {
    ImeProgramFolder empty(kvtest::freshDir("imenolib"));
    EXPECT_FALSE(m.saveAs(ob, dir + "o.ecw")); // no compression library
    EXPECT_FALSE(std::filesystem::exists(dir + "o.ecw"));
  }
#if defined(KV_FAKE_ECW_DIR) && defined(KV_FAKE_ECWC_DIR)
  {
    const std::string lib = kvtest::freshDir("imeecwlib");
    std::filesystem::copy_file(KV_FAKE_ECW_DIR "NCSecw.so", lib + "NCSecw.so");
    std::filesystem::copy_file(KV_FAKE_ECWC_DIR "NCSecwc.so", lib + "NCSecwc.so");
    ImeProgramFolder folder(lib);
    ASSERT_TRUE(m.saveAs(ob, dir + "o.ecw")) << m.err();
    double x1, y1, x2, y2, mp;
    ASSERT_TRUE(getBounds(dir + "o.ecw", x1, y1, x2, y2, mp));
    EXPECT_NEAR(x1, 1000, 1e-9);
    EXPECT_NEAR(y2, 2100, 1e-9);
    EXPECT_NEAR(mp, 0.5, 1e-12);
  }
#endif

  // The external writer: given the quoted source and target, waited for;
  // its exit status decides.
  const struct {
    const char* id;
    const char* script;
    bool ok;
  } writers[] = {{"writer-1 copies", "#!/bin/sh\ncp \"$1\" \"$2\"\n", true},
                 {"writer-2 fails", "#!/bin/sh\nexit 3\n", false}};
  for (const auto& c : writers) {
    SCOPED_TRACE(c.id);
    const std::string prog = kvtest::freshDir("imewriter");
    kvtest::writeFile(prog + "ecwWrite", c.script);
    ::chmod((prog + "ecwWrite").c_str(), 0700);
    ImeProgramFolder folder(prog);
    std::filesystem::remove(dir + "w.ecw");
    EXPECT_EQ(m.saveAs(ob, dir + "w.ecw"), c.ok);
    EXPECT_EQ(std::filesystem::exists(dir + "w.ecw"), c.ok);
  }
}

// Directory drawing hands the bitmap to the partial-draw notice after a tile
// and passes over every tile once the user has aborted.
TEST(ImageManEcw, directoryAbortAndPartialDraw) {
  const std::string dir = kvtest::freshDir("imeabort");
  TdibSection red;
  red.create(10, 10, 24);
  red.fill(RGB(200, 0, 0));
  ASSERT_TRUE(getBitman().savetofile(red, dir + "a.bmp", 0, 0, 1));
  ASSERT_TRUE(getBitman().savetofile(red, dir + "b.bmp", 10, 0, 1));
  TimageMan& m = imageManGet();
  m.clear();
  TimageDir d(dir, "bmp", false);
  ASSERT_EQ(d.count(), 2);
  int32_t notices = 0;
  os.onPartialDraw = [&](Tbitmap*) { notices++; };
  // The notice comes at most every half second: as if the last one were long ago
  // (the test may run in the program's first half second).
  os.drawCnt = r_log::tickCount() - 1000u;
  {
    ImeView w(20, 10, 10, 5, 1);
    m.Draw(w.v, d);
    EXPECT_GE(notices, 1);
    EXPECT_EQ(w.out.Dib().pixel(15, 5), RGB(200, 0, 0));
  }
  os.onPartialDraw = nullptr;
  os.setabort(true);
  ImeView w(20, 10, 10, 5, 1);
  m.Draw(w.v, d);
  os.setabort(false);
  EXPECT_EQ(w.out.Dib().pixel(5, 5), 0xFFFFFFu); // white, no tile drawn
  EXPECT_EQ(w.out.Dib().pixel(15, 5), 0xFFFFFFu);
}

// A folder of JPEG 2000 tiles: its extent comes from the tiles' own
// georeference, and a view over both tiles shows each tile's pixels.
TEST(ImageManEcw, jpeg2000TileFolder) {
  const std::string dir = kvtest::freshDir("imejp2dir");
  for (int32_t k = 0; k < 2; k++) {
    TdibSection d;
    d.create(10, 10, 24);
    d.fill(k == 0 ? RGB(200, 0, 0) : RGB(0, 0, 200));
    Tjp2Georef geo;
    geo.present = true, geo.x1 = 100 + 10 * k, geo.y2 = 210, geo.mpx = 1, geo.mpy = 1;
    ASSERT_TRUE(writeJp2(dir + "t" + std::to_string(k) + ".jp2", d, geo));
  }
  TimageMan& m = imageManGet();
  m.clear();
  TimageDir d(dir, "jp2", false);
  ASSERT_EQ(d.count(), 2);
  EXPECT_EQ(d.fileType, file_jp2);
  EXPECT_EQ(d.x1, 100);
  EXPECT_EQ(d.x2, 120);
  EXPECT_EQ(d.y1, 200);
  ImeView w(20, 10, 110, 205, 1);
  m.Draw(w.v, d);
  EXPECT_EQ(w.out.Dib().pixel(2, 5), RGB(200, 0, 0));
  EXPECT_EQ(w.out.Dib().pixel(17, 5), RGB(0, 0, 200));
  EXPECT_EQ(m.count(), 2);
  ImeView east(10, 10, 116, 205, 1); // the western tile leaves the view
  m.Draw(east.v, d);
  EXPECT_EQ(m.count(), 1);
  EXPECT_EQ(east.out.Dib().pixel(5, 5), RGB(0, 0, 200));
}
