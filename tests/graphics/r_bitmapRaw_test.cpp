// Raw 24-bit and 1-bit bitmaps: memory layout, pixel access, resampled reads,
// device-context output and BMP files checked against GDAL.
#include "graphics/r_bitmapRaw.h"

#include <climits>
#include <cstring>
#include <filesystem>

#include "foundation/r_base.h"
#include "graphics/r_webTiles.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/vcl/clipboard.h"
#include "tests/common/kvtest.h"

using namespace korvane;
using namespace kvtest;

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

uint32_t u32at(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The band values GDAL reads at a pixel, as "v1 v2 v3".
std::string gdalPixel(const std::string& file, int x, int y) {
  auto r = runTool({"gdallocationinfo", "-valonly", file, std::to_string(x), std::to_string(y)});
  std::string out;
  for (char c : r.out) out += c == '\n' ? ' ' : c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A 3 x 2 picture whose pixels all differ.
void paintSample(TrawBitmap24& b) {
  b.setsize(3, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      b.setPixel(c, r, uint8_t(10 + c * 40), uint8_t(20 + r * 100), uint8_t(30 + c + r));
}

} // namespace

TEST(RawBitmap24, rowLengthsAndLayout) {
  const int widths[][2] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
  for (auto [w, rl] : widths) {
    SCOPED_TRACE(w);
    TrawBitmap24 b;
    b.setsize(w, 3);
    EXPECT_EQ(b.rowLength(), rl);
    EXPECT_EQ(b.imageSize(), rl * 3);
    EXPECT_EQ(b.clientrect(), (TRect{0, 0, w - 1, 2}));
    EXPECT_EQ(b.clientrectPlus(), (TRect{0, 0, w, 3}));
  }
  // row 0 is stored last, blue first
  TrawBitmap24 b;
  b.setsize(2, 3);
  b.fillAll(Tbgr{0, 0, 0});
  b.setPixel(1, 0, uint8_t(1), uint8_t(2), uint8_t(3));
  const uint8_t* last = b.imageData() + 2 * b.rowLength();
  EXPECT_EQ(last + 3, b.rowPt(0) + 3);
  EXPECT_EQ(last[3], 3);
  EXPECT_EQ(last[4], 2);
  EXPECT_EQ(last[5], 1);
}

TEST(RawBitmap24, pixelReadsClampAndWritesIgnoreOutside) {
  TrawBitmap24 empty;
  Tbgr c;
  empty.getPixel(3, 4, c);
  EXPECT_EQ(c, (Tbgr{255, 255, 255}));

  TrawBitmap24 b;
  paintSample(b);
  Tbgr bottomLeft;
  b.getPixel(0, 1, bottomLeft);
  b.getPixel(-5, b.height() + 3, c);
  EXPECT_EQ(c, bottomLeft);

  std::vector<uint8_t> before(b.imageData(), b.imageData() + b.imageSize());
  b.setPixel(b.width(), 0, Tbgr{1, 1, 1});
  b.setPixel(0, -1, uint8_t(1), uint8_t(1), uint8_t(1));
  b.setPixelR(-1, 0, 9);
  b.setPixel(3, 0, 50.0, uint8_t(0), uint8_t(0), uint8_t(0));
  EXPECT_EQ(std::vector<uint8_t>(b.imageData(), b.imageData() + b.imageSize()), before);

  // translucent mix rounds halves to even: 100 + 0.5 * (255 - 100) = 177.5 -> 178
  b.setPixel(0, 0, Tbgr{100, 100, 100});
  b.setPixel(0, 0, 50.0, uint8_t(255), uint8_t(0), uint8_t(101));
  b.getPixel(0, 0, c);
  EXPECT_EQ(c, (Tbgr{100, 50, 178}));
  int32_t value;
  b.getPixel(0, 0, value);
  EXPECT_EQ(value, 178 + 256 * 50 + 65536 * 100);
}

TEST(RawBitmap24, cornerBasedBilinearRead) {
  TrawBitmap24 b;
  b.setsize(2, 2);
  b.setPixel(0, 0, uint8_t(100), uint8_t(0), uint8_t(200));
  b.setPixel(1, 0, uint8_t(201), uint8_t(50), uint8_t(0));
  b.setPixel(0, 1, uint8_t(0), uint8_t(0), uint8_t(0));
  b.setPixel(1, 1, uint8_t(0), uint8_t(0), uint8_t(0));
  struct Case {
    const char* id;
    double col, row;
    bool init;
    uint8_t r, g, b;
    int cnt; // -1: not checked
  } cases[] = {
      {"whole", 1, 0, false, 201, 50, 0, 1},
      {"half-x", 0.5, 0, false, 150, 25, 100, 2}, // trunc(150.5) = 150
      {"left-black", -0.5, 0, false, 50, 0, 100, 2},
      {"below-minus-one", -1.5, 0, false, 7, 8, 9, -1},
      {"left-initial", -0.5, 0, true, 53, 4, 104, 2},
      {"both", 0.5, 0.5, false, 75, 12, 50, 4},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    uint8_t r = 7, g = 8, bl = 9;
    b.getPixelD(k.col, k.row, r, g, bl, k.init);
    EXPECT_EQ(r, k.r);
    EXPECT_EQ(g, k.g);
    EXPECT_EQ(bl, k.b);
    if (k.cnt > 0) {
      EXPECT_EQ(b.dCnt, k.cnt);
    }
  }
}

TEST(RawBitmap24, centreBasedBilinearRead) {
  TrawBitmap24 b;
  b.setsize(2, 1);
  b.setPixel(0, 0, uint8_t(10), uint8_t(20), uint8_t(30));
  b.setPixel(1, 0, uint8_t(110), uint8_t(120), uint8_t(131));
  Tbgr c;
  b.getPixelD(0.5, 0.5, c);
  EXPECT_EQ(c, (Tbgr{30, 20, 10}));
  b.getPixelD(0, 0, c); // mixes pixel (0, 0) with its clamped neighbour
  EXPECT_EQ(c, (Tbgr{30, 20, 10}));
  b.getPixelD(1, 0.5, c); // half way between the centres: (30 + 131) / 2 = 80.5 -> 80
  EXPECT_EQ(c, (Tbgr{80, 70, 60}));
}

TEST(RawBitmap24, tonesLinesAndBlends) {
  TrawBitmap24 a, g;
  paintSample(a);
  paintSample(g);
  a.makeMonochrome(0);
  g.makeGrey();
  EXPECT_EQ(0, std::memcmp(a.imageData(), g.imageData(), size_t(a.imageSize())));

  TrawBitmap24 m;
  m.setsize(2, 1);
  m.setPixel(0, 0, Tbgr{255, 255, 255});
  m.setPixel(1, 0, Tbgr{0, 0, 0});
  m.makeMonochrome(int32_t(RGB(200, 10, 20)));
  Tbgr c;
  m.getPixel(0, 0, c);
  EXPECT_EQ(c, (Tbgr{255, 255, 255}));
  m.getPixel(1, 0, c);
  EXPECT_EQ(c, (Tbgr{20, 10, 200}));

  TrawBitmap24 other;
  other.setsize(4, 4);
  other.fillAll(Tbgr{0, 0, 0});
  std::vector<uint8_t> before(g.imageData(), g.imageData() + g.imageSize());
  g.blend(other, 50);
  EXPECT_EQ(std::vector<uint8_t>(g.imageData(), g.imageData() + g.imageSize()), before);

  TrawBitmap24 l;
  l.setsize(5, 5);
  l.fillAll(Tbgr{0, 0, 0});
  l.setLine(0, 0, 4, 2, Tbgr{9, 9, 9});
  const int expectRow[5] = {0, 0, 1, 2, 2}; // round(x / 2), halves to even
  for (int x = 0; x < 5; ++x) {
    l.getPixel(x, expectRow[x], c);
    EXPECT_EQ(c.red, 9) << x;
  }
  l.setLine(3, 3, 3, 3, Tbgr{7, 7, 7});
  l.getPixel(3, 3, c);
  EXPECT_EQ(c.red, 7);
}

TEST(RawBitmap24, deviceContextFillsAndExtracts) {
  TrawBitmap24 b;
  b.setsize(4, 3);
  b.fillBlack();
  b.fillRect(TRect{0, 0, 4, 3}, Tbgr{0, 0, 255}, 100);
  Tbgr c;
  b.getPixel(2, 1, c);
  EXPECT_EQ(c, (Tbgr{0, 0, 255}));
  b.getPixel(3, 1, c); // last column lies outside clientrect
  EXPECT_EQ(c, (Tbgr{0, 0, 0}));
  b.getPixel(1, 2, c);
  EXPECT_EQ(c, (Tbgr{0, 0, 0}));
  b.fillRect(TRect{0, 0, 1, 1}, Tbgr{0, 0, 0}, 50);
  b.getPixel(0, 0, c);
  EXPECT_NEAR(c.red, 127, 1);

  TrawBitmap24 src;
  src.setsize(20, 5);
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 5; ++y) src.setPixel(x, y, uint8_t(x), uint8_t(y), uint8_t(0));
  TdibSection target(10, 5, 24);
  target.fill(RGB(255, 255, 255));
  Tdc dc(&target);
  src.DrawExtract(&dc, -3, 0, TRect{10, 0, 20, 5});
  for (int x = 0; x < 7; ++x) EXPECT_EQ(GetRValue(target.pixel(x, 2)), 13 + x) << x;
  EXPECT_EQ(target.pixel(7, 2), RGB(255, 255, 255));

  src.Draw(&dc, 0, 0);
  EXPECT_EQ(target.pixel(4, 3), RGB(4, 3, 0));
}

TEST(RawBitmap24, drawsBetweenRawBitmaps) {
  TrawBitmap24 src, dst;
  src.setsize(2, 2);
  src.fillAll(Tbgr{0, 0, 200});
  src.setPixel(1, 1, Tbgr{255, 255, 255});
  dst.setsize(4, 4);
  dst.fillAll(Tbgr{0, 0, 0});
  src.Draw(dst, 3, 3, 100, int32_t(RGB(255, 255, 255))); // only (0, 0) lands inside
  Tbgr c;
  dst.getPixel(3, 3, c);
  EXPECT_EQ(c.red, 200);
  src.Draw(dst, 0, 0, 100, int32_t(RGB(255, 255, 255)));
  dst.getPixel(1, 1, c);
  EXPECT_EQ(c.red, 0); // the transparent pixel is skipped

  // DrawD draws at the asked opacity wherever it lands; at a fractional
  // position the overhanging samples take the target's own colour
  TrawBitmap24 d2;
  d2.setsize(4, 4);
  const struct {
    double x, y, percent;
    int32_t col, row;
    uint8_t red;
  } draws[] = {{1.0, 1.0, 100, 1, 1, 200}, {1.0, 1.0, 100, 2, 2, 255}, {1.0, 1.0, 100, 3, 3, 0},
               {1.0, 1.0, 50, 1, 1, 100},  {0.5, 1.0, 100, 0, 1, 100}, {0.5, 1.0, 100, 1, 1, 200},
               {0.5, 0.5, 100, 1, 1, 213}, {0.5, 0.5, 50, 1, 1, 106}};
  for (const auto& k : draws) {
    d2.fillAll(Tbgr{0, 0, 0});
    src.DrawD(d2, k.x, k.y, k.percent, -1);
    d2.getPixel(k.col, k.row, c);
    EXPECT_EQ(c.red, k.red) << k.x << "," << k.y << " " << k.percent << "% at " << k.col << ","
                            << k.row;
  }
  d2.fillAll(Tbgr{0, 0, 0});
  src.DrawD(d2, 1.0, 1.0, 2.0, 100.0); // doubled
  d2.getPixel(1, 1, c);
  EXPECT_EQ(c.red, 200);
  d2.fillAll(Tbgr{0, 0, 0});
  src.Draw(d2, TRect{0, 0, 4, 4}, 100);
  d2.getPixel(0, 0, c);
  EXPECT_EQ(c.red, 200);
  d2.getPixel(3, 3, c);
  EXPECT_EQ(c, (Tbgr{255, 255, 255}));
  src.DrawD(d2, 0.0, 0.0, 0.0, 100.0); // a zero scale draws nothing
}

TEST(RawBitmap24, bmpFilesAreExactAndOpenInGdal) {
  const std::string dir = freshDir("bmp24");
  TrawBitmap24 one;
  one.setsize(1, 1);
  one.setPixel(0, 0, uint8_t(10), uint8_t(20), uint8_t(30));
  one.savetofile(dir + "/one.bmp");
  const auto bytes = bytesOf(readFile(dir + "/one.bmp"));
  ASSERT_EQ(bytes.size(), 58u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(u32at(bytes, 2), 58u);
  EXPECT_EQ(u32at(bytes, 10), 54u);
  EXPECT_EQ(u32at(bytes, 14), 40u);
  EXPECT_EQ(u32at(bytes, 34), 4u);
  EXPECT_EQ(bytes[54], 30); // blue first
  EXPECT_EQ(bytes[56], 10);

  // nothing written without a folder part or without pixel memory
  TrawBitmap24 unsized;
  unsized.setsize(2, 2);
  unsized.savetofile(dir + "/unsized.bmp");
  EXPECT_FALSE(std::filesystem::exists(dir + "/unsized.bmp"));
  one.savetofile("bare.bmp");
  EXPECT_FALSE(std::filesystem::exists("bare.bmp"));

  TrawBitmap24 b;
  paintSample(b);
  b.savetofile(dir + "/sample.bmp");
  KV_NEED_TOOL("gdallocationinfo");
  EXPECT_EQ(gdalPixel(dir + "/one.bmp", 0, 0), "10 20 30");
  EXPECT_EQ(gdalPixel(dir + "/sample.bmp", 2, 0), "90 20 32");
  EXPECT_EQ(gdalPixel(dir + "/sample.bmp", 0, 1), "10 120 31");

  // a BMP written by GDAL reads back with the same pixels
  KV_NEED_TOOL("gdal_translate");
  auto r = runTool({"gdal_translate", "-q", "-of", "BMP", dir + "/sample.bmp", dir + "/gdal.bmp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TrawBitmap24 back;
  back.loadfromFile(dir + "/gdal.bmp");
  ASSERT_EQ(back.width(), 3);
  ASSERT_EQ(back.height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      Tbgr p, q;
      b.getPixel(x, y, p);
      back.getPixel(x, y, q);
      EXPECT_EQ(p, q) << x << "," << y;
    }
}

TEST(RawBitmap24, memoryImagesAndBadInput) {
  TrawBitmap24 b;
  paintSample(b);
  std::vector<uint8_t> img;
  ASSERT_TRUE(b.saveToMem(img));
  ASSERT_EQ(img.size(), size_t(54 + 12 * 2));
  int loads = 0;
  TrawBitmap24 back;
  back.onLoad = [&](TzqObject*) { ++loads; };
  back.loadfromMem(img);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(0, std::memcmp(back.imageData(), b.imageData(), size_t(b.imageSize())));
  EXPECT_EQ(0, std::memcmp(&back.bi.bmiHeader, &b.bi.bmiHeader, 40));

  // an 8-bit header leaves the picture in place
  auto eight = img;
  eight[28] = 8;
  back.loadfromMem(eight);
  EXPECT_EQ(back.width(), 3);
  EXPECT_EQ(back.bi.bmiHeader.biBitCount, 24);
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(back.err().empty());

  // every cut of the image is refused cleanly
  for (size_t n = 0; n < img.size(); ++n) {
    std::vector<uint8_t> cut(img.begin(), img.begin() + long(n));
    back.loadfromMem(cut);
    ASSERT_EQ(loads, 1) << n;
  }
  // a header claiming a huge picture is refused, not read past the end
  auto huge = img;
  const int32_t big = 40000;
  std::memcpy(huge.data() + 18, &big, 4);
  back.loadfromMem(huge);
  EXPECT_EQ(back.width(), 3);

  TrawBitmap24 none;
  EXPECT_FALSE(none.saveToMem(img));
  EXPECT_FALSE(none.loadFromResource("WaitBm"));
  none.loadfromFile(freshDir("missing") + "/no.bmp");
  EXPECT_EQ(none.width(), 0);
}

TEST(RawBitmap24, canvasFollowsSizeAndLoads) {
  Tbm24 b;
  b.setsize(4, 4);
  Tcanvas* cv = b.canvas();
  ASSERT_NE(cv, nullptr);
  EXPECT_EQ(cv->Handle(), b.dc());
  b.setsize(8, 2);
  EXPECT_EQ(b.canvas()->Handle(), b.dc());
  EXPECT_EQ(b.dc()->bitmap()->width(), 8);
  TrawBitmap24 src;
  paintSample(src);
  std::vector<uint8_t> img;
  src.saveToMem(img);
  b.loadfromMem(img); // the canvas is re-bound, never left on the released context
  EXPECT_EQ(b.canvas()->Handle(), b.dc());
  EXPECT_EQ(b.getRaw(), static_cast<TrawBitmap24*>(&b));
}

TEST(BitmapMono, layoutAndBitAccess) {
  const int widths[][2] = {{1, 4}, {8, 4}, {32, 4}, {33, 8}, {64, 8}, {65, 12}};
  for (auto [w, rl] : widths) {
    TbitmapMono m;
    m.setSize(w, 2);
    EXPECT_EQ(m.rowLength(), rl) << w;
  }
  TbitmapMono m;
  m.setSize(10, 10);
  m.fillBlack();
  m.setPixel(0, 0, true);
  const uint8_t* base = m.getRow(9);
  EXPECT_EQ(base[9 * m.rowLength()], 0x80);
  EXPECT_TRUE(m.isWhite(0, 0));
  m.setPixel(9, 0, true);
  EXPECT_EQ(m.getRow(0)[1], 0x40);
  m.invert(9, 0);
  EXPECT_FALSE(m.isWhite(9, 0));
  EXPECT_TRUE(m.inRange(9, 9));
  EXPECT_FALSE(m.inRange(10, 0));

  m.fillWhite();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_TRUE(m.isWhite(x, y));

  // a size of 0 keeps the pixel memory, its pixels and the header
  m.setwidth(0);
  EXPECT_EQ(m.width(), 0);
  EXPECT_TRUE(m.isWhite(3, 3));
  EXPECT_EQ(int32_t(m.bi.bmiHeader.biWidth), 10); // a copy: the header is packed
}

// Pixel areas of 2 GiB or more (whose byte counts pass an int) are refused
// with the cause, never made from a wrapped size; the next size that fits
// makes pixel memory again.
TEST(RawBitmaps, pixelAreasOf2GiBOrMoreAreRefused) {
  struct Case {
    const char* id;
    int32_t w, h;
    int64_t bytes24, bytesMono; // pixel area as 24-bit and as 1-bit
  };
  const Case cases[] = {
      {"60000 square", 60000, 60000, 10800000000, 450000000},
      {"exactly 2 GiB", 65536, 10923, 2147549184, 89481216},
      {"row past an int", 800000000, 1, 2400000000, 100000000},
      {"mono past 2 GiB", 400000, 200000, 240000000000, 10000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TrawBitmap24 b;
    b.setsize(c.w, c.h);
    EXPECT_EQ(b.imageSize(), c.bytes24);
    EXPECT_EQ(b.rowLength(), 0);
    EXPECT_EQ(b.getBitmap(), nullptr);
    EXPECT_EQ(b.rowPt(0), nullptr);
    EXPECT_NE(b.err().find("too large for memory"), std::string::npos) << b.err();
    std::vector<uint8_t> mem;
    EXPECT_FALSE(b.saveToMem(mem));
    b.setsize(5, 3);
    EXPECT_EQ(b.rowLength(), 16);
    ASSERT_NE(b.getBitmap(), nullptr);

    TbitmapMono m;
    m.setSize(c.w, c.h);
    EXPECT_EQ(m.imageSize(), c.bytesMono);
    if (c.bytesMono >= (int64_t(1) << 31)) {
      EXPECT_EQ(m.rowLength(), 0);
      EXPECT_EQ(m.getBitmap(), nullptr);
      EXPECT_NE(m.err().find("too large for memory"), std::string::npos) << m.err();
      m.saveToMem(mem);
      EXPECT_TRUE(mem.empty());
    }
  }
}

TEST(BitmapMono, drawsWithPens) {
  TbitmapMono m;
  m.setSize(20, 20);
  m.fillBlack();
  m.solidPen(2, int32_t(clWhite));
  EXPECT_TRUE(m.hasCustomPen());
  m.dc()->MoveToEx(2, 10);
  m.dc()->LineTo(18, 10);
  EXPECT_TRUE(m.isWhite(10, 10) || m.isWhite(10, 9));
  EXPECT_FALSE(m.isWhite(10, 2));
  m.blackPen();
  EXPECT_FALSE(m.hasCustomPen());
  EXPECT_EQ(m.dc()->pen().colour, clBlack);
}

TEST(BitmapMono, bmpFilesAreExact) {
  const std::string dir = freshDir("bmp1");
  TbitmapMono m;
  m.setSize(33, 2);
  m.fillBlack();
  m.setPixel(32, 0, true);
  m.setPixel(0, 1, true);
  m.savetofile(dir + "/m.bmp");
  const auto bytes = bytesOf(readFile(dir + "/m.bmp"));
  ASSERT_EQ(bytes.size(), 78u);
  EXPECT_EQ(u32at(bytes, 2), 78u);
  EXPECT_EQ(u32at(bytes, 10), 62u);
  EXPECT_EQ(u32at(bytes, 58), 0x00FFFFFFu);
  EXPECT_EQ(bytes[62], 0x80);     // bottom row first: pixel (0, 1)
  EXPECT_EQ(bytes[70 + 4], 0x80); // top row, column 32

  TbitmapMono back;
  ASSERT_TRUE(back.loadFromfile(dir + "/m.bmp"));
  EXPECT_EQ(back.width(), 33);
  EXPECT_TRUE(back.isWhite(32, 0));
  EXPECT_TRUE(back.isWhite(0, 1));
  EXPECT_FALSE(back.isWhite(0, 0));
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(back.LoadFromMem(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))))
        << n;

  KV_NEED_TOOL("gdallocationinfo");
  EXPECT_EQ(gdalPixel(dir + "/m.bmp", 32, 0), "1");
  EXPECT_EQ(gdalPixel(dir + "/m.bmp", 0, 1), "1");
  EXPECT_EQ(gdalPixel(dir + "/m.bmp", 1, 1), "0");
}

// A file whose pixels start after a gap, or whose info header claims another
// size, is saved with its pixels right after the 62 header bytes and a header
// that says so: saving and loading again keeps every pixel.
TEST(BitmapMono, savesWhatWasLoadedFromAnOddHeader) {
  TbitmapMono m;
  m.setSize(10, 3);
  m.fillBlack();
  m.setPixel(9, 0, true);
  m.setPixel(0, 2, true);
  std::vector<uint8_t> plain;
  m.saveToMem(plain);
  ASSERT_EQ(plain.size(), 62u + 12u);
  const struct {
    const char* id;
    uint32_t pixelOffset; // where the pixels start in the file read
    uint32_t infoSize;    // the info header size it claims
  } cases[] = {{"mono-1.1 gap after the header", 70, 40},
               {"mono-1.2 info header of 2 GiB", 62, 0x80000028u},
               {"mono-1.3 both", 65, 124}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<uint8_t> file(plain.begin(), plain.begin() + 62);
    file.resize(c.pixelOffset, 0);
    file.insert(file.end(), plain.begin() + 62, plain.end());
    std::memcpy(file.data() + 10, &c.pixelOffset, 4);
    std::memcpy(file.data() + 14, &c.infoSize, 4);
    TbitmapMono a;
    ASSERT_TRUE(a.LoadFromMem(file));
    std::vector<uint8_t> saved;
    a.saveToMem(saved);
    EXPECT_EQ(saved, plain);
    TbitmapMono b;
    ASSERT_TRUE(b.LoadFromMem(saved));
    EXPECT_TRUE(b.isWhite(9, 0));
    EXPECT_TRUE(b.isWhite(0, 2));
    EXPECT_FALSE(b.isWhite(0, 0));
  }
}

TEST(RawBitmap24, fillPolygonAtOpacityLeavesNoClip) {
  Tbm24 bm;
  bm.setsize(40, 40);
  bm.fillAll(Tbgr{0, 0, 0});
  bm.canvas()->Brush.Color = 0x0000C8; // red 200
  // two squares as two rings; the second overlaps the bitmap's edge
  const Tpoints a{{5, 5}, {15, 5}, {15, 15}, {5, 15}, {30, 30}, {50, 30}, {50, 50}, {30, 50}};
  bm.fillPolygon(a, TiList{4, 4}, 100);
  Tbgr c;
  const struct {
    int32_t col, row;
    uint8_t red;
  } full[] = {{5, 5, 200}, {14, 14, 200}, {15, 15, 0}, {20, 20, 0}, {4, 10, 0}, {35, 35, 200}};
  for (const auto& k : full) {
    bm.getPixel(k.col, k.row, c);
    EXPECT_EQ(c.red, k.red) << k.col << "," << k.row;
  }
  // one ring through all points at half opacity; the clip is gone afterwards
  bm.fillAll(Tbgr{0, 0, 0});
  bm.fillPolygon(Tpoints{{0, 0}, {20, 0}, {0, 20}}, TiList{}, 50);
  bm.getPixel(2, 2, c);
  EXPECT_EQ(c.red, 100);
  bm.getPixel(18, 18, c);
  EXPECT_EQ(c.red, 0);
  bm.fillRect(TRect{30, 30, 35, 35}, Tbgr{0, 255, 0}, 100);
  bm.getPixel(31, 31, c);
  EXPECT_EQ(c.green, 255);
  // ring counts beyond the points draw nothing
  bm.fillAll(Tbgr{0, 0, 0});
  bm.fillPolygon(Tpoints{{0, 0}, {20, 0}, {0, 20}}, TiList{3, 5}, 100);
  bm.getPixel(2, 2, c);
  EXPECT_EQ(c.red, 0);
}

TEST(RawBitmap24, clipboardAndResources) {
  TrawBitmap24 empty;
  EXPECT_FALSE(empty.saveToClipboard());
  TrawBitmap24 bm;
  bm.setsize(3, 2);
  bm.fillAll(Tbgr{10, 20, 30});
  if (bm.saveToClipboard()) { // only where the desktop has a bitmap clipboard
    TdibSection back;
    ASSERT_TRUE(Clipboard().GetAsBitmap(back));
    EXPECT_EQ(back.width(), 3);
    EXPECT_EQ(back.height(), 2);
  }

  createOs();
  const std::string keep = os.resourcedir;
  os.resourcedir = freshDir("resources");
  bm.savetofile(os.resourcedir + "Sprite.bmp");
  writeFile(os.resourcedir + "Empty", "");
  TrawBitmap24 r;
  EXPECT_TRUE(r.loadFromResource("Sprite"));
  EXPECT_EQ(r.width(), 3);
  EXPECT_FALSE(r.loadFromResource("WaitBm"));
  EXPECT_FALSE(r.loadFromResource("Empty"));
  EXPECT_FALSE(r.loadFromResource("../resources/Sprite"));
  os.resourcedir = keep;
}

// BMP headers whose sides sit at the 32-bit limits are refused by both BMP
// loaders before any size arithmetic can overflow (sanitizer build).
TEST(RawBitmapFile, sidesAtTheLimitsAreRefused) {
  auto header = [](int32_t w, int32_t h, uint16_t bits) {
    std::vector<uint8_t> b(54 + 64, 0);
    b[0] = 'B', b[1] = 'M', b[10] = 54, b[14] = 40, b[26] = 1;
    for (int k = 0; k < 4; ++k) b[18 + k] = uint8_t(uint32_t(w) >> (8 * k));
    for (int k = 0; k < 4; ++k) b[22 + k] = uint8_t(uint32_t(h) >> (8 * k));
    b[28] = uint8_t(bits);
    return b;
  };
  const struct {
    const char* id;
    int32_t w, h;
  } cases[] = {
      {"max-max", INT32_MAX, INT32_MAX},
      {"max-min", INT32_MAX, INT32_MIN},
      {"one-min", 1, INT32_MIN},
      {"max-one", INT32_MAX, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TrawBitmap24 raw;
    raw.setsize(2, 2);
    raw.loadfromMem(header(c.w, c.h, 24));
    EXPECT_EQ(raw.width(), 2);
    EXPECT_FALSE(raw.err().empty());
    Tbmp tile(2, 2);
    EXPECT_FALSE(tile.loadFromMem(header(c.w, c.h, 24)));
    EXPECT_FALSE(tile.loadFromMem(header(c.w, c.h, 8)));
    EXPECT_FALSE(tile.err().empty());
  }
}
