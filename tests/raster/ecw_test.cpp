// ECW files through the stand-in SDK that the graphics tests build: the
// calibration search reads their extent (feet converted), the loader reads
// them whole, and without the SDK they are refused with "ecw absent".
#include <cmath>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_ecw.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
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
    // The stand-in's line i, pixel j: blue i, green j, red 0x5A. The file
    // view reads one cell less than the window across and down, so the last
    // column and row stay white.
    EXPECT_EQ(bm.pixel(7, 3), RGB(0x5A, 7, 3));
    EXPECT_EQ(bm.pixel(18, 8), RGB(0x5A, 18, 8));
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
