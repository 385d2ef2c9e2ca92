// Image file probing: types from names, sizes and depths of a corpus made by
// GDAL (judged by gdalinfo), hand-made headers, and files cut short or lying.
#include "graphics/r_imageFiles.h"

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
