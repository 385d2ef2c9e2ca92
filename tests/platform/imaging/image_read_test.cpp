// Decoding every format against the pixels GDAL or ImageMagick decode from
// the same file, and probing headers without decoding.
#include <cstdlib>

#include "platform/core/pl_error.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/image/kvimage.h"
#include "tests/common/kvtest.h"
#include "tests/platform/imaging/imaging_corpus.h"

using namespace korvane;
using kvimg::Judge;

namespace {

struct ReadCase {
  const char* id;
  const char* file;
  Judge judge;
  int bitCount;  // depth of the decoded bitmap
  int tolerance; // per channel, 0 for lossless formats
  TimageColour colour;
  int bitDepth; // as the probe reports it
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
  return os << c.id;
}

const ReadCase kReadCases[] = {
    {"bmp-1", "b1.bmp", Judge::gdal, 1, 0, TimageColour::bilevel, 1},
    {"bmp-4", "b4.bmp", Judge::gdal, 8, 0, TimageColour::palette, 4},
    {"bmp-8", "b8.bmp", Judge::gdal, 8, 0, TimageColour::palette, 8},
    {"bmp-8rle", "b8rle.bmp", Judge::magick, 8, 0, TimageColour::palette, 8},
    {"bmp-16", "b16.bmp", Judge::magick, 24, 5, TimageColour::rgb, 16},
    {"bmp-24", "b24.bmp", Judge::gdal, 24, 0, TimageColour::rgb, 24},
    {"bmp-24v5", "b24v5.bmp", Judge::magick, 24, 0, TimageColour::rgb, 24},
    {"bmp-32", "b32.bmp", Judge::magick, 32, 0, TimageColour::rgba, 32},
    {"png-24", "p24.png", Judge::gdal, 24, 0, TimageColour::rgb, 24},
    {"png-32", "p32.png", Judge::gdal, 32, 0, TimageColour::rgba, 32},
    {"png-48", "p48.png", Judge::gdal, 24, 0, TimageColour::rgb, 48},
    {"png-grey16", "p16g.png", Judge::gdal, 8, 0, TimageColour::grey, 16},
    {"png-pal", "p8.png", Judge::gdal, 8, 0, TimageColour::palette, 8},
    {"png-grey", "p8g.png", Judge::gdal, 8, 0, TimageColour::grey, 8},
    {"png-interlaced", "pi.png", Judge::gdal, 24, 0, TimageColour::rgb, 24},
    {"png-1", "p1.png", Judge::magick, 1, 0, TimageColour::bilevel, 1},
    {"png-grey4", "p4g.png", Judge::magick, 8, 0, TimageColour::grey, 4},
    {"jpeg-baseline", "j.jpg", Judge::gdal, 24, 2, TimageColour::rgb, 24},
    {"jpeg-progressive", "jp.jpg", Judge::gdal, 24, 2, TimageColour::rgb, 24},
    {"jpeg-grey", "jg.jpg", Judge::gdal, 8, 2, TimageColour::grey, 8},
    {"jpeg-cmyk", "jc.jpg", Judge::gdal, 24, 3, TimageColour::cmyk, 32},
    {"gif", "g.gif", Judge::gdal, 8, 0, TimageColour::palette, 8},
    {"gif-interlaced", "gi.gif", Judge::gdal, 8, 0, TimageColour::palette, 8},
    {"tiff-lzw", "t_lzw.tif", Judge::gdal, 24, 0, TimageColour::rgb, 24},
    {"tiff-tiled-deflate", "t_tiled.tif", Judge::gdal, 24, 0, TimageColour::rgb, 24},
    {"tiff-big-endian-packbits", "t_be.tif", Judge::gdal, 24, 0, TimageColour::rgb, 24},
    {"tiff-jpeg", "t_jpeg.tif", Judge::gdal, 24, 2, TimageColour::rgb, 24},
    {"tiff-planar", "t_planar.tif", Judge::gdal, 24, 0, TimageColour::rgb, 24},
    {"tiff-rgba", "t_rgba.tif", Judge::gdal, 32, 0, TimageColour::rgba, 32},
    {"tiff-palette", "t_pal.tif", Judge::gdal, 8, 0, TimageColour::palette, 8},
    {"tiff-grey16", "t_g16.tif", Judge::gdal, 8, 0, TimageColour::grey, 16},
    {"tiff-grey16-tiled-be-predictor", "t_g16tbe.tif", Judge::gdal, 8, 0, TimageColour::grey, 16},
    {"tiff-1", "t_1.tif", Judge::magick, 1, 0, TimageColour::bilevel, 1},
    {"tiff-magick-be-lzw", "t_im.tif", Judge::magick, 24, 0, TimageColour::rgb, 24},
    {"tiff-cmyk", "t_cmyk.tif", Judge::magick, 24, 1, TimageColour::cmyk, 32},
};

class ReadCorpus : public ::testing::TestWithParam<ReadCase> {};

} // namespace

TEST_P(ReadCorpus, MatchesTheJudge) {
  const ReadCase& c = GetParam();
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("gdal_translate");
  const std::string path = kvimg::corpusFile(c.file);
  ASSERT_FALSE(path.empty()) << kvimg::lastToolError();
  const kvimg::Decoded ref = kvimg::decodeWith(c.judge, path);
  ASSERT_TRUE(ref.ok) << ref.error;

  TimageInfo probe;
  ASSERT_TRUE(probeImage(path, probe)) << platform::lastError();
  EXPECT_EQ(probe.width, ref.width);
  EXPECT_EQ(probe.height, ref.height);
  EXPECT_EQ(probe.colour, c.colour);
  EXPECT_EQ(probe.bitDepth, c.bitDepth);

  TdibSection dib;
  TimageInfo info;
  ASSERT_TRUE(readImage(path, dib, nullptr, &info)) << platform::lastError();
  EXPECT_EQ(dib.width(), ref.width);
  EXPECT_EQ(dib.height(), ref.height);
  EXPECT_EQ(dib.bitCount(), c.bitCount);
  EXPECT_EQ(info.width, probe.width);
  EXPECT_EQ(kvimg::countDiff(dib, ref, c.tolerance, std::string("read-") + c.id), 0);

  // The same bytes from memory, forced to 24 bits, give the same colours.
  const std::string bytes = kvtest::readFile(path);
  TimageReadOptions force;
  force.force24 = true;
  TdibSection d24;
  ASSERT_TRUE(
      readImageMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d24, &force))
      << platform::lastError();
  EXPECT_EQ(d24.bitCount(), 24);
  kvimg::Decoded opaque = ref;
  opaque.hasAlpha = false;
  EXPECT_EQ(kvimg::countDiff(d24, opaque, c.tolerance, std::string("read24-") + c.id), 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ReadCorpus, ::testing::ValuesIn(kReadCases), [](const auto& info) {
  std::string s = info.param.id;
  for (auto& ch : s)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
});

TEST(ImageRead, FormatIsToldByContentNotName) {
  const struct {
    const char* id;
    std::string bytes;
    TimageFormat format;
  } cases[] = {
      {"detect-1", std::string("\x89PNG\r\n\x1a\n....", 12), TimageFormat::png},
      {"detect-2", std::string("\xFF\xD8\xFF\xE0....", 8), TimageFormat::jpeg},
      {"detect-3", "GIF89a......", TimageFormat::gif},
      {"detect-4", std::string("II*\0....", 8), TimageFormat::tiff},
      {"detect-5", std::string("MM\0*....", 8), TimageFormat::tiff},
      {"detect-6", std::string("II+\0....", 8), TimageFormat::tiff},
      {"detect-7", std::string("BM") + std::string(40, '\0'), TimageFormat::bmp},
      {"detect-8", "BM", TimageFormat::unknown},
      {"detect-9", "hello world!", TimageFormat::unknown},
      {"detect-10", "", TimageFormat::unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(detectImageFormat(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
              c.format);
  }
  const std::string dir = kvtest::freshDir("detect");
  kvtest::writeFile(dir + "picture.png", "GIF89a\x01\x00\x01\x00\x00\x00\x00");
  EXPECT_EQ(detectImageFormat(dir + "picture.png"), TimageFormat::gif);
  EXPECT_EQ(detectImageFormat(dir + "missing.png"), TimageFormat::unknown);
  TdibSection d;
  EXPECT_FALSE(readImage(dir + "missing.png", d));
  EXPECT_NE(platform::lastError().find("missing.png"), std::string::npos);
}

TEST(ImageRead, TransparentPaletteIndexIsReported) {
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("transparent");
  for (const std::string name : {"t.gif", "t.png"}) {
    SCOPED_TRACE(name);
    const std::string file = dir + name;
    const std::string target = (name == "t.png" ? "PNG8:" : "") + file;
    // Two colours; red is made transparent.
    auto r = kvtest::runTool({"convert", "-size", "6x4", "xc:red", "-fill", "blue", "-draw",
                              "rectangle 0,0 2,3", "-transparent", "red", target});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TimageInfo probe, info;
    ASSERT_TRUE(probeImage(file, probe)) << platform::lastError();
    TdibSection d;
    ASSERT_TRUE(readImage(file, d, nullptr, &info)) << platform::lastError();
    ASSERT_EQ(d.bitCount(), 8);
    ASSERT_GE(info.transparentIndex, 0);
    EXPECT_EQ(probe.transparentIndex, info.transparentIndex);
    EXPECT_FALSE(info.hasAlpha);
    EXPECT_EQ(d.scanLine(0)[5], info.transparentIndex); // the red part
    EXPECT_NE(d.scanLine(0)[0], info.transparentIndex); // the blue part
    EXPECT_EQ(d.pixel(0, 0), RGB(0, 0, 255));
  }
}

TEST(ImageRead, TestBitmapsAreSavedForInspection) {
  const std::string dir = kvtest::freshDir("test-output");
  setenv("KORVANE_TEST_OUTPUT", (dir + "sub").c_str(), 1);
  const TdibSection bm = kvimg::patternBitmap(32);
  ASSERT_TRUE(kvtest::saveBitmapPng(bm, "pattern"));
  unsetenv("KORVANE_TEST_OUTPUT");
  TdibSection back;
  ASSERT_TRUE(readImage(dir + "sub/pattern.png", back)) << platform::lastError();
  EXPECT_EQ(kvtest::countDifferentPixels(bm, back, 0), 0);
  back.scanLine(3)[7 * 4 + 3] ^= 0x40; // alpha only
  back.scanLine(5)[0] ^= 0x02;         // blue off by 2
  EXPECT_EQ(kvtest::countDifferentPixels(bm, back, 0), 2);
  EXPECT_EQ(kvtest::countDifferentPixels(bm, back, 2), 1);
  EXPECT_EQ(kvtest::countDifferentPixels(bm, TdibSection(3, 3, 24), 0), kvimg::kW * kvimg::kH);
}

TEST(ImageRead, PixelLimitAndWindow) {
  KV_NEED_TOOL("convert");
  for (const char* file : {"b24.bmp", "p24.png", "j.jpg", "g.gif", "t_lzw.tif"}) {
    SCOPED_TRACE(file);
    const std::string path = kvimg::corpusFile(file);
    ASSERT_FALSE(path.empty()) << kvimg::lastToolError();
    TdibSection whole;
    ASSERT_TRUE(readImage(path, whole)) << platform::lastError();

    TimageReadOptions small;
    small.maxPixels = kvimg::kW * kvimg::kH - 1;
    TdibSection keep(3, 3, 24);
    EXPECT_FALSE(readImage(path, keep, &small));
    EXPECT_NE(platform::lastError().find("over the limit"), std::string::npos)
        << platform::lastError();
    EXPECT_EQ(keep.width(), 3); // a failed read leaves the bitmap alone

    TimageReadOptions win;
    win.window = TRect{90, 50, 120, 70}; // clamped to the image
    TdibSection part;
    ASSERT_TRUE(readImage(path, part, &win)) << platform::lastError();
    ASSERT_EQ(part.width(), kvimg::kW - 90);
    ASSERT_EQ(part.height(), kvimg::kH - 50);
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x)
        ASSERT_EQ(part.pixel(x, y), whole.pixel(90 + x, 50 + y));
    win.window = TRect{200, 0, 300, 10};
    EXPECT_FALSE(readImage(path, part, &win));
  }
}
