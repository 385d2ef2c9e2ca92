// ECW files through the stand-in SDK (ecwsdk/): the calibration search reads
// their extent (feet converted), the loader reads them whole, and without the
// SDK they are refused with "ecw absent".
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "raster/r_ecw.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_ecwCompress.h"
#include "raster/r_tile.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class TecwFolder {
public:
  explicit TecwFolder(const std::string& dir) : kept(os.basedir()) {
    ecwUnload();
    os.setBaseDir(dir);
  }
  ~TecwFolder() {
    ecwUnload();
    os.setBaseDir(kept);
  }

private:
  std::string kept;
};

} // namespace

TEST(RasterEcw, extentAndPixelsThroughTheSdk) {
#ifndef KV_FAKE_ECW_DIR
  GTEST_SKIP() << "the stand-in ECW SDK is not built";
#else
  TecwFolder folder(KV_FAKE_ECW_DIR);
  const std::string dir = kvtest::freshDir("ecw");
  const struct {
    const char* id;
    const char* header;
    double x1, y1, mp;
  } cases[] = {
      {"ecw-1.1 metres", "FAKEECW 20 10 3 0 2 -2 1000 5020 EPSG:27700", 1000, 5000, 2},
      {"ecw-1.2 feet", "FAKEECW 20 10 3 3 1 -1 1000 5010 EPSG:27700", 304.8, 5010 * 0.3048 - 3.048,
       0.3048},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TbitMan b;
    ASSERT_TRUE(b.ecwPresent());
    kvtest::writeFile(dir + "a.ecw", std::string(c.header) + "\n");
    int32_t w = 0, h = 0, d = 0;
    double x1, y1, x2, y2, mp;
    ASSERT_TRUE(b.calibrated(dir + "a.ecw", w, h, d, x1, y1, x2, y2, mp)) << b.err();
    EXPECT_EQ(b.calibType, calib_integral);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    EXPECT_NEAR(x1, c.x1, 1e-9);
    EXPECT_NEAR(y1, c.y1, 1e-9);
    EXPECT_NEAR(mp, c.mp, 1e-12);
    EXPECT_NEAR(x2, x1 + 20 * mp, 1e-9);
    TdibSection bm;
    double lx, ly, lmp;
    ASSERT_TRUE(b.GetAsBmp(bm, dir + "a.ecw", lx, ly, lmp)) << b.err();
    ASSERT_EQ(bm.width(), 20);
    ASSERT_EQ(bm.height(), 10);
    // The stand-in's line i, pixel j: blue i, green j, red 0x5A; every cell
    // is read, the last column and row too.
    EXPECT_EQ(bm.pixel(7, 3), RGB(0x5A, 7, 3));
    EXPECT_EQ(bm.pixel(18, 8), RGB(0x5A, 18, 8));
    EXPECT_EQ(bm.pixel(19, 9), RGB(0x5A, 19, 9));
    EXPECT_EQ(bm.pixel(19, 0), RGB(0x5A, 19, 0));
  }
#endif
}

TEST(RasterEcw, refusedWithoutTheSdk) {
  const std::string dir = kvtest::freshDir("noecw");
  TecwFolder folder(dir);
  kvtest::writeFile(dir + "a.ecw", "FAKEECW 20 10 3 0 2 -2 1000 5020 EPSG:27700\n");
  TbitMan b;
  EXPECT_FALSE(b.ecwPresent());
  double x1 = 5, y1 = 6, x2 = 7, y2 = 8, mp = 9;
  EXPECT_FALSE(b.calibrated(dir + "a.ecw", x1, y1, x2, y2, mp));
  EXPECT_EQ(b.err(), "ecw absent");
  EXPECT_EQ(x1, 5);
  EXPECT_EQ(mp, 9);
  TdibSection bm;
  EXPECT_FALSE(b.GetAsBmp(bm, dir + "a.ecw"));
  EXPECT_FALSE(b.calibrated(dir + "a.sid"));
}

// Saving ECW through the stand-in compression library: the file reads back
// with the corner and pixel size given; an image the library finds too small
// is enlarged a few times at most; without the library nothing is written.
TEST(RasterEcw, savedThroughTheCompressor) {
#if !defined(KV_FAKE_ECW_DIR) || !defined(KV_FAKE_ECWC_DIR)
  GTEST_SKIP() << "the stand-in ECW libraries are not built";
#else
  const std::string lib = kvtest::freshDir("ecwlib");
  std::filesystem::copy_file(KV_FAKE_ECW_DIR "NCSecw.so", lib + "NCSecw.so");
  std::filesystem::copy_file(KV_FAKE_ECWC_DIR "NCSecwc.so", lib + "NCSecwc.so");
  TecwFolder folder(lib);
  const std::string dir = kvtest::freshDir("ecwsave");
  TbitMan b;
  ASSERT_TRUE(b.ecwPresent());
  const struct {
    const char* id;
    int32_t w, h;
    double mp; // of the file written
    int32_t fileWidth;
  } cases[] = {
      {"ecwsave-1.1 large enough", 40, 20, 2, 40},
      {"ecwsave-1.2 enlarged twice", 10, 9, 2.0 / 2, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection bm;
    bm.create(c.w, c.h, 24);
    bm.fill(RGB(1, 2, 3));
    const std::string p = dir + "o.ecw";
    ASSERT_TRUE(b.savetofile(bm, p, 1000, 2000, 2)) << b.err();
    EXPECT_FALSE(std::filesystem::exists(p + ".part"));
    int32_t w = 0, h = 0;
    double x1, y1, x2, y2, mp;
    ASSERT_TRUE(b.calibrated(p, w, h, x1, y1, x2, y2, mp)) << b.err();
    EXPECT_EQ(w, c.fileWidth);
    EXPECT_NEAR(x1, 1000, 1e-9);
    EXPECT_NEAR(y1, 2000, 1e-9);
    EXPECT_NEAR(y2, 2000 + c.h * 2, 1e-9);
    EXPECT_NEAR(mp, c.mp, 1e-12);
    // Every band value reached the library.
    EXPECT_NE(kvtest::readFile(p).find("sum " +
                                       std::to_string(6 * c.fileWidth * c.fileWidth * c.h / c.w)),
              std::string::npos);
  }
  {
    SCOPED_TRACE("ecwsave-1.3 a new file at 0, 0 with 1 m pixels");
    Tecw w;
    TdibSection bm;
    bm.create(40, 20, 24);
    ASSERT_TRUE(w.NewFile(dir + "n.ecw", bm)) << w.err();
    double x1, y1, x2, y2, mp;
    ASSERT_TRUE(b.calibrated(dir + "n.ecw", x1, y1, x2, y2, mp)) << b.err();
    EXPECT_NEAR(x1, 0, 1e-9);
    EXPECT_NEAR(y2, 20, 1e-9);
    EXPECT_NEAR(mp, 1, 1e-12);
  }
  // A 1 x 1 image would need 16 enlargements: the library is asked 1 + 8
  // times. The test holds the library so that its count survives each save.
  void* keep = dlopen((lib + "NCSecwc.so").c_str(), RTLD_NOW);
  ASSERT_NE(keep, nullptr);
  auto openings = [&] {
    return reinterpret_cast<int32_t (*)()>(dlsym(keep, "fakeEcwcOpenings"))();
  };
  TdibSection tiny;
  tiny.create(1, 1, 24);
  const int32_t before = openings();
  EXPECT_FALSE(b.savetofile(tiny, dir + "t.ecw", 0, 0, 1));
  EXPECT_EQ(openings() - before, 1 + kEcwMaxEnlargements);
  dlclose(keep);
  EXPECT_FALSE(std::filesystem::exists(dir + "t.ecw"));
  EXPECT_FALSE(b.err().empty());
#endif
}

// The compressor's lines come from its line event when one is assigned (no
// bitmap needed), its continue event can stop it, and fillLine gives any
// source's row as blue, green, red bytes.
TEST(RasterEcw, compressorLinesFromEvents) {
#if !defined(KV_FAKE_ECW_DIR) || !defined(KV_FAKE_ECWC_DIR)
  GTEST_SKIP() << "the stand-in ECW libraries are not built";
#else
  const std::string lib = kvtest::freshDir("ecwlib");
  std::filesystem::copy_file(KV_FAKE_ECWC_DIR "NCSecwc.so", lib + "NCSecwc.so");
  TecwFolder folder(lib);
  const std::string dir = kvtest::freshDir("ecwlines");
  {
    SCOPED_TRACE("ecwline-1.1 every line from the event");
    TecwCompress c;
    ASSERT_TRUE(c.present());
    c.setwidth(20);
    c.height = 18;
    std::vector<int32_t> asked;
    c.onFillLine = [&](TecwCompress& s) {
      asked.push_back(s.fline);
      std::fill(s.rowBuf.begin(), s.rowBuf.end(), uint8_t(s.fline));
    };
    ASSERT_TRUE(c.saveToFile(dir + "e.ecw")) << c.err();
    ASSERT_EQ(asked.size(), 18u);
    EXPECT_EQ(asked.front(), 0);
    EXPECT_EQ(asked.back(), 17);
    // 3 bands x 20 pixels x (0 + 1 + ... + 17)
    EXPECT_NE(kvtest::readFile(dir + "e.ecw").find("sum 9180"), std::string::npos);
  }
  {
    SCOPED_TRACE("ecwline-1.2 the continue event stops at line 5");
    TecwCompress c;
    TdibSection bm;
    bm.create(20, 18, 24);
    c.setBM(&bm);
    int32_t lines = 0;
    c.onFillLine = [&](TecwCompress& s) {
      lines++;
      s.fillLine(s);
    };
    c.onContinue = [&](TecwCompress& s) { s.abort = lines >= 5; };
    EXPECT_FALSE(c.saveToFile(dir + "stop.ecw"));
    EXPECT_EQ(lines, 5);
    EXPECT_FALSE(std::filesystem::exists(dir + "stop.ecw"));
  }
  {
    SCOPED_TRACE("ecwline-1.3 a line event that shortens the line stops it");
    TecwCompress c;
    c.setwidth(20);
    c.height = 18;
    c.onFillLine = [](TecwCompress& s) { s.rowBuf.resize(3); };
    EXPECT_FALSE(c.saveToFile(dir + "short.ecw"));
  }
  {
    SCOPED_TRACE("ecwline-1.4 fillLine of 24-bit and 8-bit sources");
    for (int32_t depth : {24, 8}) {
      TdibSection bm;
      ASSERT_TRUE(bm.create(3, 2, depth));
      if (depth == 8) bm.palette() = {0x000000, 0x0A141E}; // 0x00RRGGBB
      bm.fill(depth == 8 ? 0 : RGB(0, 0, 0));
      bm.setPixel(2, 1, RGB(10, 20, 30));
      TecwCompress c;
      c.setBM(&bm);
      EXPECT_EQ(c.fwidth, 3);
      EXPECT_EQ(c.height, 2);
      c.fline = 1;
      c.fillLine(c);
      EXPECT_EQ(c.rowBuf, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 30, 20, 10})) << depth;
      c.fline = 2; // outside: rowBuf untouched
      c.fillLine(c);
      EXPECT_EQ(c.rowBuf[6], 30);
    }
  }
  {
    SCOPED_TRACE("ecwline-1.5 nothing to compress");
    TecwCompress c;
    c.setwidth(-4);
    EXPECT_EQ(c.fwidth, 0);
    EXPECT_TRUE(c.rowBuf.empty());
    EXPECT_FALSE(c.saveToFile(dir + "none.ecw"));
  }
#endif
}

namespace {

// The window and view size the stand-in SDK was last asked for: left, top,
// right, bottom (inclusive cells), width, height.
std::vector<uint32_t> ecwLastWindow() {
  std::vector<uint32_t> w(6, 0);
#ifdef KV_FAKE_ECW_DIR
  void* h = dlopen(KV_FAKE_ECW_DIR "NCSecw.so", RTLD_NOW | RTLD_NOLOAD);
  if (!h) return w;
  if (auto f = reinterpret_cast<void (*)(uint32_t*)>(dlsym(h, "fakeEcwLastWindow"))) f(w.data());
  dlclose(h);
#endif
  return w;
}

} // namespace

// The raster-side reader: pixel boxes into bitmaps reduced and enlarged,
// bands of rows at full resolution into a bottom-up buffer, and a view's
// part drawn onto its canvas. The stand-in's line i, pixel j is blue i,
// green j, red 0x5A.
TEST(RasterEcw, boxesBandsAndViews) {
#ifndef KV_FAKE_ECW_DIR
  GTEST_SKIP() << "the stand-in ECW SDK is not built";
#else
  TecwFolder folder(KV_FAKE_ECW_DIR);
  const std::string dir = kvtest::freshDir("ecwread");
  kvtest::writeFile(dir + "a.ecw", "FAKEECW 40 20 3 0 1 -1 1000 2020 EPSG:27700\n");
  Tecw e;
  e.setname(dir + "a.ecw");
  ASSERT_EQ(e.fname, dir + "a.ecw") << e.err();
  EXPECT_EQ(e.BMProwL, 120);
  const struct {
    const char* id;
    TRect box;
    int32_t tw, th;
    std::vector<uint32_t> window;
  } cases[] = {
      {"ecwbox-1.1 reduced to half", {0, 0, 40, 20}, 20, 10, {0, 0, 39, 19, 20, 10}},
      {"ecwbox-1.2 1:1 part", {8, 4, 24, 12}, 16, 8, {8, 4, 23, 11, 16, 8}},
      {"ecwbox-1.3 enlarged: read at its own size", {2, 2, 7, 7}, 20, 20, {2, 2, 6, 6, 5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdibSection bm;
    bm.create(c.tw + 3, c.th + 3, 24);
    bm.fill(0xFFFFFF);
    ASSERT_TRUE(e.DrawToBMP(bm, c.tw, c.th, c.box)) << e.err();
    EXPECT_EQ(ecwLastWindow(), c.window);
    EXPECT_EQ(GetRValue(bm.pixel(c.tw - 1, c.th - 1)), 0x5A);
    EXPECT_EQ(GetGValue(bm.pixel(c.tw - 1, 0)), c.window[4] - 1);
    EXPECT_EQ(bm.pixel(c.tw, c.th), 0xFFFFFFu); // beyond the target size
  }
  TdibSection small;
  small.create(4, 4, 24);
  EXPECT_FALSE(e.DrawToBMP(small, 8, 8, TRect{0, 0, 8, 8}));   // target too small
  EXPECT_FALSE(e.DrawToBMP(small, 4, 4, TRect{50, 0, 60, 8})); // outside

  // A band of rows 3..6 of columns 5..9: line i in row 3 - i, from byte 15.
  std::vector<uint8_t> band(size_t(e.BMProwL) * 4, 0xEE);
  ASSERT_TRUE(e.GetBand(5, 10, 3, 4, band.data())) << e.err();
  EXPECT_EQ(ecwLastWindow(), (std::vector<uint32_t>{5, 3, 9, 6, 5, 4}));
  for (int32_t row = 0; row < 4; row++) {
    const uint8_t* p = band.data() + size_t(row) * size_t(e.BMProwL);
    EXPECT_EQ(p[14], 0xEE);
    EXPECT_EQ(p[15], 3 - row);       // blue: the line
    EXPECT_EQ(p[15 + 3 * 4 + 1], 4); // green: the last pixel
    EXPECT_EQ(p[15 + 3 * 5], 0xEE);
  }
  EXPECT_FALSE(e.GetBand(35, 41, 0, 2, band.data()));
  // Lines of a view set by hand.
  ASSERT_TRUE(e.prepareView(4, 2, 1000, 2000, 1));
  uint8_t line[12];
  EXPECT_EQ(e.getNextLine(line), 0);
  EXPECT_EQ(line[3 * 3 + 1], 3);
  EXPECT_FALSE(e.GetBand(0, 5, 19, 2, band.data()));
  // Windows starting west or north of the image: the indents count the view
  // pixels before the image's first column and row, which become 0.
  const struct {
    const char* id;
    int32_t w, h;
    double x1, y1, mp;
    int32_t xindent, yindent;
    std::vector<uint32_t> window;
  } indents[] = {
      {"ecwindent-1.1 10 pixels west", 20, 4, 990, 2000, 1, 10, 0, {0, 16, 9, 19, 10, 4}},
      {"ecwindent-1.2 2 pixels north", 4, 4, 1000, 2018, 1, 0, 2, {0, 0, 3, 1, 4, 2}},
      {"ecwindent-1.3 both, at 2 m", 10, 10, 990, 2006, 2, 5, 3, {0, 0, 9, 13, 5, 7}},
      {"ecwindent-1.4 inside", 4, 4, 1004, 2004, 1, 0, 0, {4, 12, 7, 15, 4, 4}},
  };
  for (const auto& c : indents) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(e.prepareView(c.w, c.h, c.x1, c.y1, c.mp));
    EXPECT_EQ(e.xindent, c.xindent);
    EXPECT_EQ(e.yindent, c.yindent);
    EXPECT_EQ(ecwLastWindow(), c.window);
  }
  EXPECT_FALSE(e.prepareView(4, 4, 900, 2000, 1)); // misses the image
  EXPECT_EQ(e.xindent, 0);

  // A 60 x 30 view at 1 m centred on the image's top-left corner: the image
  // fills the view's bottom-right quarter.
  TdibSection surface;
  surface.create(60, 30, 32);
  surface.fill(0xFFFFFF);
  Tcanvas canvas(&surface);
  Tview v;
  v.box = {0, 0, 60, 30};
  v.setmp(1);
  v.centrex = 1000;
  v.centrey = 2020;
  v.canvas = &canvas;
  ASSERT_TRUE(e.Draw(v)) << e.err();
  EXPECT_EQ(surface.pixel(29, 14), 0xFFFFFFu);
  EXPECT_EQ(GetRValue(surface.pixel(30, 15)), 0x5A);
  EXPECT_EQ(GetRValue(surface.pixel(59, 29)), 0x5A);
  EXPECT_EQ(surface.pixel(20, 25), 0xFFFFFFu);
  v.centrex = 5000;
  EXPECT_FALSE(e.Draw(v)); // outside

  // A raster image object of an ECW file reads only the box it draws.
  TbitMan& b = getBitman();
  Ttile t;
  ASSERT_TRUE(t.setfile(dir + "a.ecw"));
  TdibSection target;
  target.create(10, 5, 24);
  ASSERT_TRUE(t.DrawToBitmap(target, 10, 5, TRect{10, 4, 30, 14})) << t.err() << b.err();
  EXPECT_EQ(ecwLastWindow(), (std::vector<uint32_t>{10, 4, 29, 13, 10, 5}));
  EXPECT_EQ(GetRValue(target.pixel(9, 4)), 0x5A);
#endif
}

TEST(RasterEcw, readerWithoutTheSdk) {
  const std::string dir = kvtest::freshDir("noecwread");
  TecwFolder folder(dir);
  kvtest::writeFile(dir + "a.ecw", "FAKEECW 20 10 3 0 2 -2 1000 5020 EPSG:27700\n");
  Tecw e;
  EXPECT_FALSE(e.present());
  e.setname(dir + "a.ecw");
  EXPECT_TRUE(e.fname.empty());
  TdibSection bm;
  bm.create(4, 4, 24);
  EXPECT_FALSE(e.DrawToBMP(bm, 4, 4, TRect{0, 0, 4, 4}));
  uint8_t buf[64];
  EXPECT_FALSE(e.GetBand(0, 4, 0, 1, buf));
}
