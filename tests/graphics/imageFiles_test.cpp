// Image file probing: types from names, sizes and depths of a corpus made by
// GDAL (judged by gdalinfo), hand-made headers, and files cut short or lying.
#include "graphics/r_imageFiles.h"
#include "graphics/r_georef.h"

#include <sys/resource.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"
#include "tests/graphics/imageFixtures.h"

using namespace korvane;
using fixtures::TifField;

namespace {

// A 70 x 40 RGB source as a binary PPM, which every GDAL reads.
std::string makeSource(const std::string& dir) {
  const int w = 70, h = 40;
  std::string d = "P6 70 40 255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) d += char((x * 3 + y * 5 + c * 40) % 256);
  kvtest::writeFile(dir + "src.ppm", d);
  return dir + "src.ppm";
}

bool translate(const std::vector<std::string>& args, const std::string& src,
               const std::string& dst) {
  std::vector<std::string> a = {"gdal_translate", "-q"};
  a.insert(a.end(), args.begin(), args.end());
  a.push_back(src);
  a.push_back(dst);
  return kvtest::runTool(a).exitCode == 0;
}

} // namespace

TEST(ImageFiles, typeFromName) {
  const struct {
    const char* name;
    int32_t type;
  } cases[] = {{"photo.JPG", 5}, {"photo.jpeg", 5}, {"photo.JPEG", 5}, {"scan.tiff", 4},
               {"scan.TIF", 4},  {"scan.gif", 0},   {"notes.txt", 0},  {"mapbmp", 3},
               {"a.ecw", 14},    {"a.jp2", 100},    {"a.J2K", 210},    {"set.ZQtiles", 215},
               {"a.png", 0},     {"", 0},           {"ff", 0}};
  for (const auto& c : cases) EXPECT_EQ(getfiletype(c.name), c.type) << c.name;
}

// The corpus: each file made by gdal_translate (or by our encoder where GDAL
// cannot write the depth), probed by us and by gdalinfo.
TEST(ImageFiles, corpusAgreesWithGdalinfo) {
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("probe");
  const std::string src = makeSource(dir);
  {
    TdibSection mono(70, 40, 1), rgba(70, 40, 32);
    ASSERT_TRUE(writeBmp(dir + "b1.bmp", mono));
    ASSERT_TRUE(writeBmp(dir + "b32.bmp", rgba));
  }
  const struct {
    const char* id;
    const char* file;
    std::vector<std::string> args; // empty: made above
    int32_t depth;
    bool gdalDepth; // gdalinfo's band bits give the depth too
  } cases[] = {
      {"bmp-1", "b1.bmp", {}, 1, false},
      {"bmp-8", "b8.bmp", {"-of", "BMP", "-b", "1"}, 8, true},
      {"bmp-24", "b24.bmp", {"-of", "BMP"}, 24, true},
      {"bmp-32", "b32.bmp", {}, 32, false},
      {"jpeg-prog", "p.jpg", {"-of", "JPEG", "-co", "PROGRESSIVE=ON"}, 24, true},
      {"jpeg-grey", "g.jpg", {"-of", "JPEG", "-b", "1"}, 8, true},
      {"png-wide", "w.png", {"-of", "PNG", "-outsize", "70000", "2"}, 0, false},
      {"tif-le", "le.tif", {"-of", "GTiff"}, 24, true},
      {"tif-be", "be.tif", {"-of", "GTiff", "-co", "ENDIANNESS=BIG"}, 24, true},
      {"tif-tiled",
       "t.tif",
       {"-of", "GTiff", "-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16"},
       24,
       true},
      {"tif-1bit", "m.tif", {"-of", "GTiff", "-b", "1", "-co", "NBITS=1"}, 1, true},
      {"tif-rgba", "a.tif", {"-of", "GTiff", "-b", "1", "-b", "2", "-b", "3", "-b", "1"}, 32, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = dir + c.file;
    if (!c.args.empty()) {
      ASSERT_TRUE(translate(c.args, src, path));
    }
    const fixtures::GdalInfo g = fixtures::gdalInfo(path);
    ASSERT_TRUE(g.ok);
    int32_t w = 0, h = 0, d = 0;
    const std::string ext = path.substr(path.size() - 3);
    if (ext == "bmp") {
      ASSERT_TRUE(GetBmpSize(path, w, h, d));
    } else if (ext == "jpg") {
      ASSERT_TRUE(GetJPGSize(path, w, h));
      d = lastDepth;
    } else if (ext == "png") {
      ASSERT_TRUE(GetPNGSize(path, w, h));
      d = c.depth;
    } else {
      ASSERT_TRUE(GetTifSize(path, w, h, d));
      EXPECT_EQ(getTiffDepth(path), d);
    }
    EXPECT_EQ(w, g.width);
    EXPECT_EQ(std::abs(h), g.height);
    EXPECT_EQ(d, c.depth);
    if (c.gdalDepth) {
      EXPECT_EQ(d, g.depth);
    }
  }
  // The stream forms agree with the file forms.
  std::ifstream f(dir + "be.tif", std::ios::binary);
  int32_t w = 0, h = 0, d = 0;
  ASSERT_TRUE(GetTifSize(f, w, h, d));
  EXPECT_EQ(w * 1000 + h, 70040);
  EXPECT_EQ(d, 24);
  // Accepted depths: 1, 8, 24, 32; JPEG names without opening the file.
  EXPECT_TRUE(recognised(dir + "b1.bmp"));
  EXPECT_TRUE(recognised(dir + "b32.bmp"));
  EXPECT_TRUE(recognised(dir + "m.tif"));
  EXPECT_TRUE(recognised(dir + "nowhere.jpg"));
  EXPECT_TRUE(recognised(dir + "nowhere.ecw"));
  EXPECT_FALSE(recognised(dir + "w.png"));
  ASSERT_TRUE(translate({"-of", "GTiff", "-ot", "UInt16", "-b", "1"}, src, dir + "u16.tif"));
  EXPECT_FALSE(recognised(dir + "u16.tif"));
  EXPECT_EQ(lastDepth, 16);
}

TEST(ImageFiles, handMadeHeaders) {
  // A bilevel TIFF without bits and samples tags has depth 1; a LONG width
  // above 65,535 is read whole; both byte orders agree.
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    std::istringstream s(fixtures::makeTiff(big, {{{256, 4, {70000}}, {257, 3, {9}}}}));
    int32_t w, h, d = 0;
    ASSERT_TRUE(GetTifSize(s, w, h, d));
    EXPECT_EQ(w, 70000);
    EXPECT_EQ(h, 9);
    EXPECT_EQ(d, 1);
  }
  // JPEG: SOI, an APP0 segment, a restart marker, then SOF2 (progressive)
  // gives its size; SOF9 (arithmetic) is skipped and gives none.
  auto jpeg = [](uint8_t sof) {
    std::string j = "\xFF\xD8\xFF\xE0";
    j += std::string("\x00\x04\x00\x00", 4);
    j += "\xFF\xD0";
    j += "\xFF";
    j += char(sof);
    j += std::string("\x00\x0B\x08\x01\x2C\x02\x58\x03", 8); // 300 high, 600 wide, 3 components
    j += std::string(40, '\0');
    return j;
  };
  int32_t w = 0, h = 0;
  std::istringstream p(jpeg(0xC2));
  ASSERT_TRUE(GetJPGSize(p, w, h));
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 300);
  EXPECT_EQ(lastDepth, 24);
  std::istringstream a(jpeg(0xC9));
  EXPECT_FALSE(GetJPGSize(a, w, h));
  EXPECT_EQ(a.tellg(), 0);
  // A BMP with bit count 0 is 24-bit.
  std::string bmp(54, '\0');
  bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[18] = 5, bmp[22] = char(0xFD), bmp[23] = char(0xFF),
  bmp[24] = char(0xFF), bmp[25] = char(0xFF);
  std::istringstream b(bmp);
  int32_t d = 0;
  ASSERT_TRUE(GetBmpSize(b, w, h, d));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, -3);
  EXPECT_EQ(d, 24);
}

// Files that lie: directories pointing outside the file or at themselves, a
// PNG width beyond 31 bits, JPEG segment lengths past the end. Each probe
// fails with a cause and touches nothing outside the file (sanitizer build).
TEST(ImageFiles, lyingAndTruncatedFilesFail) {
  std::string tif = fixtures::makeTiff(
      false, {{{256, 3, {10}}, {257, 3, {10}}, {258, 3, {8, 8, 8}}, {277, 3, {3}}}});
  int32_t w, h, d;
  std::string bad = tif;
  bad[4] = char(0xF0); // first directory beyond the end
  std::istringstream s1(bad);
  EXPECT_FALSE(GetTifSize(s1, w, h, d));
  EXPECT_EQ(w, -1);
  EXPECT_FALSE(imageFileError().empty());
  bad = tif;
  bad[8] = char(0xFF), bad[9] = char(0x7F); // 32,767 entries
  std::istringstream s2(bad);
  EXPECT_FALSE(GetTifSize(s2, w, h, d));

  std::string png(std::begin(ValidSig), std::end(ValidSig));
  png += std::string("\0\0\0\x0DIHDR\x80\0\0\0\0\0\0\x02", 16);
  std::istringstream p(png);
  w = h = 7;
  EXPECT_FALSE(GetPNGSize(p, w, h));
  EXPECT_EQ(w, 7);

  std::string jpg = "\xFF\xD8\xFF\xE1\x7F\xFF" + std::string(40, '\0');
  std::istringstream j(jpg);
  EXPECT_FALSE(GetJPGSize(j, w, h));

  // Every prefix of a valid file either fails or reads what is there.
  for (size_t n = 0; n < tif.size(); ++n) {
    std::istringstream c(tif.substr(0, n));
    GetTifSize(c, w, h, d);
    std::istringstream c2(png.substr(0, std::min(n, png.size())));
    GetPNGSize(c2, w, h);
    std::istringstream c3(jpg.substr(0, std::min(n, jpg.size())));
    GetJPGSize(c3, w, h);
    std::istringstream c4(std::string(54, '\x28').substr(0, std::min<size_t>(n, 54)));
    GetBmpSize(c4, w, h, d);
  }
  EXPECT_FALSE(GetBmpSize("/nonexistent/x.bmp", w, h, d));
  EXPECT_NE(imageFileError().find("cannot open"), std::string::npos);
}

namespace {

// Rewrites the type and count of a tag in the first directory of a
// little-endian classic TIFF made by makeTiff (directory at offset 8).
std::string patchEntry(std::string tif, uint16_t tag, uint16_t type, uint32_t count) {
  const int n = uint8_t(tif[8]) | uint8_t(tif[9]) << 8;
  for (int i = 0; i < n; ++i) {
    const size_t at = 10 + size_t(i) * 12;
    if ((uint8_t(tif[at]) | uint8_t(tif[at + 1]) << 8) != tag) continue;
    tif[at + 2] = char(type), tif[at + 3] = char(type >> 8);
    for (int k = 0; k < 4; ++k) tif[at + 4 + k] = char(count >> (8 * k));
  }
  return tif;
}

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

} // namespace

// Headers whose counts, sizes and heights sit at their limits fail at once and
// in bounded memory; a damaged description does not cost a GeoTIFF its
// georeference; a directory entry count beyond the file is refused before
// anything is allocated for it.
TEST(ImageFiles, hostileHeadersFailAtOnce) {
  const std::string dir = kvtest::freshDir("hostile");
  const std::vector<TifField> geo = {{256, 3, {100}},
                                     {257, 3, {50}},
                                     {270, 2, {}, std::string(2600, 'd')},
                                     {33550, 12, {2, 2, 0}},
                                     {33922, 12, {0, 0, 0, 1000, 2000, 0}}};
  const long before = peakKb();
  // tiff-1: the description claims 4 GiB of text.
  const std::string desc4g = patchEntry(fixtures::makeTiff(false, {geo}), 270, 2, 0xFFFFFFFFu);
  EXPECT_GT(desc4g.size(), 2700u);
  kvtest::writeFile(dir + "desc.tif", desc4g);
  double x1, y1, x2, y2, mp;
  int32_t w, h, d;
  std::string text;
  EXPECT_TRUE(GetGeoTiff(dir + "desc.tif", x1, y1, x2, y2, mp, w, h, text));
  EXPECT_EQ(x1, 1000);
  EXPECT_EQ(y1, 1900);
  EXPECT_EQ(text, "");
  EXPECT_LT(peakKb() - before, 200 * 1024) << "memory grew by the claimed count";

  const struct {
    const char* id;
    std::string tif;
    const char* cause; // part of the expected error
  } tifs[] = {
      // tiff-2: samples x bits wraps 32 bits to 24.
      {"depth-wrap",
       fixtures::makeTiff(false,
                          {{{256, 3, {4}}, {257, 3, {4}}, {258, 4, {536870915}}, {277, 4, {8}}}}),
       "out of range"},
      {"nan-width", fixtures::makeTiff(false, {{{256, 12, {NAN}}, {257, 3, {4}}}}), "out of range"},
      {"huge-height", fixtures::makeTiff(false, {{{256, 3, {4}}, {257, 12, {1e300}}}}),
       "out of range"},
      {"count-past-end",
       patchEntry(fixtures::makeTiff(false, {{{256, 3, {4}}, {257, 3, {4}}}}), 256, 4, 0x40000000u),
       "outside the file"},
  };
  // BigTIFF: header "II", 43, 8, 0, first directory at 16; there a 64-bit
  // entry count at its limit, or a first offset far past the end.
  const std::string big = std::string("II\x2B\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16);
  const std::string bigTifs[][2] = {
      {big + std::string(8, '\xFF') + std::string(40, '\0'), "runs past the end"},
      {big.substr(0, 8) + std::string(7, '\0') + '\x7F' + std::string(40, '\0'),
       "outside the file"},
      {big.substr(0, 4) + std::string("\x04\0\0\0", 4) + big.substr(8) + std::string(40, '\0'),
       "offset size"},
  };
  for (const auto& b : bigTifs) {
    SCOPED_TRACE(b[1]);
    std::istringstream s(b[0]);
    EXPECT_FALSE(GetTifSize(s, w, h, d));
    EXPECT_NE(imageFileError().find(b[1]), std::string::npos) << imageFileError();
  }
  for (const auto& c : tifs) {
    SCOPED_TRACE(c.id);
    std::istringstream s(c.tif);
    EXPECT_FALSE(GetTifSize(s, w, h, d));
    EXPECT_NE(imageFileError().find(c.cause), std::string::npos) << imageFileError();
    kvtest::writeFile(dir + "t.tif", c.tif);
    EXPECT_FALSE(recognised(dir + "t.tif"));
  }

  // GeoTIFF: a NaN scale, and a geo-key directory whose key count is negative.
  auto withGeo = [&](std::vector<TifField> extra) {
    std::vector<TifField> f = {
        {256, 3, {100}}, {257, 3, {50}}, {33922, 12, {0, 0, 0, 1000, 2000, 0}}};
    f.insert(f.end(), extra.begin(), extra.end());
    return fixtures::makeTiff(false, {f});
  };
  kvtest::writeFile(dir + "g.tif", withGeo({{33550, 12, {NAN, NAN, 0}}}));
  EXPECT_FALSE(GetGeoTiff(dir + "g.tif", x1, y1, x2, y2, mp));
  EXPECT_NE(imageFileError().find("not a finite number"), std::string::npos);
  kvtest::writeFile(
      dir + "g.tif",
      patchEntry(withGeo({{33550, 12, {2, 2, 0}}, {34735, 3, {1, 1, 0, 65535, 1025, 0, 1, 1}}}),
                 34735, 8, 8));
  EXPECT_FALSE(GetGeoTiff(dir + "g.tif", x1, y1, x2, y2, mp));
  EXPECT_NE(imageFileError().find("key count"), std::string::npos);

  // BMP probe: the signature and the sizes are checked.
  auto bmp = [](const char* sig, int32_t wd, int32_t ht, uint16_t bits) {
    std::string b(54, '\0');
    b[0] = sig[0], b[1] = sig[1], b[14] = 40, b[26] = 1;
    for (int k = 0; k < 4; ++k) b[18 + k] = char(uint32_t(wd) >> (8 * k));
    for (int k = 0; k < 4; ++k) b[22 + k] = char(uint32_t(ht) >> (8 * k));
    b[28] = char(bits), b[29] = char(bits >> 8);
    return b;
  };
  std::string png(std::begin(ValidSig), std::end(ValidSig));
  png += std::string("\0\0\0\x0DIHDR\0\0\x10\0\x02\x08\x10\0\x08\x02\0\0\0", 21);
  const struct {
    const char* id;
    std::string bytes;
  } bmps[] = {
      {"png", png},
      {"zeros-30", std::string(30, '\0')},
      {"height-int-min", bmp("BM", 4, INT32_MIN, 24)},
      {"width-zero", bmp("BM", 0, 4, 24)},
      {"bits-7", bmp("BM", 4, 4, 7)},
  };
  for (const auto& c : bmps) {
    SCOPED_TRACE(c.id);
    std::istringstream s(c.bytes);
    w = h = d = 7;
    EXPECT_FALSE(GetBmpSize(s, w, h, d));
    EXPECT_EQ(w, 7);
    kvtest::writeFile(dir + "b.bmp", c.bytes);
    EXPECT_FALSE(recognised(dir + "b.bmp"));
    EXPECT_FALSE(getCalibration(dir + "b.bmp", x1, y1, x2, y2, mp));
  }
  EXPECT_LT(peakKb() - before, 200 * 1024);
}
