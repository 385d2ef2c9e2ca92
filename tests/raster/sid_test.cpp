// MrSID images through the stand-in SDK: the magnification chosen for a
// wanted pixel size, the extent from the pixel-centre origin, scenes at the
// image's edge, grey images, and loading through the raster manager.
#include <dlfcn.h>

#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_sid.h"
#include "raster/r_tile.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

std::vector<double> lastDecode() {
  std::vector<double> v(5, 0);
  void* h = dlopen(KV_FAKE_SID_DIR "ltidsdk.so", RTLD_NOW | RTLD_NOLOAD);
  if (!h) return v;
  if (auto f = reinterpret_cast<void (*)(double*)>(dlsym(h, "fakeSidLastDecode"))) f(v.data());
  dlclose(h);
  return v;
}

class TsidFolder {
public:
  explicit TsidFolder(const std::string& dir) : kept(os.basedir()), keptAddon(os.addonDir) {
    os.setBaseDir(dir);
    os.addonDir.clear();
  }
  ~TsidFolder() {
    os.setBaseDir(kept);
    os.addonDir = keptAddon;
  }

private:
  std::string kept, keptAddon;
};

} // namespace

TEST(Sid, magnificationForPixelSize) {
  const struct {
    const char* id;
    double fmpp, mp, mag;
  } cases[] = {
      {"mag-1.1 0.5 at 0.75", 0.5, 0.75, 0.5}, {"mag-1.2 0.5 at 0.25", 0.5, 0.25, 2},
      {"mag-1.3 0.5 at 0.2", 0.5, 0.2, 2},     {"mag-1.4 equal", 1, 1, 1},
      {"mag-1.5 1 at 3", 1, 3, 0.25},          {"mag-1.6 1 at 0.3", 1, 0.3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Tsid::magnification(c.fmpp, c.mp), c.mag);
  }
}

TEST(Sid, scenesThroughTheSdk) {
  TsidFolder folder(KV_FAKE_SID_DIR);
  const std::string dir = kvtest::freshDir("sid");
  kvtest::writeFile(dir + "a.sid", "FAKESID 200 100 3 1000.5 2099.5 1 0.125 8\n");
  kvtest::writeFile(dir + "g.sid", "FAKESID 200 100 1 1000.5 2099.5 1 0.125 8\n");
  Tsid s(KV_FAKE_SID_DIR);
  ASSERT_TRUE(s.valid()) << s.err();
  ASSERT_TRUE(s.setname(dir + "a.sid")) << s.err();
  EXPECT_EQ(s.fminx, 1000);
  EXPECT_EQ(s.fmaxy, 2100);
  EXPECT_EQ(s.fmaxx, 1200);
  EXPECT_EQ(s.fminy, 2000);
  {
    SCOPED_TRACE("scene-1.1 centred on the east edge: the overlapping half");
    TRect box{0, 0, 100, 100};
    int32_t cols = 0, rows = 0;
    ASSERT_TRUE(s.getScene(box, 1200, 2050, 1, cols, rows));
    EXPECT_EQ(cols, 50);
    EXPECT_EQ(rows, 100);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 50);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 100);
    EXPECT_EQ(lastDecode(), (std::vector<double>{150, 0, 50, 100, 1}));
  }
  {
    SCOPED_TRACE("scene-1.2 coarser: magnification 0.5");
    TRect box{0, 0, 50, 25};
    int32_t cols = 0, rows = 0;
    ASSERT_TRUE(s.getScene(box, 1100, 2050, 4, cols, rows));
    EXPECT_EQ(lastDecode()[4], 0.25);
    EXPECT_EQ(cols, 50);
    EXPECT_EQ(rows, 25);
  }
  {
    SCOPED_TRACE("scene-1.3 outside the image");
    TRect box{0, 0, 10, 10};
    int32_t cols = 0, rows = 0;
    EXPECT_FALSE(s.getScene(box, 5000, 2050, 1, cols, rows));
  }
  {
    SCOPED_TRACE("scene-1.4 a one-band image is drawn grey");
    Tsid g(KV_FAKE_SID_DIR);
    ASSERT_TRUE(g.setname(dir + "g.sid"));
    TdibSection bm;
    bm.create(20, 10, 24);
    ASSERT_TRUE(g.DrawToBMP(bm, 1010, 2095, 1));
    EXPECT_EQ(bm.pixel(7, 3), RGB(7, 7, 7));
  }
  {
    SCOPED_TRACE("manager-1.1 calibration and loading");
    TbitMan b;
    ASSERT_TRUE(b.sidPresent());
    int32_t w = 0, h = 0;
    double x1, y1, x2, y2, mp;
    ASSERT_TRUE(b.calibrated(dir + "a.sid", w, h, x1, y1, x2, y2, mp)) << b.err();
    EXPECT_EQ(b.calibType, calib_integral);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(x1, 1000);
    EXPECT_EQ(y1, 2000);
    TdibSection bm;
    ASSERT_TRUE(b.GetAsBmp(bm, dir + "a.sid")) << b.err();
    ASSERT_EQ(bm.width(), 200);
    EXPECT_EQ(bm.pixel(7, 3), RGB(7, 3, 0x33));
    TdibSection part;
    ASSERT_TRUE(b.GetAsBmp(part, dir + "a.sid", TRect{10, 20, 30, 30}));
    EXPECT_EQ(part.width(), 20);
    EXPECT_EQ(part.pixel(0, 0), RGB(0, 0, 0x33));
    EXPECT_EQ(lastDecode()[0], 10);
    EXPECT_EQ(lastDecode()[1], 20);
  }
}

// A raster image object of a MrSID file decodes at the size it draws: a
// quarter-size drawing asks the SDK for magnification 0.25.
TEST(Sid, tileDecodesForItsTarget) {
  TsidFolder folder(KV_FAKE_SID_DIR);
  freeBitman(); // the shared manager looks for the SDK when it is made
  const std::string dir = kvtest::freshDir("sidtile");
  kvtest::writeFile(dir + "a.sid", "FAKESID 200 100 3 1000.5 2099.5 1 0.125 8\n");
  Ttile t;
  ASSERT_TRUE(t.setfile(dir + "a.sid"));
  EXPECT_EQ(t.width, 200);
  TdibSection target;
  target.create(50, 25, 24);
  target.fill(0xFFFFFF);
  ASSERT_TRUE(t.DrawToBitmap(target, 50, 25, TRect{0, 0, 200, 100})) << t.err();
  EXPECT_EQ(lastDecode()[4], 0.25);
  EXPECT_DOUBLE_EQ(t.centrex, 1100);
  EXPECT_DOUBLE_EQ(t.centrey, 2050);
  int32_t blank = 0;
  for (int32_t y = 0; y < 25; y++)
    for (int32_t x = 0; x < 50; x++) blank += GetBValue(target.pixel(x, y)) != 0x33;
  EXPECT_EQ(blank, 0);
  t.clear();
  freeBitman();
}

TEST(Sid, refusedWithoutTheSdk) {
  const std::string dir = kvtest::freshDir("nosid");
  TsidFolder folder(dir);
  kvtest::writeFile(dir + "a.sid", "FAKESID 200 100 3 1000.5 2099.5 1 0.125 8\n");
  Tsid s(dir);
  EXPECT_FALSE(s.valid());
  EXPECT_FALSE(s.setname(dir + "a.sid"));
  TbitMan b;
  EXPECT_FALSE(b.sidPresent());
  EXPECT_FALSE(b.calibrated(dir + "a.sid"));
  TdibSection bm;
  EXPECT_FALSE(b.GetAsBmp(bm, dir + "a.sid"));
}
