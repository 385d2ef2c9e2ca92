// Failure paths: every decoder fed its file cut short, and headers that lie
// about sizes, offsets and palettes. Each read must fail cleanly with a cause
// (the sanitizer build checks that nothing is read out of bounds).
#include <zlib.h>

#include <cstring>
#include <functional>

#include "platform/core/pl_error.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/image/kvimage.h"
#include "tests/common/kvtest.h"
#include "tests/platform/imaging/imaging_corpus.h"

using namespace korvane;

namespace {

using BytesFault = std::vector<uint8_t>;

BytesFault encoded(TimageFormat f, const TdibSection& bm,
                   TtiffCompression c = TtiffCompression::none) {
  TimageWriteOptions o;
  o.tiffCompression = c;
  BytesFault out;
  EXPECT_TRUE(encodeImage(f, bm, out, &o)) << platform::lastError();
  return out;
}

BytesFault fileBytes(const std::string& path) {
  const std::string s = kvtest::readFile(path);
  return BytesFault(s.begin(), s.end());
}

// Decodes a copy of exactly n bytes, so that any read past them is caught.
bool decodeCut(const BytesFault& whole, size_t n, TdibSection& out) {
  BytesFault cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
  TimageInfo info;
  probeImageMemory(cut.data(), cut.size(), info); // must not crash either way
  return readImageMemory(cut.data(), cut.size(), out);
}

// Cuts every length up to 600 bytes and a sample of longer ones. A cut read may
// succeed only when the bytes cut were not needed for the pixels (trailing
// padding, an end marker, text tags): it must then give the full image.
void checkCuts(const BytesFault& whole, const std::string& id) {
  SCOPED_TRACE(id);
  TdibSection full;
  ASSERT_TRUE(readImageMemory(whole.data(), whole.size(), full)) << platform::lastError();
  std::vector<size_t> lengths;
  for (size_t n = 0; n < whole.size() && n < 600; ++n) lengths.push_back(n);
  const size_t step = whole.size() > 600 ? std::max<size_t>(1, (whole.size() - 600) / 150) : 1;
  for (size_t n = 600; n < whole.size(); n += step) lengths.push_back(n);
  for (size_t n = whole.size() >= 4 ? whole.size() - 4 : 0; n < whole.size(); ++n)
    lengths.push_back(n);
  for (size_t n : lengths) {
    TdibSection d;
    platform::clearLastError();
    if (!decodeCut(whole, n, d)) {
      EXPECT_FALSE(platform::lastError().empty()) << "cut at " << n;
      EXPECT_FALSE(d.ok());
      continue;
    }
    ASSERT_EQ(d.sizeBytes(), full.sizeBytes()) << "cut at " << n;
    EXPECT_EQ(std::memcmp(d.bits(), full.bits(), d.sizeBytes()), 0)
        << "cut at " << n << " gave other pixels";
  }
}

} // namespace

class CutFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(CutFiles, FailCleanly) {
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("gdal_translate");
  const std::string path = kvimg::corpusFile(GetParam());
  ASSERT_FALSE(path.empty()) << kvimg::lastToolError();
  checkCuts(fileBytes(path), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Corpus, CutFiles,
                         ::testing::Values("b1.bmp", "b4.bmp", "b8rle.bmp", "b16.bmp", "b32.bmp",
                                           "p32.png", "pi.png", "p8.png", "p1.png", "p16g.png",
                                           "j.jpg", "jp.jpg", "jc.jpg", "g.gif", "gi.gif",
                                           "t_lzw.tif", "t_tiled.tif", "t_be.tif", "t_jpeg.tif",
                                           "t_planar.tif", "t_pal.tif", "t_g16tbe.tif", "t_1.tif",
                                           "t_im.tif", "t_cmyk.tif"),
                         [](const auto& info) {
                           std::string s = info.param;
                           for (auto& ch : s)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

TEST(CutOwnFiles, FailCleanly) {
  const TdibSection small = [] {
    TdibSection d(13, 7, 24);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x)
        d.setPixel(x, y, RGB(uint8_t(x * 19), uint8_t(y * 31), uint8_t(x * y)));
    return d;
  }();
  checkCuts(encoded(TimageFormat::bmp, small), "own-bmp");
  checkCuts(encoded(TimageFormat::png, small), "own-png");
  checkCuts(encoded(TimageFormat::jpeg, small), "own-jpeg");
  checkCuts(encoded(TimageFormat::tiff, small, TtiffCompression::none), "own-tiff-none");
  checkCuts(encoded(TimageFormat::tiff, small, TtiffCompression::deflate), "own-tiff-deflate");
}

namespace {

void put16(BytesFault& b, size_t off, uint32_t v) {
  b[off] = uint8_t(v), b[off + 1] = uint8_t(v >> 8);
}
void put32(BytesFault& b, size_t off, uint32_t v) {
  put16(b, off, v & 0xFFFF);
  put16(b, off + 2, v >> 16);
}
void putBe16(BytesFault& b, size_t off, uint32_t v) {
  b[off] = uint8_t(v >> 8), b[off + 1] = uint8_t(v);
}
void putBe32(BytesFault& b, size_t off, uint32_t v) {
  putBe16(b, off, v >> 16);
  putBe16(b, off + 2, v & 0xFFFF);
}
// Rewrites the CRC of the PNG header chunk after a patch.
void fixIhdrCrc(BytesFault& b) {
  putBe32(b, 29, uint32_t(crc32(0, b.data() + 12, 17)));
}

size_t findBytes(const BytesFault& b, std::initializer_list<uint8_t> what) {
  const BytesFault w(what);
  auto it = std::search(b.begin(), b.end(), w.begin(), w.end());
  return it == b.end() ? std::string::npos : size_t(it - b.begin());
}

// Offset of the value field of a tag in the first directory of a little-endian TIFF.
size_t tiffValueAt(const BytesFault& b, uint16_t tag) {
  uint32_t ifd = 0;
  std::memcpy(&ifd, b.data() + 4, 4);
  uint16_t n = 0;
  std::memcpy(&n, b.data() + ifd, 2);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t e = ifd + 2 + size_t(i) * 12;
    uint16_t t = 0;
    std::memcpy(&t, b.data() + e, 2);
    if (t == tag) return e + 8;
  }
  ADD_FAILURE() << "tag " << tag << " not found";
  return 0;
}

const BytesFault kGif1x1 = {'G', 'I', 'F', '8', '9',  'a',  1,    0,    1, 0, 0x80, 0,
                            0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0,    0,
                            1,   0,   1,   0,   0,    2,    2,    0x44, 1, 0, 0x3B};

struct Lie {
  const char* id;
  std::function<BytesFault()> make;
  const char* error; // part of the expected cause; "" any cause; nullptr: the read may
                     // succeed when the lie does not touch the pixels, and give the true ones
};

} // namespace

TEST(LyingHeaders, AreRefused) {
  TdibSection rgb(5, 3, 24), pal(5, 3, 8);
  rgb.fill(RGB(10, 20, 30));
  const BytesFault bmp = encoded(TimageFormat::bmp, rgb), bmp8 = encoded(TimageFormat::bmp, pal);
  const BytesFault png = encoded(TimageFormat::png, rgb), jpg = encoded(TimageFormat::jpeg, rgb);
  const BytesFault tif = encoded(TimageFormat::tiff, rgb);
  const size_t sof = findBytes(jpg, {0xFF, 0xC0});
  ASSERT_NE(sof, std::string::npos);
  {
    TdibSection d;
    ASSERT_TRUE(readImageMemory(kGif1x1.data(), kGif1x1.size(), d)) << platform::lastError();
    EXPECT_EQ(d.pixel(0, 0), clBlack);
  }
  auto patched = [](BytesFault b, std::function<void(BytesFault&)> f) {
    return [b, f]() mutable {
      f(b);
      return b;
    };
  };
  const Lie lies[] = {
      {"bmp-1", patched(bmp, [](BytesFault& b) { put32(b, 18, 0); }), "positive"},
      {"bmp-2", patched(bmp, [](BytesFault& b) { put32(b, 22, 0); }), "positive"},
      {"bmp-3", patched(bmp, [](BytesFault& b) { put32(b, 18, 0x7FFFFFFF); }), "over the limit"},
      {"bmp-4", patched(bmp, [](BytesFault& b) { put32(b, 22, 0x80000000u); }), "height too large"},
      {"bmp-5", patched(bmp, [](BytesFault& b) { put32(b, 18, 100000); }), "past the end"},
      {"bmp-6", patched(bmp, [](BytesFault& b) { put32(b, 10, 5000); }), "outside the file"},
      {"bmp-7", patched(bmp, [](BytesFault& b) { put32(b, 14, 200); }), "info header size"},
      {"bmp-8", patched(bmp, [](BytesFault& b) { put16(b, 28, 7); }), "bit count"},
      {"bmp-9", patched(bmp, [](BytesFault& b) { put32(b, 30, 4); }), "compression"},
      {"bmp-10", patched(bmp, [](BytesFault& b) { put32(b, 30, 3); }), "bit fields"},
      {"bmp-11", patched(bmp8, [](BytesFault& b) { put32(b, 46, 1000); }), "palette"},
      {"bmp-12", patched(bmp8, [](BytesFault& b) { b.resize(54 + 100); }), "palette"},
      {"bmp-13", patched(bmp8, [](BytesFault& b) { put32(b, 30, 1); }),
       nullptr}, // zero pixels as run lengths
      {"bmp-14", patched(bmp, [](BytesFault& b) { b.resize(20); }), "too short"},
      {"png-1", patched(png, [](BytesFault& b) { putBe32(b, 16, 0), fixIhdrCrc(b); }), ""},
      {"png-2", patched(png, [](BytesFault& b) { putBe32(b, 16, 0x80000000u), fixIhdrCrc(b); }),
       ""},
      {"png-3",
       patched(png,
               [](BytesFault& b) { putBe32(b, 16, 40000), putBe32(b, 20, 40000), fixIhdrCrc(b); }),
       "over the limit"},
      {"png-4", patched(png, [](BytesFault& b) { b[25] = 5, fixIhdrCrc(b); }), ""},
      {"png-5", patched(png, [](BytesFault& b) { b[24] = 3, fixIhdrCrc(b); }), ""},
      {"png-6", patched(png, [](BytesFault& b) { putBe32(b, 16, 6); }), "CRC"},
      {"jpeg-1", patched(jpg, [sof](BytesFault& b) { putBe16(b, sof + 5, 0); }), ""},
      {"jpeg-2",
       patched(jpg,
               [sof](BytesFault& b) { putBe16(b, sof + 5, 30000), putBe16(b, sof + 7, 40000); }),
       "over the limit"},
      {"jpeg-3", patched(jpg, [sof](BytesFault& b) { b[sof + 9] = 0; }), ""},
      {"jpeg-4", patched(jpg, [sof](BytesFault& b) { putBe16(b, sof + 2, 60000); }), ""},
      {"gif-1", patched(kGif1x1, [](BytesFault& b) { put16(b, 6, 65535), put16(b, 8, 65535); }),
       "over the limit"},
      {"gif-2", patched(kGif1x1, [](BytesFault& b) { put16(b, 23, 0); }), "bad image size"},
      {"gif-3", patched(kGif1x1, [](BytesFault& b) { b[10] = 0; }), ""},
      {"gif-4", patched(kGif1x1, [](BytesFault& b) { b[29] = 12; }), ""},
      {"gif-5", patched(kGif1x1, [](BytesFault& b) { put16(b, 23, 2000), put16(b, 25, 2000); }),
       ""},
      {"tiff-1", patched(tif, [](BytesFault& b) { put32(b, tiffValueAt(b, 256), 0); }), ""},
      {"tiff-2", patched(tif, [](BytesFault& b) { put32(b, tiffValueAt(b, 256), 0x7FFFFFFF); }),
       ""},
      {"tiff-3", patched(tif, [](BytesFault& b) { put32(b, tiffValueAt(b, 273), 0x10000000); }),
       ""},
      {"tiff-4", patched(tif, [](BytesFault& b) { put32(b, tiffValueAt(b, 279), 0x7FFFFFF0); }),
       nullptr},
      {"tiff-5", patched(tif, [](BytesFault& b) { put32(b, 4, 0x7FFFFFF0); }), ""},
      {"tiff-6", patched(tif, [](BytesFault& b) { put16(b, tiffValueAt(b, 262), 3); }),
       nullptr}, // palette, no map
      {"tiff-7", patched(tif, [](BytesFault& b) { put16(b, tiffValueAt(b, 277), 40); }), ""},
      {"tiff-8",
       patched(tif,
               [](BytesFault& b) {
                 uint32_t ifd = 0;
                 std::memcpy(&ifd, b.data() + 4, 4);
                 put16(b, ifd, 0xFFFF);
               }),
       ""},
  };
  for (const auto& lie : lies) {
    SCOPED_TRACE(lie.id);
    const BytesFault b = lie.make();
    TimageInfo info;
    probeImageMemory(b.data(), b.size(), info);
    TdibSection keep(2, 2, 24);
    platform::clearLastError();
    if (!lie.error) {
      if (readImageMemory(b.data(), b.size(), keep)) {
        TdibSection truth;
        ASSERT_TRUE(readImageMemory(lie.id[0] == 'b' ? bmp8.data() : tif.data(),
                                    lie.id[0] == 'b' ? bmp8.size() : tif.size(), truth));
        EXPECT_EQ(kvtest::countDifferentPixels(keep, truth, 0), 0);
      } else {
        EXPECT_FALSE(platform::lastError().empty());
      }
      continue;
    }
    EXPECT_FALSE(readImageMemory(b.data(), b.size(), keep));
    EXPECT_FALSE(platform::lastError().empty());
    EXPECT_NE(platform::lastError().find(lie.error), std::string::npos) << platform::lastError();
    EXPECT_EQ(keep.width(), 2);
  }
}

TEST(LyingHeaders, ProbesRefuseImpossibleSizes) {
  TdibSection rgb(5, 3, 24);
  BytesFault bmp = encoded(TimageFormat::bmp, rgb);
  put32(bmp, 18, 0);
  TimageInfo info;
  EXPECT_FALSE(probeImageMemory(bmp.data(), bmp.size(), info));
  BytesFault png = encoded(TimageFormat::png, rgb);
  putBe32(png, 20, 0);
  EXPECT_FALSE(probeImageMemory(png.data(), png.size(), info));
  BytesFault tif = encoded(TimageFormat::tiff, rgb);
  put32(tif, tiffValueAt(tif, 257), 0);
  EXPECT_FALSE(probeImageMemory(tif.data(), tif.size(), info));
  EXPECT_NE(platform::lastError().find("size"), std::string::npos);
  // A directory chain that loops back on itself ends.
  BytesFault loop = encoded(TimageFormat::tiff, rgb);
  uint32_t ifd = 0;
  std::memcpy(&ifd, loop.data() + 4, 4);
  uint16_t n = 0;
  std::memcpy(&n, loop.data() + ifd, 2);
  put32(loop, ifd + 2 + size_t(n) * 12, ifd);
  ASSERT_TRUE(probeImageMemory(loop.data(), loop.size(), info)) << platform::lastError();
  EXPECT_EQ(info.pages, 1);
}

TEST(LyingHeaders, HugeClaimsDoNotClaimHugeMemory) {
  // A TIFF page claiming 2^31 - 1 columns: a small window must not allocate a
  // strip of gigabytes.
  TdibSection rgb(5, 3, 24);
  BytesFault tif = encoded(TimageFormat::tiff, rgb);
  put32(tif, tiffValueAt(tif, 256), 0x7FFFFFFF);
  TtiffReader r;
  if (r.openMemory(tif.data(), tif.size())) {
    TdibSection d;
    EXPECT_FALSE(r.readWindow(TRect{0, 0, 4, 2}, d));
    EXPECT_FALSE(platform::lastError().empty());
  }

  // A progressive JPEG whose frame claims 30000 x 30000 pixels (under the
  // pixel limit) would need gigabytes of coefficients.
  KV_NEED_TOOL("convert");
  const std::string path = kvimg::corpusFile("jp.jpg");
  ASSERT_FALSE(path.empty()) << kvimg::lastToolError();
  BytesFault jpg = fileBytes(path);
  const size_t sof = findBytes(jpg, {0xFF, 0xC2});
  ASSERT_NE(sof, std::string::npos);
  putBe16(jpg, sof + 5, 30000);
  putBe16(jpg, sof + 7, 30000);
  TdibSection d;
  EXPECT_FALSE(readImageMemory(jpg.data(), jpg.size(), d));
  EXPECT_FALSE(platform::lastError().empty());
}
