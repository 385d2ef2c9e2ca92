// Encoders: byte-exact BMP headers, files that GDAL opens with the right size,
// bands and pixels, round trips through our own decoders, and failures that
// leave an existing file alone.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/pl_error.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/image/kvimage.h"
#include "tests/common/kvtest.h"
#include "tests/platform/imaging/imaging_corpus.h"

using namespace korvane;

namespace {

uint32_t le32At(const std::string& s, size_t off) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + off, 4);
  return v;
}

// 8-bit bitmap with a palette of 256 distinct colours, or the grey ramp.
TdibSection indexed8(bool grey) {
  TdibSection d(kvimg::kW, kvimg::kH, 8);
  if (!grey)
    for (uint32_t i = 0; i < 256; ++i)
      d.palette()[i] = (i << 16) | (((i * 37) & 255) << 8) | (255 - i);
  for (int y = 0; y < kvimg::kH; ++y)
    for (int x = 0; x < kvimg::kW; ++x) d.scanLine(y)[x] = uint8_t(x * 3 + y * 7);
  return d;
}

TdibSection indexed4() {
  TdibSection d(kvimg::kW, kvimg::kH, 8);
  d.palette().resize(16);
  for (uint32_t i = 0; i < 16; ++i) d.palette()[i] = i * 0x0F0E0D;
  for (int y = 0; y < kvimg::kH; ++y)
    for (int x = 0; x < kvimg::kW; ++x) d.scanLine(y)[x] = uint8_t((x + 2 * y) & 15);
  return d;
}

TdibSection bilevel() {
  TdibSection d(kvimg::kW, kvimg::kH, 1);
  for (int y = 0; y < kvimg::kH; ++y)
    for (int x = 0; x < kvimg::kW; ++x) d.setPixel(x, y, (x * y + x) % 3 ? clWhite : clBlack);
  return d;
}

enum class Src { rgb24, rgba32, smooth24, smooth32, pal8, grey8, pal4, mono1 };

// Smooth colours, which JPEG keeps within a few steps even with subsampled chroma.
TdibSection smooth(int bits) {
  TdibSection d(kvimg::kW, kvimg::kH, bits);
  for (int y = 0; y < kvimg::kH; ++y)
    for (int x = 0; x < kvimg::kW; ++x)
      d.setPixel(x, y, RGB(uint8_t(x * 2), uint8_t(y * 4), uint8_t(x + y)));
  return d;
}

TdibSection make(Src s) {
  switch (s) {
  case Src::rgb24:
    return kvimg::patternBitmap(24);
  case Src::rgba32:
    return kvimg::patternBitmap(32);
  case Src::smooth24:
    return smooth(24);
  case Src::smooth32:
    return smooth(32);
  case Src::pal8:
    return indexed8(false);
  case Src::grey8:
    return indexed8(true);
  case Src::pal4:
    return indexed4();
  default:
    return bilevel();
  }
}

} // namespace

TEST(ImageWrite, BmpHeadersAreByteExact) {
  const std::string dir = kvtest::freshDir("bmp-exact");
  TdibSection one(1, 1, 24);
  one.setPixel(0, 0, RGB(0x30, 0x20, 0x10));
  ASSERT_TRUE(writeBmp(dir + "one.bmp", one)) << platform::lastError();
  const unsigned char expect58[58] = {
      'B',  'M',  58,   0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                    // file header
      40,   0,    0,    0, 1, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0, // info header ...
      4,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, // image size 4, rest 0
      0x10, 0x20, 0x30, 0};                                                  // B, G, R, padding
  const std::string got = kvtest::readFile(dir + "one.bmp");
  ASSERT_EQ(got.size(), 58u);
  EXPECT_EQ(std::memcmp(got.data(), expect58, 58), 0);

  TdibSection mono(33, 2, 1);
  mono.setPixel(0, 0, clWhite);  // top row: stored last
  mono.setPixel(32, 1, clWhite); // bottom row, column 32: byte 4 of the first stored row
  ASSERT_TRUE(writeBmp(dir + "mono.bmp", mono)) << platform::lastError();
  const std::string m = kvtest::readFile(dir + "mono.bmp");
  ASSERT_EQ(m.size(), 78u);
  EXPECT_EQ(le32At(m, 2), 78u);
  EXPECT_EQ(le32At(m, 10), 62u);
  EXPECT_EQ(m[28], 1);
  EXPECT_EQ(le32At(m, 34), 16u); // image size
  EXPECT_EQ(le32At(m, 46), 0u);  // colours used: all
  EXPECT_EQ(le32At(m, 54), 0u);  // black
  EXPECT_EQ(le32At(m, 58), 0xFFFFFFu);
  EXPECT_EQ(uint8_t(m[62 + 4]), 0x80);
  EXPECT_EQ(uint8_t(m[62 + 8]), 0x80);
  EXPECT_EQ(std::string(m, 62 + 9, 7), std::string(7, '\0'));

  TimageWriteOptions four;
  four.bmpBitCount = 4;
  ASSERT_TRUE(writeBmp(dir + "four.bmp", indexed4(), &four)) << platform::lastError();
  const std::string f = kvtest::readFile(dir + "four.bmp");
  EXPECT_EQ(f.size(), size_t(54 + 64 + 52 * kvimg::kH)); // 97 pixels: 49 bytes padded to 52
  EXPECT_EQ(f[28], 4);
  EXPECT_EQ(le32At(f, 46), 0u);
}

namespace {

struct WriteCase {
  const char* id;
  TimageFormat format;
  Src src;
  TtiffCompression compression;
  int bands;     // GDAL's band count
  int tolerance; // 0: lossless; else the error per channel that 90 % of pixels stay within
  int readBits;  // our decoder's depth for the file
};

std::ostream& operator<<(std::ostream& os, const WriteCase& c) {
  return os << c.id;
}

const WriteCase kWriteCases[] = {
    {"bmp-24", TimageFormat::bmp, Src::rgb24, TtiffCompression::none, 3, 0, 24},
    {"bmp-32", TimageFormat::bmp, Src::rgba32, TtiffCompression::none, 3, 0, 32},
    {"bmp-8", TimageFormat::bmp, Src::pal8, TtiffCompression::none, 1, 0, 8},
    {"bmp-4", TimageFormat::bmp, Src::pal4, TtiffCompression::none, 1, 0, 8},
    {"bmp-1", TimageFormat::bmp, Src::mono1, TtiffCompression::none, 1, 0, 1},
    {"png-24", TimageFormat::png, Src::rgb24, TtiffCompression::none, 3, 0, 24},
    {"png-32", TimageFormat::png, Src::rgba32, TtiffCompression::none, 4, 0, 32},
    {"png-8", TimageFormat::png, Src::pal8, TtiffCompression::none, 1, 0, 8},
    {"png-grey", TimageFormat::png, Src::grey8, TtiffCompression::none, 1, 0, 8},
    {"png-1", TimageFormat::png, Src::mono1, TtiffCompression::none, 1, 0, 1},
    {"jpeg-24", TimageFormat::jpeg, Src::smooth24, TtiffCompression::none, 3, 6, 24},
    {"jpeg-32", TimageFormat::jpeg, Src::smooth32, TtiffCompression::none, 3, 6, 24},
    {"jpeg-grey", TimageFormat::jpeg, Src::grey8, TtiffCompression::none, 1, 6, 8},
    {"jpeg-pal", TimageFormat::jpeg, Src::pal8, TtiffCompression::none, 3, 90, 24},
    {"tiff-24-lzw", TimageFormat::tiff, Src::rgb24, TtiffCompression::lzw, 3, 0, 24},
    {"tiff-32-deflate", TimageFormat::tiff, Src::rgba32, TtiffCompression::deflate, 4, 0, 32},
    {"tiff-8-packbits", TimageFormat::tiff, Src::pal8, TtiffCompression::packbits, 1, 0, 8},
    {"tiff-grey-none", TimageFormat::tiff, Src::grey8, TtiffCompression::none, 1, 0, 8},
    {"tiff-1-lzw", TimageFormat::tiff, Src::mono1, TtiffCompression::lzw, 1, 0, 1},
};

class WriteFormats : public ::testing::TestWithParam<WriteCase> {};

} // namespace

TEST_P(WriteFormats, GdalOpensWhatWeWrite) {
  const WriteCase& c = GetParam();
  const TdibSection bm = make(c.src);
  TimageWriteOptions opts;
  opts.jpegQuality = 95;
  opts.tiffCompression = c.compression;
  if (c.src == Src::pal4 && c.format == TimageFormat::bmp) opts.bmpBitCount = 4;
  const std::string path = kvtest::freshDir("write") + "out." + imageFormatName(c.format);
  ASSERT_TRUE(writeImage(path, c.format, bm, &opts)) << platform::lastError();
  EXPECT_EQ(detectImageFormat(path), c.format);

  // Our own decoder: lossless formats give back the same pixels.
  TdibSection back;
  ASSERT_TRUE(readImage(path, back)) << platform::lastError();
  EXPECT_EQ(back.bitCount(), c.readBits);
  if (c.tolerance == 0) {
    EXPECT_EQ(kvtest::countDifferentPixels(bm, back, 0), 0);
  }

  KV_NEED_TOOL("gdal_translate");
  const kvimg::Decoded ref = kvimg::decodeWith(kvimg::Judge::gdal, path);
  ASSERT_TRUE(ref.ok) << ref.error;
  EXPECT_EQ(ref.width, bm.width());
  EXPECT_EQ(ref.height, bm.height());
  EXPECT_EQ(ref.bands, c.bands);
  // GDAL decodes 1-bit grey as 0 and 1.
  kvimg::Decoded judged = ref;
  if (c.src == Src::mono1 && c.format != TimageFormat::bmp) {
    for (auto& v : judged.rgba) v = v == 1 ? 255 : v;
  }
  if (c.tolerance == 0) {
    EXPECT_EQ(kvimg::countDiff(bm, judged, 0, std::string("write-") + c.id), 0);
  } else {
    // Lossy: GDAL and we decode the file alike, and it stays close to the source.
    EXPECT_EQ(kvimg::countDiff(back, judged, 2, std::string("write-") + c.id), 0);
    EXPECT_LT(kvimg::countDiff(bm, judged, c.tolerance, std::string("write-src-") + c.id),
              bm.width() * bm.height() / 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFormats, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) {
                           std::string s = info.param.id;
                           for (auto& ch : s)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

TEST(ImageWrite, JpegQualitySetsTheTradeOff) {
  const TdibSection bm = kvimg::patternBitmap(24);
  std::vector<uint8_t> low, high, clampedLow, clampedHigh;
  TimageWriteOptions o;
  o.jpegQuality = 10;
  ASSERT_TRUE(encodeImage(TimageFormat::jpeg, bm, low, &o));
  o.jpegQuality = 95;
  ASSERT_TRUE(encodeImage(TimageFormat::jpeg, bm, high, &o));
  EXPECT_LT(low.size() * 2, high.size());
  o.jpegQuality = -20;
  ASSERT_TRUE(encodeImage(TimageFormat::jpeg, bm, clampedLow, &o));
  o.jpegQuality = 400;
  ASSERT_TRUE(encodeImage(TimageFormat::jpeg, bm, clampedHigh, &o));
  EXPECT_LT(clampedLow.size(), low.size());
  EXPECT_GT(clampedHigh.size(), high.size());

  TdibSection a, b;
  ASSERT_TRUE(readImageMemory(low.data(), low.size(), a));
  ASSERT_TRUE(readImageMemory(high.data(), high.size(), b));
  EXPECT_GT(kvtest::countDifferentPixels(bm, a, 12), kvtest::countDifferentPixels(bm, b, 12));
}

namespace {

// The filter byte of each row of a PNG file made by us (one zlib stream over
// the IDAT chunks), or nothing when it does not inflate.
std::vector<int> pngRowFilters(const std::string& file, int32_t rowBytes, int32_t rows) {
  std::string z;
  for (size_t pos = 8; pos + 12 <= file.size();) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = n << 8 | uint8_t(file[pos + size_t(i)]);
    if (file.compare(pos + 4, 4, "IDAT") == 0) z.append(file, pos + 8, n);
    pos += size_t(n) + 12;
  }
  std::vector<uint8_t> raw(size_t(rowBytes + 1) * size_t(rows));
  uLongf len = uLongf(raw.size());
  if (uncompress(raw.data(), &len, reinterpret_cast<const Bytef*>(z.data()), uLong(z.size())) !=
          Z_OK ||
      len != raw.size())
    return {};
  std::vector<int> filters;
  for (int32_t y = 0; y < rows; ++y) filters.push_back(raw[size_t(y) * size_t(rowBytes + 1)]);
  return filters;
}

} // namespace

// Rows of noise, flat runs, ramps and steep steps at widths that leave tails
// after whole 16-byte blocks: every row filter is chosen somewhere, and GDAL
// reads the pixels back exactly. The large grey image goes through the
// streamed compressor.
TEST(ImageWrite, PngRowFiltersAndLargeImagesReadExactByGdal) {
  KV_NEED_TOOL("gdal_translate");
  struct Case {
    int32_t w, h;
    int bits;
  };
  for (const Case c : {Case{77, 60, 24}, Case{53, 60, 32}, Case{61, 60, 8}, Case{8210, 8200, 8}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.bits));
    TdibSection bm(c.w, c.h, c.bits);
    uint32_t seed = 12345;
    const int32_t bytes = c.w * (c.bits / 8);
    for (int32_t y = 0; y < c.h; ++y) {
      uint8_t* row = bm.scanLine(y);
      for (int32_t x = 0; x < bytes; ++x) {
        seed = seed * 1103515245u + 12345u;
        const uint8_t noise = uint8_t(seed >> 24);
        switch (y % 5) {
        case 0:
          row[x] = noise;
          break; // none
        case 1:
          row[x] = uint8_t(x * 3);
          break; // sub
        case 2:
          row[x] = uint8_t(y * 9 + (x & 1) * 200);
          break; // up
        case 3:
          row[x] = uint8_t((x + y) * 5 + (noise & 3));
          break;
        default:
          row[x] = uint8_t(x * y + (noise & 1));
          break;
        }
      }
    }
    if (c.bits == 8)
      for (uint32_t i = 0; i < 256; ++i) bm.palette()[i] = i * 0x010101;
    const std::string path = kvtest::freshDir("write-png-rows") + "rows.png";
    ASSERT_TRUE(writePng(path, bm)) << platform::lastError();
    if (c.h <= 60) {
      const std::vector<int> filters = pngRowFilters(kvtest::readFile(path), bytes, c.h);
      ASSERT_EQ(filters.size(), size_t(c.h));
      for (int f = 0; f < 5; ++f)
        EXPECT_NE(std::find(filters.begin(), filters.end(), f), filters.end()) << "filter " << f;
    }
    const kvimg::Decoded ref = kvimg::decodeWith(kvimg::Judge::gdal, path);
    ASSERT_TRUE(ref.ok) << ref.error;
    ASSERT_EQ(ref.width, c.w);
    ASSERT_EQ(ref.height, c.h);
    EXPECT_EQ(kvimg::countDiff(bm, ref, 0, "write-png-rows"), 0);
  }
}

TEST(ImageWrite, FailuresLeaveTheTargetAlone) {
  const std::string dir = kvtest::freshDir("write-fail");
  const std::string path = dir + "keep.bmp";
  ASSERT_TRUE(kvtest::writeFile(path, "precious"));

  TdibSection wide = indexed8(false); // indexes above 15 do not fit 4 bits
  TimageWriteOptions four;
  four.bmpBitCount = 4;
  EXPECT_FALSE(writeBmp(path, wide, &four));
  EXPECT_NE(platform::lastError().find("above 15"), std::string::npos) << platform::lastError();
  EXPECT_EQ(kvtest::readFile(path), "precious");

  EXPECT_FALSE(writePng(path, TdibSection()));
  EXPECT_EQ(kvtest::readFile(path), "precious");
  EXPECT_FALSE(writeImage(path, TimageFormat::unknown, kvimg::patternBitmap(24)));
  EXPECT_FALSE(writePng(dir + "no/such/folder/x.png", kvimg::patternBitmap(24)));
  EXPECT_FALSE(platform::lastError().empty());

  TimageWriteOptions badTag;
  badTag.tiffTags.push_back({256, TtiffTagType::longInt, {5}, ""});
  EXPECT_FALSE(writeTiff(path, kvimg::patternBitmap(24), &badTag));
  EXPECT_NE(platform::lastError().find("256"), std::string::npos);
  badTag.tiffTags = {{40000, TtiffTagType::shortInt, {70000}, ""}};
  EXPECT_FALSE(writeTiff(path, kvimg::patternBitmap(24), &badTag));
  EXPECT_EQ(kvtest::readFile(path), "precious");

  // No temporary files are left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  // A successful write replaces the file.
  ASSERT_TRUE(writeBmp(path, kvimg::patternBitmap(24)));
  EXPECT_EQ(detectImageFormat(path), TimageFormat::bmp);
}
