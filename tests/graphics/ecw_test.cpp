// ECW and JPEG 2000 images without an ECW SDK: JPEG 2000 sizes judged by
// gdalinfo, ECW reported as unreadable, extracts writing nothing.
#include "graphics/r_ecw.h"

#include "graphics/r_imageFiles.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"

using namespace korvane;

TEST(Ecw, jpeg2000SizesAgreeWithGdalinfo) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("jp2");
  std::string ppm = "P6 37 21 255\n";
  for (int i = 0; i < 37 * 21 * 3; ++i) ppm += char(i * 7);
  kvtest::writeFile(dir + "s.ppm", ppm);
  for (const std::string name : {"a.jp2", "a.j2k"}) {
    SCOPED_TRACE(name);
    const std::string codec = name == "a.jp2" ? "CODEC=JP2" : "CODEC=J2K";
    ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", "-of", "JP2OpenJPEG", "-co", codec,
                               dir + "s.ppm", dir + name})
                  .exitCode,
              0);
    const fixtures::GdalInfo g = fixtures::gdalInfo(dir + name);
    ASSERT_TRUE(g.ok);
    int32_t w = 0, h = 0, b = 0;
    ASSERT_TRUE(GetJP2Size(dir + name, w, h, b));
    EXPECT_EQ(w, g.width);
    EXPECT_EQ(h, g.height);
    EXPECT_EQ(b, 3);
    // Cut short: a clean failure.
    const std::string bytes = kvtest::readFile(dir + name);
    for (size_t n = 0; n < std::min<size_t>(bytes.size(), 200); n += 7) {
      kvtest::writeFile(dir + "cut.jp2", bytes.substr(0, n));
      GetJP2Size(dir + "cut.jp2", w, h, b);
    }
  }
}

TEST(Ecw, unreadableWithoutSdk) {
  const std::string dir = kvtest::freshDir("ecw");
  kvtest::writeFile(dir + "x.ecw", std::string(64, '\x01'));
  EXPECT_FALSE(ecwValid());
  double x1, y1, x2, y2, mp;
  EXPECT_FALSE(getBounds(dir + "x.ecw", x1, y1, x2, y2, mp));
  EXPECT_EQ(imageFileError(), kEcwUnavailable);
  EXPECT_FALSE(getBounds(dir + "missing.ecw", x1, y1, x2, y2));
  TecwLite e;
  e.setname(dir + "x.ecw");
  EXPECT_TRUE(e.filename().empty());
  EXPECT_NE(e.err().find(kEcwUnavailable), std::string::npos);
  uint8_t buf[12 * 2];
  std::fill(std::begin(buf), std::end(buf), 7);
  EXPECT_EQ(e.GetExtract(buf + 12, 12, 2, 0, 0, 4, 2, 1.0), 12);
  EXPECT_EQ(buf[0] + buf[23], 14);        // nothing written
  EXPECT_TRUE(recognised(dir + "x.ecw")); // the name is accepted; reading is refused
}
