// Web-tile bitmaps of 1, 8 and 24 bits: pixel access, BMP files (judged by
// gdalinfo and gdallocationinfo), pixel walks, blends, masks, the clipboard
// and the small helpers.
#include <cstdlib>

#include "foundation/r_base.h"
#include "graphics/r_webTiles.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

const Tbgr kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{0, 0, 255};

// A 24-bit bitmap with a distinct colour in every pixel.
void paintRamp(Tbmp& b) {
  for (int32_t y = 0; y < b.height(); ++y)
    for (int32_t x = 0; x < b.width(); ++x)
      b.setPx(x, y, Tbgr{uint8_t(x * 10), uint8_t(y * 10), uint8_t(x + y)});
}

} // namespace

TEST(WebTilesBmp, depthsRowsAndPixels) {
  Tbmp m(1, 1);
  ASSERT_TRUE(m.createMono(10, 3));
  EXPECT_EQ(m.depth(), 1);
  EXPECT_EQ(m.rowLength(), 4);
  EXPECT_FALSE(m.whitefirst);
  EXPECT_EQ(m.getPx(9, 2), kBlack);
  m.setPx(9, 2, Tbgr{0, 0, 255}); // red byte 255: white
  m.setPx(8, 2, Tbgr{255, 255, 254});
  EXPECT_TRUE(m.isWhite(9, 2));
  EXPECT_FALSE(m.isWhite(8, 2));
  EXPECT_EQ(m.getLine(2)[1], 0x40); // bit 7 - (9 mod 8) of byte 1
  EXPECT_EQ(m.getPxi(9, 2), 0xFFFFFF);
  EXPECT_EQ(m.getPx(-1, 0), kWhite); // outside
  ASSERT_NE(m.dc(), nullptr);

  // A white-first 1-bit source: white is a clear bit.
  TdibSection wf(8, 1, 1);
  wf.palette() = {0xFFFFFF, 0};
  ASSERT_TRUE(m.loadFromBitmap(wf));
  EXPECT_TRUE(m.whitefirst);
  EXPECT_TRUE(m.isWhite(3, 0));
  m.setWhite(3, 0, false);
  EXPECT_EQ(m.getLine(0)[0], 0x10);
  EXPECT_EQ(m.getPx(3, 0), kBlack);

  Tbmp g;
  ASSERT_TRUE(g.create8bit(5, 2));
  EXPECT_TRUE(g.isGrey);
  EXPECT_EQ(g.rowLength(), 8);
  g.setPx(1, 1, Tbgr{0, 0, 77}); // the red byte as grey
  EXPECT_EQ(g.getPx8(1, 1), 77);
  EXPECT_EQ(g.getPx(1, 1), (Tbgr{77, 77, 77}));
  // A colour palette: the nearest entry.
  TdibSection pal(4, 1, 8);
  pal.palette().assign(256, 0);
  pal.palette()[5] = 0xFF0000; // red
  pal.palette()[6] = 0x00FF00; // green
  ASSERT_TRUE(g.loadFromBitmap(pal));
  EXPECT_FALSE(g.isGrey);
  g.setPxRGB(2, 0, 240, 10, 0);
  EXPECT_EQ(g.getPx8(2, 0), 5);
  uint8_t r, gr, b;
  g.getPxRGB(2, 0, r, gr, b);
  EXPECT_EQ(r * 65536 + gr * 256 + b, 0xFF0000);

  // 32 bits become 24; the bilinear read works on every depth.
  TdibSection c32(3, 2, 32);
  c32.fill(RGB(10, 20, 30));
  Tbmp c;
  ASSERT_TRUE(c.loadFromBitmap(c32));
  EXPECT_EQ(c.depth(), 24);
  EXPECT_EQ(c.getPx(2, 1), (Tbgr{30, 20, 10}));
  Tbmp mono;
  mono.createMono(2, 1);
  mono.setWhite(1, 0);
  EXPECT_EQ(mono.getPxd(0.5, 0), (Tbgr{128, 128, 128}));
  EXPECT_GT(mono.pxCnt, 0);

  EXPECT_FALSE(c.createMono(0, 5));
  EXPECT_EQ(c.depth(), 24); // a failed make keeps the bitmap
}

TEST(WebTilesBmp, bmpFilesOfEveryDepth) {
  const std::string dir = kvtest::freshDir("wtbmp");
  Tbmp b24(7, 3), b8, b1;
  paintRamp(b24);
  b8.create8bit(6, 2);
  b8.setPx8(5, 1, 200);
  b1.createMono(9, 2);
  b1.setWhite(8, 0);
  const struct {
    const char* id;
    Tbmp* bm;
    size_t size; // header + palette + rows
  } cases[] = {
      {"24", &b24, 54 + 24 * 3},
      {"8", &b8, 54 + 1024 + 8 * 2},
      {"1", &b1, 54 + 8 + 4 * 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<uint8_t> mem;
    ASSERT_TRUE(c.bm->saveToMem(mem));
    ASSERT_EQ(mem.size(), c.size);
    EXPECT_EQ(mem[2] | mem[3] << 8, int(c.size)); // file size
    EXPECT_EQ(mem[10] | mem[11] << 8, int(c.size - c.bm->rowLength() * c.bm->height())); // offset
    Tbmp back(1, 1);
    ASSERT_TRUE(back.loadFromMem(mem));
    EXPECT_EQ(back.depth(), c.bm->depth());
    for (int32_t y = 0; y < c.bm->height(); ++y)
      for (int32_t x = 0; x < c.bm->width(); ++x)
        ASSERT_EQ(back.getPx(x, y), c.bm->getPx(x, y)) << x << "," << y;
    // Cut short (every length through the headers, then a sample): a clean
    // refusal that leaves the bitmap as it was.
    for (size_t n = 0; n < mem.size(); n += n < 64 ? 1 : 13) {
      std::vector<uint8_t> cut(mem.begin(), mem.begin() + std::ptrdiff_t(n));
      EXPECT_FALSE(back.loadFromMem(cut)) << n;
    }
    EXPECT_EQ(back.width(), c.bm->width());
    ASSERT_TRUE(c.bm->savetofile(dir + c.id + ".bmp"));
  }
  // Lying headers.
  std::vector<uint8_t> mem;
  b24.saveToMem(mem);
  auto bad = mem;
  bad[28] = 16; // 16 bits a pixel
  Tbmp x(1, 1);
  EXPECT_FALSE(x.loadFromMem(bad));
  EXPECT_NE(x.err().find("16 bits"), std::string::npos);
  bad = mem;
  bad[30] = 1; // run-length compressed
  EXPECT_FALSE(x.loadFromMem(bad));
  bad = mem;
  bad[18] = 0xFF, bad[19] = 0xFF, bad[20] = 0xFF, bad[21] = 0x7F; // a huge width
  EXPECT_FALSE(x.loadFromMem(bad));
  EXPECT_FALSE(x.loadfromfile(dir + "missing.bmp"));
  EXPECT_EQ(x.width(), 1);

  KV_NEED_TOOL("gdalinfo");
  auto info = kvtest::runTool({"gdalinfo", dir + "24.bmp"});
  EXPECT_NE(info.out.find("Size is 7, 3"), std::string::npos) << info.out << info.err;
  EXPECT_NE(info.out.find("Band 3"), std::string::npos);
  info = kvtest::runTool({"gdalinfo", dir + "1.bmp"});
  EXPECT_NE(info.out.find("Size is 9, 2"), std::string::npos) << info.out << info.err;
  KV_NEED_TOOL("gdallocationinfo");
  // Pixel values as GDAL reads them: the 8-bit byte, and the 1-bit pixel's palette index.
  auto at = kvtest::runTool({"gdallocationinfo", "-valonly", dir + "8.bmp", "5", "1"});
  EXPECT_EQ(at.out, "200\n") << at.err;
  at = kvtest::runTool({"gdallocationinfo", "-valonly", dir + "1.bmp", "8", "0"});
  EXPECT_EQ(at.out, "1\n") << at.err;
  at = kvtest::runTool({"gdallocationinfo", "-valonly", dir + "24.bmp", "6", "2"});
  EXPECT_EQ(at.out, "8\n20\n60\n") << at.err; // red, green, blue
}

TEST(WebTilesBmp, readsFilesOfOtherWriters) {
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("wtgdal");
  // A 24-bit ramp written by us, converted by GDAL to a BMP of its own.
  Tbmp src(13, 5);
  paintRamp(src);
  ASSERT_TRUE(src.savetofile(dir + "src.bmp"));
  const auto t =
      kvtest::runTool({"gdal_translate", "-q", "-of", "BMP", dir + "src.bmp", dir + "gdal.bmp"});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  Tbmp g(1, 1);
  ASSERT_TRUE(g.loadfromfile(dir + "gdal.bmp")) << g.err();
  ASSERT_EQ(g.width() * 100 + g.height(), 1305);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 13; ++x) ASSERT_EQ(g.getPx(x, y), src.getPx(x, y)) << x << "," << y;
  // One band becomes an 8-bit grey BMP.
  const auto t8 = kvtest::runTool(
      {"gdal_translate", "-q", "-of", "BMP", "-b", "1", dir + "src.bmp", dir + "grey.bmp"});
  ASSERT_EQ(t8.exitCode, 0) << t8.err;
  ASSERT_TRUE(g.loadfromfile(dir + "grey.bmp")) << g.err();
  EXPECT_EQ(g.depth(), 8);
  EXPECT_EQ(g.getPx8(4, 3), src.getPx(4, 3).red);
}

TEST(WebTilesBmp, pixelWalks) {
  Tbmp b(6, 4);
  b.fillwhite();
  b.setPx(2, 1, kRed);
  b.setPx(3, 1, kRed);
  // DrawTransparent visits what is not the transparent colour, inside the bitmap only.
  std::vector<TPoint> seen;
  b.DrawTransparent(TRect{-5, 0, 4, 2}, 0xFFFFFF, [&](Tbmp& t) {
    seen.push_back({t.sCol, t.sRow});
    EXPECT_EQ(t.sBgr, kRed);
  });
  EXPECT_EQ(seen, (std::vector<TPoint>{{2, 1}, {3, 1}}));
  int32_t n = 0;
  b.DrawTransparent(0x0000FF, [&](Tbmp&) { ++n; });
  EXPECT_EQ(n, 22);

  // ProcessRgn writes sBgr back unless the visitor sets sCol below 0; parts of
  // the region outside the bitmap are left out.
  Trgn rgn = Trgn::fromRect(4, 2, 10, 10);
  rgn.combine(rgn, Trgn::fromRect(0, 0, 1, 1), RGN_OR);
  n = 0;
  b.ProcessRgn(rgn, [&](Tbmp& t) {
    ++n;
    t.sBgr = kBlack;
    if (t.sRow == 3 && t.sCol == 5) t.sCol = -1;
  });
  EXPECT_EQ(n, 5);
  EXPECT_EQ(b.getPx(0, 0), kBlack);
  EXPECT_EQ(b.getPx(4, 3), kBlack);
  EXPECT_EQ(b.getPx(5, 3), kWhite); // not written back
  EXPECT_EQ(b.getPx(3, 2), kWhite);

  // A triangle by points; parts that name more points than given are refused.
  b.fillwhite();
  n = 0;
  const Tpoints tri{{0, 0}, {4, 0}, {0, 4}};
  EXPECT_TRUE(b.ProcessRgn(tri, TiList{}, [&](Tbmp&) { ++n; }));
  EXPECT_EQ(n, 6); // 3 + 2 + 1 pixel centres inside
  const Tpoints two{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {3, 0}, {5, 0}, {5, 2}, {3, 2}};
  n = 0;
  EXPECT_TRUE(b.ProcessRgn(two, TiList{4, 4}, [&](Tbmp&) { ++n; }));
  EXPECT_EQ(n, 8);
  EXPECT_FALSE(b.ProcessRgn(two, TiList{4, 5}, [&](Tbmp&) { ++n; }));
  EXPECT_NE(b.err().find("points"), std::string::npos);
  EXPECT_FALSE(b.ProcessRgn(two, TiList{4, -1}, [&](Tbmp&) { ++n; }));
  EXPECT_EQ(n, 8);

  // Lines: the longer axis stepped by 1, the other rounded (halves to even).
  const struct {
    const char* id;
    double x1, y1, x2, y2;
    std::vector<TPoint> pixels;
  } lines[] = {
      {"shallow", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}}},
      {"steep-back", 1, 3, 0, 0, {{1, 3}, {1, 2}, {0, 1}, {0, 0}}},
      {"point", 2.2, 1.4, 2.2, 1.4, {{2, 1}}},
      {"clipped", -2, 0, 7, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {"far-ends", -1e12, 3, 1e12, 3, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      {"outside", 0, -5, 5, -4, {}},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.id);
    std::vector<TPoint> got;
    double lastU = -1;
    b.processLine(l.x1, l.y1, l.x2, l.y2, [&](Tbmp& t) {
      got.push_back({t.sCol, t.sRow});
      lastU = t.sU;
    });
    EXPECT_EQ(got, l.pixels);
    if (std::string(l.id) == "shallow") {
      EXPECT_EQ(lastU, 1.0);
    }
  }
}

TEST(WebTilesBmp, blendsFadesAndMasks) {
  // Red at 30 % over white gives (255, 178, 178); at 100 % the colour itself.
  Tbmp t(4, 2);
  t.fillwhite();
  t.blend(0, 0, kRed, 30);
  EXPECT_EQ(t.getPx(0, 0), (Tbgr{178, 178, 255}));
  t.blend(1, 0, kRed, 100);
  EXPECT_EQ(t.getPx(1, 0), kRed);

  // Bitmap onto bitmap through a mask, placed partly outside.
  Tbmp s(3, 2), mask;
  s.fillblack();
  mask.createMono(3, 2);
  mask.setWhite(0, 0);
  mask.setWhite(2, 1);
  t.fillwhite();
  s.blend(t, 2, 0, 50, mask);
  EXPECT_EQ(t.getPx(2, 0), (Tbgr{128, 128, 128}));
  EXPECT_EQ(t.getPx(3, 0), kWhite); // mask black
  EXPECT_EQ(t.getPx(3, 1), kWhite); // mask black; (2, 1) falls outside

  // makeMask and drawTransparent.
  Tbmp src(3, 1), m;
  src.setPx(0, 0, kRed);
  src.setPx(1, 0, kWhite);
  src.setPx(2, 0, Tbgr{0, 255, 0});
  ASSERT_TRUE(src.makeMask(0xFFFFFF, m));
  EXPECT_EQ(m.depth(), 1);
  EXPECT_TRUE(m.isWhite(0, 0));
  EXPECT_FALSE(m.isWhite(1, 0));
  Tbmp target(4, 1);
  target.fillblack();
  src.DrawTransparent(target, 0xFFFFFF, 1, 0, 100);
  EXPECT_EQ(target.getPx(1, 0), kRed);
  EXPECT_EQ(target.getPx(2, 0), kBlack); // transparent
  target.fillwhite();
  src.DrawTransparent(target, 0xFFFFFF, 0, 0, 30);
  EXPECT_EQ(target.getPx(0, 0), (Tbgr{178, 178, 255}));

  // fade: grey first, then towards white; only where the mask is white.
  Tbmp f(2, 1), fm;
  f.setPx(0, 0, Tbgr{30, 60, 90});
  f.setPx(1, 0, Tbgr{30, 60, 90});
  fm.createMono(2, 1);
  fm.setWhite(0, 0);
  f.fade(50, &fm, true);
  EXPECT_EQ(f.getPx(0, 0), (Tbgr{158, 158, 158})); // 60 + 97.5, halves to even
  EXPECT_EQ(f.getPx(1, 0), (Tbgr{30, 60, 90}));

  // Alpha blend onto a device context: percent is the transparency.
  TdibSection out(6, 4, 24);
  Tdc dc(&out);
  const struct {
    const char* id;
    double percent;
    TColorRef expect;
  } alphas[] = {
      {"opaque", 0, RGB(255, 0, 0)}, {"clear", 100, clWhite}, {"half", 50, RGB(255, 128, 128)}};
  Tbmp red(2, 2);
  red.fillblack();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) red.setPx(x, y, kRed);
  for (const auto& a : alphas) {
    SCOPED_TRACE(a.id);
    out.fill(clWhite);
    red.blend(&dc, 1, 1, a.percent);
    EXPECT_EQ(out.pixel(2, 2), a.expect);
    EXPECT_EQ(out.pixel(3, 2), clWhite);
  }
  out.fill(clWhite);
  ASSERT_TRUE(red.blend(&dc, 1, 1, 0, TRect{1, 0, 5, 1}));
  EXPECT_EQ(out.pixel(2, 1), RGB(255, 0, 0)); // the box's one pixel at its place
  EXPECT_EQ(out.pixel(1, 1), clWhite);
  EXPECT_EQ(out.pixel(2, 2), clWhite);
}

TEST(WebTilesBmp, drawingOntoContexts) {
  Tbmp b(4, 2);
  paintRamp(b);
  TdibSection out(20, 20, 24);
  Tdc dc(&out);
  out.fill(clWhite);
  // drawBox includes the right column and bottom row of the source box.
  b.drawBox(TRect{1, 0, 2, 1}, &dc, 10, 10);
  EXPECT_EQ(out.pixel(11, 11), RGB(3, 10, 20)); // source (2, 1)
  EXPECT_EQ(out.pixel(12, 10), clWhite);
  b.drawBox(TRect{3, 1, 3, 1}, &dc);
  EXPECT_EQ(out.pixel(3, 1), RGB(4, 10, 30));
  // Stretched by a multiplier: 4 x 2 to 8 x 4.
  out.fill(clWhite);
  b.fillblack(TRect{0, 0, 4, 2});
  b.draw(&dc, 2, 2, 2.0);
  EXPECT_EQ(out.pixel(9, 5), clBlack);
  EXPECT_EQ(out.pixel(10, 5), clWhite);
  EXPECT_EQ(out.pixel(9, 6), clWhite);
  // With one colour left out.
  out.fill(RGB(0, 0, 255));
  b.setPx(0, 0, kWhite);
  b.draw(&dc, TRect{0, 0, 4, 2}, 0x000000);
  EXPECT_EQ(out.pixel(0, 0), clWhite);
  EXPECT_EQ(out.pixel(1, 0), RGB(0, 0, 255));
}

TEST(WebTilesBmp, resourcesClipboardAndHelpers) {
  // Resources: a plain name in the resource folder, nothing outside it.
  createOs();
  const std::string keep = os.resourcedir;
  os.resourcedir = kvtest::freshDir("wtres");
  Tbmp sprite;
  sprite.createMono(12, 3);
  ASSERT_TRUE(sprite.savetofile(os.resourcedir + "Sprite.bmp"));
  kvtest::writeFile(os.resourcedir + "Empty", "");
  Tbmp r(1, 1);
  EXPECT_TRUE(r.createFromResource("Sprite"));
  EXPECT_EQ(r.depth() * 100 + r.width(), 112);
  EXPECT_FALSE(r.createFromResource("Empty"));
  EXPECT_FALSE(r.createFromResource("Missing"));
  EXPECT_FALSE(r.createFromResource("../wtres/Sprite"));
  EXPECT_EQ(r.width(), 12);
  os.resourcedir = keep;

  // Without a desktop the clipboard refuses openly.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Tbmp b(3, 3);
  EXPECT_FALSE(b.saveToClipboard());
  EXPECT_NE(b.err().find("clipboard"), std::string::npos);
  if (display) setenv("DISPLAY", saved.c_str(), 1);

  EXPECT_TRUE(webtiles::bitset(0x2u, 33)); // bit number mod 32
  EXPECT_FALSE(webtiles::bitset(0x2u, 32));
  EXPECT_EQ(webtiles::rgb(1, 2, 3), 0x030201);
  EXPECT_EQ(webtiles::fadeByte(10, -200, 100), 0); // below 0 gives 0
  EXPECT_EQ(webtiles::fadeByte(100, 300, 100), 255);
  EXPECT_EQ(webtiles::fadeByte(0, 255, 50), 128);
  EXPECT_EQ(webtiles::greatest(-1, -2), -1);
  EXPECT_TRUE(webtiles::sameColour(Tbgr{1, 2, 3}, Tbgr{1, 2, 3}));
}
