// ECW files through the stand-in SDK that the graphics tests build: the
// calibration search reads their extent (feet converted), the loader reads
// them whole, and without the SDK they are refused with "ecw absent".
#include <dlfcn.h>

#include <cmath>
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_ecw.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_ecwCompress.h"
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
