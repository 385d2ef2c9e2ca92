// Headers that claim far more than their data holds, numbers that cannot be
// sizes (NaN, values beyond any integer), tags of no values and scans that
// stop short: each read fails at once with a true cause, in bounded memory.
// Large valid images, whose rows are kept in bands before the bitmap exists,
// still decode exactly.
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "platform/core/pl_error.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/image/kvimage.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

using BytesHeader = std::vector<uint8_t>;

void add16(BytesHeader& b, uint32_t v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void add32(BytesHeader& b, uint32_t v) {
  add16(b, v & 0xFFFF), add16(b, v >> 16);
}
void addBe16(BytesHeader& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v));
}
void addBe32(BytesHeader& b, uint32_t v) {
  addBe16(b, v >> 16), addBe16(b, v & 0xFFFF);
}
void add(BytesHeader& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back(uint8_t(x));
}

// ---- a little-endian TIFF of one directory, built entry by entry ----------

struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  BytesHeader value; // little-endian values; in the entry when at most 4 bytes
};
Entry shortE(uint16_t tag, uint16_t v) {
  BytesHeader b;
  add16(b, v);
  return {tag, 3, 1, b};
}
Entry longE(uint16_t tag, uint32_t v) {
  BytesHeader b;
  add32(b, v);
  return {tag, 4, 1, b};
}
Entry doubleE(uint16_t tag, double v) {
  BytesHeader b(8);
  std::memcpy(b.data(), &v, 8);
  return {tag, 12, 1, b};
}
Entry floatE(uint16_t tag, float v) {
  BytesHeader b(4);
  std::memcpy(b.data(), &v, 4);
  return {tag, 11, 1, b};
}
Entry emptyE(uint16_t tag, uint16_t type) {
  return {tag, type, 0, {}};
}

// Header, then `pixels` at offset 8 (so StripOffsets may say 8), then the
// directory and the values that do not fit their entries. Entries ascend by tag.
BytesHeader tiffFile(const std::vector<Entry>& entries, const BytesHeader& pixels = {}) {
  BytesHeader b = {'I', 'I', 42, 0};
  const uint32_t ifd = uint32_t(8 + pixels.size() + (pixels.size() & 1));
  add32(b, ifd);
  b.insert(b.end(), pixels.begin(), pixels.end());
  if (pixels.size() & 1) b.push_back(0);
  uint32_t extra = ifd + 2 + uint32_t(entries.size()) * 12 + 4;
  BytesHeader tail;
  add16(b, uint32_t(entries.size()));
  for (const auto& e : entries) {
    add16(b, e.tag), add16(b, e.type), add32(b, e.count);
    if (e.value.size() <= 4) {
      BytesHeader v = e.value;
      v.resize(4, 0);
      b.insert(b.end(), v.begin(), v.end());
    } else {
      add32(b, extra + uint32_t(tail.size()));
      tail.insert(tail.end(), e.value.begin(), e.value.end());
    }
  }
  add32(b, 0);
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// An 8-bit grey page of one strip holding `pixels` (compression 1 none, 5 LZW).
std::vector<Entry> greyStrip(uint32_t w, uint32_t h, uint32_t stripBytes,
                             uint16_t compression = 1) {
  return {longE(256, w), longE(257, h),  shortE(258, 8), shortE(259, compression), shortE(262, 1),
          longE(273, 8), shortE(277, 1), longE(278, h),  longE(279, stripBytes)};
}
std::vector<Entry> replaced(std::vector<Entry> es, const Entry& e) {
  for (auto& x : es)
    if (x.tag == e.tag) x = e;
  return es;
}

// ---- hand-made files that claim 30000 x 30000 pixels -----------------------

void pngChunk(BytesHeader& b, const char* type, const BytesHeader& data) {
  addBe32(b, uint32_t(data.size()));
  BytesHeader body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  b.insert(b.end(), body.begin(), body.end());
  addBe32(b, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

BytesHeader pngClaim(uint32_t w, uint32_t h) {
  BytesHeader b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  BytesHeader ihdr;
  addBe32(ihdr, w), addBe32(ihdr, h);
  add(ihdr, {8, 0, 0, 0, 0});
  pngChunk(b, "IHDR", ihdr);
  BytesHeader raw(200, 0), packed(compressBound(200));
  uLongf n = packed.size();
  compress2(packed.data(), &n, raw.data(), raw.size(), 9);
  packed.resize(n);
  pngChunk(b, "IDAT", packed);
  pngChunk(b, "IEND", {});
  return b;
}

// A 16 x 12 PNG whose text chunk, before any pixels, claims `claim` bytes of
// which the file holds a few dozen.
BytesHeader pngTextClaim(uint32_t claim) {
  BytesHeader b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  BytesHeader ihdr;
  addBe32(ihdr, 16), addBe32(ihdr, 12);
  add(ihdr, {8, 0, 0, 0, 0});
  pngChunk(b, "IHDR", ihdr);
  addBe32(b, claim);
  const char text[] = "tEXtdate:modify\0002026-12-17T09:17:03+00:00";
  b.insert(b.end(), text, text + sizeof text - 1);
  pngChunk(b, "IEND", {});
  return b;
}

// A grey JPEG with one Huffman code of one bit for DC difference 0 and one
// for end of block, so that each block of zeros takes two bits. sof is C0
// (baseline) or C2 (progressive, whose first scan is the DC scan).
BytesHeader jpegClaim(uint16_t w, uint16_t h, uint8_t sof, size_t scanBytes, bool eoi) {
  BytesHeader b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  b.insert(b.end(), 64, 1);
  for (int cls : {0x00, 0x10}) {
    add(b, {0xFF, 0xC4, 0x00, 0x14, cls, 1});
    b.insert(b.end(), 15, 0);
    b.push_back(0); // the one symbol: DC difference 0, or end of block
  }
  add(b, {0xFF, sof, 0x00, 0x0B, 8});
  addBe16(b, h), addBe16(b, w);
  add(b, {1, 1, 0x11, 0});
  add(b, {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, sof == 0xC2 ? 0 : 63, 0});
  b.insert(b.end(), scanBytes, 0);
  if (eoi) add(b, {0xFF, 0xD9});
  return b;
}

// A 1,245-byte run-length 8-bit BMP claiming 16,187,408 x 16 pixels: every
// row ended at once, then the end of the bitmap.
BytesHeader bmpRleClaim() {
  const uint32_t w = 16187408, h = 16, pixelsAt = 14 + 40 + 1024, dataBytes = 167;
  BytesHeader b = {'B', 'M'};
  add32(b, pixelsAt + dataBytes), add32(b, 0), add32(b, pixelsAt);
  add32(b, 40), add32(b, w), add32(b, h), add16(b, 1), add16(b, 8), add32(b, 1);
  add32(b, dataBytes), add32(b, 2835), add32(b, 2835), add32(b, 0), add32(b, 0);
  for (uint32_t i = 0; i < 256; ++i) add32(b, i * 0x010101u);
  for (uint32_t r = 0; r < h; ++r) add(b, {0, 0});
  add(b, {0, 1});
  b.resize(pixelsAt + dataBytes, 0);
  return b;
}

// A GIF whose screen is w x h and whose image is iw x ih.
BytesHeader gifClaim(uint16_t w, uint16_t h, uint16_t iw, uint16_t ih) {
  BytesHeader b = {'G', 'I', 'F', '8', '9', 'a'};
  add16(b, w), add16(b, h);
  add(b, {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0, 0});
  add16(b, iw), add16(b, ih);
  add(b, {0, 2, 2, 0x44, 0x01, 0, 0x3B});
  return b;
}

// ---- reads in a child process, with its peak resident memory ---------------

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

struct Outcome {
  bool ran = false;      // the child reported back
  bool ok = false;       // what the read returned
  long peakGrowthMb = 0; // peak resident memory above that before the read
  std::string error;     // the cause recorded
};

// Runs fn() in a child process, so that a read that claims gigabytes costs
// the test nothing and its peak resident memory can be measured on its own.
Outcome inChild(const std::function<bool()>& fn) {
  Outcome o;
  const kvtest::ToolResult r = kvtest::runInChild([&fn] {
    { std::ofstream("/proc/self/clear_refs") << "5"; } // resets the peak to the present
    const long before = statusKb("VmRSS:");
    platform::clearLastError();
    const bool ok = fn();
    const long peak = statusKb("VmHWM:");
    std::ostringstream s;
    s << ok << ' ' << (peak - before) / 1024 << ' ' << platform::lastError();
    return s.str();
  });
  std::istringstream s(r.out);
  if (!(s >> o.ok >> o.peakGrowthMb)) return o;
  s.get();
  std::getline(s, o.error);
  o.ran = r.exitCode == 0;
  return o;
}

constexpr long kMemoryBoundMb = 100;

bool decodeBytes(const BytesHeader& b) {
  TdibSection d;
  return readImageMemory(b.data(), b.size(), d);
}

} // namespace

TEST(HostileHeaders, HugeClaimsFailAtOnceInBoundedMemory) {
  const struct {
    const char* id;
    BytesHeader file;
    const char* error; // part of the cause; "" any cause
  } cases[] = {
      {"claim-png-1", pngClaim(30000, 30000), "cannot fill a 30000 x 30000 image"},
      {"claim-png-2", pngTextClaim(0x699A3025), "the tEXt chunk claims 1771712549 bytes"},
      {"claim-jpeg-1", jpegClaim(30000, 30000, 0xC0, 10, true), "stops short"},
      {"claim-jpeg-2", jpegClaim(30000, 30000, 0xC0, 10, false), "cut short"},
      {"claim-jpeg-3", jpegClaim(30000, 30000, 0xC2, 10, true), "cannot hold the scans"},
      {"claim-tiff-1", tiffFile(greyStrip(30000, 30000, 100), BytesHeader(100, 7)), ""},
      {"claim-tiff-2", tiffFile(greyStrip(30000, 30000, 100, 5), BytesHeader(100, 0x80)), ""},
      {"claim-tiff-3",
       tiffFile({longE(256, 30000),
                 longE(257, 30000),
                 shortE(258, 8),
                 shortE(259, 8),
                 shortE(262, 1),
                 shortE(277, 1),
                 longE(322, 16384),
                 longE(323, 16384),
                 {324, 4, 4, {8, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0}},
                 {325, 4, 4, {100, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0}}},
                BytesHeader(100, 0)),
       "cannot hold a tile"},
      // Group 4 fax data of 32 white rows (one bit each) for 8000 rows.
      {"claim-tiff-4",
       tiffFile({longE(256, 8000), longE(257, 8000), shortE(258, 1), shortE(259, 4), shortE(262, 0),
                 longE(273, 8), shortE(277, 1), longE(278, 8000), longE(279, 4)},
                BytesHeader(4, 0xFF)),
       "Premature EOF"},
      {"claim-bmp-1", bmpRleClaim(), "167 bytes of run-length data cannot fill 16187408 x 16"},
      {"claim-gif-1", gifClaim(30000, 30000, 30000, 30000), ""},
      {"claim-gif-2", gifClaim(65527, 2049, 1, 1),
       "an image of 1 x 1 pixels cannot fill a 65527 x 2049 screen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_LE(c.file.size(), 1245u);
    const Outcome o = inChild([&] { return decodeBytes(c.file); });
    ASSERT_TRUE(o.ran) << "the read crashed";
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.error.empty());
    EXPECT_NE(o.error.find(c.error), std::string::npos) << o.error;
    EXPECT_LT(o.peakGrowthMb, kMemoryBoundMb) << o.error;
  }
}

TEST(HostileHeaders, ScanThatStopsShortIsAnError) {
  // A valid image whose coded data is cut in the middle of its scan, with the
  // end-of-image marker put back after it.
  TdibSection src(64, 48, 24);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      src.setPixel(x, y, RGB(uint8_t(x * 37 + y), uint8_t(y * 91), uint8_t(x * y)));
  BytesHeader jpg;
  ASSERT_TRUE(encodeImage(TimageFormat::jpeg, src, jpg)) << platform::lastError();
  size_t sos = 0;
  for (size_t i = 0; i + 1 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xDA) sos = i;
  ASSERT_GT(sos, 0u);
  const size_t dataAt = sos + 2 + (size_t(jpg[sos + 2]) << 8 | jpg[sos + 3]);
  for (size_t keep : {size_t(1), (jpg.size() - dataAt) / 2, jpg.size() - dataAt - 40}) {
    SCOPED_TRACE(keep);
    BytesHeader cut(jpg.begin(), jpg.begin() + std::ptrdiff_t(dataAt + keep));
    if (cut.back() == 0xFF) cut.pop_back();
    add(cut, {0xFF, 0xD9});
    TdibSection d(2, 2, 24);
    platform::clearLastError();
    EXPECT_FALSE(readImageMemory(cut.data(), cut.size(), d));
    EXPECT_NE(platform::lastError().find("stops short"), std::string::npos)
        << platform::lastError();
    EXPECT_EQ(d.width(), 2);
  }
  TdibSection whole;
  EXPECT_TRUE(readImageMemory(jpg.data(), jpg.size(), whole)) << platform::lastError();
}

TEST(HostileHeaders, TiffNumbersThatAreNoSizes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto base = greyStrip(4, 2, 8);
  const BytesHeader px = {0, 1, 2, 3, 4, 5, 6, 7};
  const struct {
    const char* id;
    std::vector<Entry> entries;
    const char* error; // part of the cause; nullptr: the probe succeeds
  } cases[] = {
      {"tnum-1.1", replaced(base, doubleE(256, nan)), "bad or missing image size"},
      {"tnum-1.2", replaced(base, floatE(257, float(nan))), "bad or missing image size"},
      {"tnum-1.3", replaced(base, doubleE(256, 2147483648.0)), "bad or missing image size"},
      {"tnum-1.4", replaced(base, doubleE(257, 1e300)), "bad or missing image size"},
      {"tnum-1.5", replaced(base, doubleE(256, -inf)), "bad or missing image size"},
      {"tnum-1.6", replaced(base, emptyE(256, 4)), "bad or missing image size"},
      {"tnum-2.1", replaced(base, doubleE(258, nan)), "bad bits per sample"},
      {"tnum-2.2", replaced(base, floatE(277, float(nan))), "bad bits per sample"},
      {"tnum-2.3", replaced(base, doubleE(258, 4294967304.0)), "bad bits per sample"},
      {"tnum-2.4", replaced(base, doubleE(277, -1e10)), "bad bits per sample"},
      {"tnum-2.5", replaced(base, longE(277, 65)), "bad bits per sample"},
      // Colour tags out of range only make the colour unknown.
      {"tnum-3.1", replaced(base, doubleE(262, nan)), nullptr},
      {"tnum-3.2", replaced(base, doubleE(259, 1e20)), nullptr},
      // A tag of no values is as if absent.
      {"tnum-4.1", replaced(base, emptyE(258, 3)), nullptr},
      {"tnum-4.2", replaced(base, emptyE(262, 3)), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const BytesHeader b = tiffFile(c.entries, px);
    TimageInfo info;
    platform::clearLastError();
    const bool probed = probeImageMemory(b.data(), b.size(), info);
    if (c.error) {
      EXPECT_FALSE(probed) << info.width << " x " << info.height;
      EXPECT_NE(platform::lastError().find(c.error), std::string::npos) << platform::lastError();
      EXPECT_FALSE(decodeBytes(b));
      EXPECT_FALSE(platform::lastError().empty());
    } else {
      EXPECT_TRUE(probed) << platform::lastError();
      EXPECT_EQ(info.width, 4);
      EXPECT_EQ(info.height, 2);
      decodeBytes(b); // may fail as libtiff judges the page; must not crash
    }
  }
  // A private tag of no values reads as no numbers.
  auto withPrivate = base;
  withPrivate.push_back(emptyE(40000, 4));
  const BytesHeader b = tiffFile(withPrivate, px);
  TtiffReader r;
  ASSERT_TRUE(r.openMemory(b.data(), b.size())) << platform::lastError();
  std::vector<double> v{1};
  EXPECT_TRUE(r.tagNumbers(40000, v)) << platform::lastError();
  EXPECT_TRUE(v.empty());
  // Values said to lie past the end of the file are not read.
  auto farOff = base;
  farOff.push_back({40001, 4, 0x00FFFFFF, {}});
  const BytesHeader far = tiffFile(farOff, px);
  ASSERT_TRUE(r.openMemory(far.data(), far.size())) << platform::lastError();
  EXPECT_FALSE(r.tagNumbers(40001, v));
}

TEST(GrowingRows, LargeImagesDecodeExactly) {
  // Bitmaps over the size allocated at once, so that rows are first kept in
  // bands and then moved into the bitmap.
  TdibSection rgb(1500, 1100, 24);
  for (int y = 0; y < rgb.height(); ++y) {
    uint8_t* p = rgb.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x, p += 3)
      p[0] = uint8_t(x / 6), p[1] = uint8_t(y / 5), p[2] = uint8_t((x + y) / 11);
  }
  for (auto [id, format, compression] :
       {std::tuple{"grow-png", TimageFormat::png, TtiffCompression::none},
        std::tuple{"grow-tiff", TimageFormat::tiff, TtiffCompression::deflate}}) {
    SCOPED_TRACE(id);
    TimageWriteOptions o;
    o.tiffCompression = compression;
    BytesHeader b;
    ASSERT_TRUE(encodeImage(format, rgb, b, &o)) << platform::lastError();
    TdibSection d;
    ASSERT_TRUE(readImageMemory(b.data(), b.size(), d)) << platform::lastError();
    ASSERT_EQ(d.sizeBytes(), rgb.sizeBytes());
    EXPECT_EQ(std::memcmp(d.bits(), rgb.bits(), d.sizeBytes()), 0);
  }
  {
    SCOPED_TRACE("grow-jpeg");
    TimageWriteOptions o;
    o.jpegQuality = 100;
    BytesHeader b;
    ASSERT_TRUE(encodeImage(TimageFormat::jpeg, rgb, b, &o)) << platform::lastError();
    TdibSection d;
    ASSERT_TRUE(readImageMemory(b.data(), b.size(), d)) << platform::lastError();
    EXPECT_LT(kvtest::countDifferentPixels(d, rgb, 12), 1500 * 1100 / 100);
  }

  // A deflated page of one 17.6 MB strip is read row by row.
  const uint32_t w = 4200, h = 4200;
  BytesHeader px(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = uint8_t(x * 3 + y * 5);
  BytesHeader packed(compressBound(uLong(px.size())));
  uLongf n = packed.size();
  ASSERT_EQ(compress2(packed.data(), &n, px.data(), px.size(), 6), Z_OK);
  packed.resize(n);
  const BytesHeader tif = tiffFile(greyStrip(w, h, uint32_t(n), 8), packed);
  TtiffReader r;
  ASSERT_TRUE(r.openMemory(tif.data(), tif.size())) << platform::lastError();
  for (const TRect win : {TRect{0, 0, 0, 0}, TRect{4000, 3000, 4200, 3100}}) {
    SCOPED_TRACE(win.left);
    TdibSection d;
    ASSERT_TRUE(r.readWindow(win, d)) << platform::lastError();
    EXPECT_EQ(r.lastBlocksRead(), 1);
    const TRect all = win.isEmpty() ? TRect{0, 0, int32_t(w), int32_t(h)} : win;
    ASSERT_EQ(d.width(), all.width());
    ASSERT_EQ(d.height(), all.height());
    int wrong = 0;
    for (int y = 0; y < d.height(); ++y)
      for (int x = 0; x < d.width(); ++x)
        wrong += d.scanLine(y)[x] != px[size_t(y + all.top) * w + size_t(x + all.left)];
    EXPECT_EQ(wrong, 0);
  }
}

TEST(GrowingRows, UncompressedStripsOfLargeRastersDecode) {
  // Two uncompressed YCbCr strips of 4200 x 1000 pixels: libtiff turns each
  // into a raster of 4 bytes a pixel (16.8 MB), more than the 3 bytes a pixel
  // stored, and the stored bytes still justify it.
  const uint32_t w = 4200, rps = 1000, h = 2 * rps, strip = w * rps * 3;
  BytesHeader offsets, counts;
  add32(offsets, 8), add32(offsets, 8 + strip);
  add32(counts, strip), add32(counts, strip);
  const BytesHeader tif = tiffFile({longE(256, w),
                                    longE(257, h),
                                    {258, 3, 3, {8, 0, 8, 0, 8, 0}},
                                    shortE(259, 1),
                                    shortE(262, 6),
                                    {273, 4, 2, offsets},
                                    shortE(277, 3),
                                    longE(278, rps),
                                    {279, 4, 2, counts},
                                    {530, 3, 2, {1, 0, 1, 0}}},
                                   BytesHeader(size_t(strip) * 2, 128));
  TdibSection d;
  ASSERT_TRUE(readImageMemory(tif.data(), tif.size(), d)) << platform::lastError();
  ASSERT_EQ(d.width(), int32_t(w));
  ASSERT_EQ(d.height(), int32_t(h));
  EXPECT_EQ(d.pixel(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(d.pixel(w - 1, h - 1), RGB(128, 128, 128));
}

TEST(GrowingRows, InterlacedAndPalettedFilesMadeByImageMagick) {
  KV_NEED_TOOL("convert");
  TdibSection pal(2400, 1800, 8);
  pal.palette().resize(200);
  for (uint32_t i = 0; i < 200; ++i)
    pal.palette()[i] = (i << 16) | ((199 - i) << 8) | (i * 7 & 0xFF);
  for (int y = 0; y < pal.height(); ++y)
    for (int x = 0; x < pal.width(); ++x) pal.scanLine(y)[x] = uint8_t((x / 3 + y / 5) % 200);
  const std::string dir = kvtest::freshDir("grow");
  ASSERT_TRUE(writePng(dir + "src.png", pal)) << platform::lastError();
  for (const auto& [id, args] :
       {std::pair{"grow-gif", std::vector<std::string>{"convert", dir + "src.png", dir + "o.gif"}},
        std::pair{"grow-gif-interlaced",
                  std::vector<std::string>{"convert", dir + "src.png", "-interlace", "GIF",
                                           dir + "oi.gif"}},
        std::pair{"grow-png-interlaced",
                  std::vector<std::string>{"convert", dir + "src.png", "-interlace", "PNG",
                                           dir + "oi.png"}}}) {
    SCOPED_TRACE(id);
    const auto run = kvtest::runTool(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    TdibSection d;
    ASSERT_TRUE(readImage(args.back(), d)) << platform::lastError();
    EXPECT_EQ(kvtest::countDifferentPixels(d, pal, 0), 0);
  }
}
