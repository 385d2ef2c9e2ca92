// Block transfers: raster operations, masks, depth conversions, stretching,
// parallelograms, blends and transparent copies, checked pixel by pixel.
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/pl_error.h"
#include "platform/gdi/blit_internal.h"
#include "platform/gdi/dc.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// A bitmap with its own device context.
struct Tsurface {
  TdibSection bm;
  Tdc dc;
  Tsurface(int32_t w, int32_t h, int32_t bpp) : bm(w, h, bpp), dc(&bm) {}
  TColorRef at(int32_t x, int32_t y) const { return bm.pixel(x, y); }
};

// Fills a bitmap from a table of colours, row by row.
void paint(TdibSection& bm, const std::vector<TColorRef>& px) {
  for (int32_t y = 0; y < bm.height(); ++y)
    for (int32_t x = 0; x < bm.width(); ++x) bm.setPixel(x, y, px[size_t(y * bm.width() + x)]);
}

std::vector<TColorRef> pixels(const TdibSection& bm) {
  std::vector<TColorRef> out;
  for (int32_t y = 0; y < bm.height(); ++y)
    for (int32_t x = 0; x < bm.width(); ++x) out.push_back(bm.pixel(x, y));
  return out;
}

// Bit-by-bit ternary operation straight from its index: bit (P<<2 | S<<1 | D).
uint32_t naiveRop(uint8_t index, uint32_t p, uint32_t s, uint32_t d, int bits) {
  uint32_t r = 0;
  for (int b = 0; b < bits; ++b) {
    const int k = (((p >> b) & 1) << 2) | (((s >> b) & 1) << 1) | ((d >> b) & 1);
    r |= uint32_t((index >> k) & 1) << b;
  }
  return r;
}

TColorRef channelwise(TColorRef p, TColorRef s, TColorRef d,
                      const std::function<uint8_t(uint8_t, uint8_t, uint8_t)>& f) {
  return RGB(f(GetRValue(p), GetRValue(s), GetRValue(d)),
             f(GetGValue(p), GetGValue(s), GetGValue(d)),
             f(GetBValue(p), GetBValue(s), GetBValue(d)));
}

Tbrush solidBrush(TColorRef c) {
  Tbrush b;
  b.colour = c;
  return b;
}

} // namespace

// The named raster operations against their definitions, on 24- and 32-bit
// sources and destinations. Channel values 0xF0 / 0xCC / 0xAA put every
// combination of pattern, source and destination bits into one byte.
TEST(Blit, NamedRasterOperationsFollowTheirDefinitions) {
  using F = std::function<uint8_t(uint8_t, uint8_t, uint8_t)>;
  struct Case {
    const char* id;
    uint32_t rop;
    F f;
  } cases[] = {
      {"rop-1.1 SRCCOPY", SRCCOPY, [](uint8_t, uint8_t s, uint8_t) { return s; }},
      {"rop-1.2 SRCPAINT", SRCPAINT, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s | d); }},
      {"rop-1.3 SRCAND", SRCAND, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s & d); }},
      {"rop-1.4 SRCINVERT", SRCINVERT,
       [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s ^ d); }},
      {"rop-1.5 SRCERASE", SRCERASE, [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(s & ~d); }},
      {"rop-1.6 NOTSRCCOPY", NOTSRCCOPY, [](uint8_t, uint8_t s, uint8_t) { return uint8_t(~s); }},
      {"rop-1.7 NOTSRCERASE", NOTSRCERASE,
       [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(~(s | d)); }},
      {"rop-1.8 MERGECOPY", MERGECOPY,
       [](uint8_t p, uint8_t s, uint8_t) { return uint8_t(p & s); }},
      {"rop-1.9 MERGEPAINT", MERGEPAINT,
       [](uint8_t, uint8_t s, uint8_t d) { return uint8_t(~s | d); }},
      {"rop-1.10 PATCOPY", PATCOPY, [](uint8_t p, uint8_t, uint8_t) { return p; }},
      {"rop-1.11 PATPAINT", PATPAINT,
       [](uint8_t p, uint8_t s, uint8_t d) { return uint8_t(p | ~s | d); }},
      {"rop-1.12 PATINVERT", PATINVERT,
       [](uint8_t p, uint8_t, uint8_t d) { return uint8_t(p ^ d); }},
      {"rop-1.13 DSTINVERT", DSTINVERT, [](uint8_t, uint8_t, uint8_t d) { return uint8_t(~d); }},
      {"rop-1.14 BLACKNESS", BLACKNESS, [](uint8_t, uint8_t, uint8_t) { return uint8_t(0); }},
      {"rop-1.15 WHITENESS", WHITENESS, [](uint8_t, uint8_t, uint8_t) { return uint8_t(0xFF); }},
  };
  const TColorRef brush = RGB(0xF0, 0x0F, 0x3C);
  const std::vector<TColorRef> src = {RGB(0xCC, 0x33, 0x00), RGB(0xFF, 0x00, 0x5A),
                                      RGB(0x12, 0x34, 0x56), RGB(0xCC, 0xCC, 0xCC)};
  const std::vector<TColorRef> dst = {RGB(0xAA, 0x55, 0xFF), RGB(0x00, 0xFF, 0xA5),
                                      RGB(0x9A, 0xBC, 0xDE), RGB(0xAA, 0xAA, 0xAA)};
  for (const Case& c : cases) {
    for (int sbpp : {24, 32}) {
      for (int dbpp : {24, 32}) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(sbpp) + "->" + std::to_string(dbpp));
        Tsurface s(2, 2, sbpp), d(4, 3, dbpp);
        paint(s.bm, src);
        d.bm.fill(RGB(1, 2, 3));
        for (int i = 0; i < 4; ++i) d.bm.setPixel(1 + i % 2, 1 + i / 2, dst[size_t(i)]);
        d.dc.SelectBrush(solidBrush(brush));
        ASSERT_TRUE(d.dc.BitBlt(1, 1, 2, 2, &s.dc, 0, 0, c.rop));
        for (int i = 0; i < 4; ++i)
          EXPECT_EQ(d.at(1 + i % 2, 1 + i / 2),
                    channelwise(brush, src[size_t(i)], dst[size_t(i)], c.f))
              << "pixel " << i;
        EXPECT_EQ(d.at(0, 0), RGB(1, 2, 3));
        EXPECT_EQ(d.at(3, 2), RGB(1, 2, 3));
        if (dbpp == 32) {
          EXPECT_EQ(d.bm.scanLine(1)[4 + 3], 255) << "alpha of a drawn pixel";
        }
      }
    }
  }
}

// Every one of the 256 ternary codes, through BitBlt with a tiled pattern
// brush, against the per-bit definition on random 1-, 8- and 24-bit data (the
// 8-bit ones keep the grey ramp, so palette indexes are the grey values).
TEST(Blit, AllTernaryCodesMatchTheBitwiseDefinition) {
  std::mt19937 rng(7);
  for (int bpp : {1, 8, 24}) {
    SCOPED_TRACE(bpp);
    const int32_t W = 13, H = 7;
    Tsurface s(W, H, bpp), d0(W, H, bpp);
    auto pattern = std::make_shared<TdibSection>(8, 8, bpp);
    auto randomise = [&](TdibSection& bm) {
      for (size_t i = 0; i < bm.sizeBytes(); ++i) bm.bits()[i] = uint8_t(rng());
    };
    randomise(s.bm);
    randomise(d0.bm);
    randomise(*pattern);
    Tbrush brush;
    brush.style = BS_PATTERN;
    brush.pattern = pattern;
    const int bits = bpp;
    auto value = [&](const TdibSection& bm, int32_t x, int32_t y) {
      const TColorRef c = bm.pixel(x, y);
      return bpp == 1 ? uint32_t(c == clWhite) : bpp == 8 ? GetRValue(c) : c;
    };
    for (int index = 0; index < 256; ++index) {
      SCOPED_TRACE(index);
      Tsurface d(W, H, bpp);
      std::copy(d0.bm.bits(), d0.bm.bits() + d0.bm.sizeBytes(), d.bm.bits());
      d.dc.SelectBrush(brush);
      d.dc.SetTextColor(clBlack); // 1-bit pattern: 0 bits black, 1 bits white
      d.dc.SetBkColor(clWhite);
      ASSERT_TRUE(d.dc.BitBlt(3, 2, 9, 4, &s.dc, 1, 1, uint32_t(index) << 16));
      int wrong = 0;
      for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
          uint32_t want = value(d0.bm, x, y);
          if (x >= 3 && x < 12 && y >= 2 && y < 6)
            want = naiveRop(uint8_t(index), value(*pattern, x % 8, y % 8),
                            value(s.bm, x - 2, y - 1), want, bits);
          wrong += value(d.bm, x, y) != want;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// The four masked codes the program uses; the mask's 1 bits take the
// foreground code, its 0 bits the background code.
TEST(Blit, MaskBltCodesOfTheProgram) {
  const TColorRef S = RGB(200, 100, 50), D = RGB(10, 20, 30), P = RGB(0xF0, 0x0F, 0x3C);
  struct Case {
    const char* id;
    uint32_t rop;
    TColorRef white, black; // where the mask is 1 (white) and 0 (black)
  } cases[] = {
      {"mask-1.1", 0xCCAA0029, D, S},
      {"mask-1.2", 0xAACC0020, S, D},
      {"mask-1.3", 0xF0AA0029, D, P},
      {"mask-1.4", 0xC0AA0029, D, TColorRef(P & S)},
  };
  for (const Case& c : cases) {
    for (int bpp : {24, 32}) {
      SCOPED_TRACE(std::string(c.id) + " " + std::to_string(bpp));
      Tsurface s(3, 2, 24), d(3, 2, bpp);
      s.bm.fill(S);
      d.bm.fill(D);
      d.dc.SelectBrush(solidBrush(P));
      TdibSection mask(4, 2, 1); // read from (1, 0): columns 1..3
      mask.setPixel(1, 0, clWhite);
      mask.setPixel(3, 1, clWhite);
      ASSERT_TRUE(d.dc.MaskBlt(0, 0, 3, 2, &s.dc, 0, 0, &mask, 1, 0, c.rop));
      EXPECT_EQ(d.at(0, 0), c.white);
      EXPECT_EQ(d.at(1, 0), c.black);
      EXPECT_EQ(d.at(2, 0), c.black);
      EXPECT_EQ(d.at(0, 1), c.black);
      EXPECT_EQ(d.at(2, 1), c.white);
    }
  }
  // Without a mask the foreground code applies everywhere.
  Tsurface s(2, 1, 24), d(2, 1, 24);
  s.bm.fill(S);
  ASSERT_TRUE(d.dc.MaskBlt(0, 0, 2, 1, &s.dc, 0, 0, nullptr, 0, 0, 0xAACC0020));
  EXPECT_EQ(d.at(1, 0), S);
  // A colour bitmap is no mask.
  TdibSection notMono(2, 1, 24);
  EXPECT_FALSE(d.dc.MaskBlt(0, 0, 2, 1, &s.dc, 0, 0, &notMono, 0, 0, 0xCCAA0029));
}

TEST(Blit, OverlappingCopiesWithinOneBitmap) {
  struct Case {
    const char* id;
    int32_t x, y, sx, sy;
  } cases[] = {{"self-1.1 down-right", 1, 1, 0, 0},
               {"self-1.2 up-left", 0, 0, 1, 1},
               {"self-1.3 right", 2, 0, 0, 0},
               {"self-1.4 up", 0, 0, 0, 2}};
  for (const Case& c : cases) {
    for (int bpp : {1, 24}) {
      SCOPED_TRACE(std::string(c.id) + " " + std::to_string(bpp));
      Tsurface t(6, 5, bpp);
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
          t.bm.setPixel(x, y,
                        bpp == 1 ? ((x * 3 + y) % 2 ? clWhite : clBlack) : RGB(x * 40, y * 50, 7));
      const std::vector<TColorRef> before = pixels(t.bm);
      ASSERT_TRUE(t.dc.BitBlt(c.x, c.y, 4, 3, &t.dc, c.sx, c.sy, SRCCOPY));
      for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
          const bool in = x >= c.x && x < c.x + 4 && y >= c.y && y < c.y + 3;
          const int32_t fx = in ? x - c.x + c.sx : x, fy = in ? y - c.y + c.sy : y;
          EXPECT_EQ(t.at(x, y), before[size_t(fy * 6 + fx)]) << x << "," << y;
        }
      }
    }
  }
}

TEST(Blit, DepthConversions) {
  // 1-bit to colour: 0 bits take the destination's text colour, 1 bits its background.
  Tsurface mono(2, 1, 1), colour(2, 1, 24);
  mono.bm.setPixel(1, 0, clWhite);
  colour.dc.SetTextColor(RGB(255, 0, 0));
  colour.dc.SetBkColor(RGB(0, 0, 255));
  ASSERT_TRUE(colour.dc.BitBlt(0, 0, 2, 1, &mono.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(colour.at(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(colour.at(1, 0), RGB(0, 0, 255));

  // Colour to 1-bit: pixels equal to the source's background colour become 1.
  Tsurface src(3, 1, 32), dst(3, 1, 1);
  paint(src.bm, {RGB(9, 9, 9), RGB(255, 255, 255), RGB(0, 0, 0)});
  src.dc.SetBkColor(RGB(9, 9, 9));
  ASSERT_TRUE(dst.dc.BitBlt(0, 0, 3, 1, &src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(pixels(dst.bm), (std::vector<TColorRef>{clWhite, clBlack, clBlack}));

  // 8-bit source through its palette; 8-bit destination takes the nearest entry.
  Tsurface pal(2, 1, 8), out24(2, 1, 24), grey(2, 1, 8);
  pal.bm.palette()[3] = 0x00FF8000; // 0x00RRGGBB: orange
  pal.bm.scanLine(0)[0] = 3;
  pal.bm.scanLine(0)[1] = 200;
  ASSERT_TRUE(out24.dc.BitBlt(0, 0, 2, 1, &pal.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(out24.at(0, 0), RGB(255, 128, 0));
  EXPECT_EQ(out24.at(1, 0), RGB(200, 200, 200));
  paint(out24.bm, {RGB(100, 100, 100), RGB(20, 22, 24)});
  ASSERT_TRUE(grey.dc.BitBlt(0, 0, 2, 1, &out24.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(grey.bm.scanLine(0)[0], 100);
  EXPECT_EQ(grey.bm.scanLine(0)[1], 22);

  // A 32-bit source copied to 32 bits keeps its alpha.
  Tsurface a(1, 1, 32), b(1, 1, 32);
  a.bm.bits()[3] = 77;
  ASSERT_TRUE(b.dc.BitBlt(0, 0, 1, 1, &a.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(b.bm.bits()[3], 77);
}

TEST(Blit, SourceOutsideItsBitmapAndClipping) {
  Tsurface s(2, 2, 24), d(4, 4, 24);
  s.bm.fill(RGB(1, 1, 1));
  d.bm.fill(RGB(9, 9, 9));
  // Columns of the source rectangle beyond the source leave the destination alone.
  ASSERT_TRUE(d.dc.BitBlt(0, 0, 4, 4, &s.dc, -1, 0, SRCCOPY));
  EXPECT_EQ(pixels(d.bm),
            (std::vector<TColorRef>{RGB(9, 9, 9), RGB(1, 1, 1), RGB(1, 1, 1), RGB(9, 9, 9), //
                                    RGB(9, 9, 9), RGB(1, 1, 1), RGB(1, 1, 1), RGB(9, 9, 9), //
                                    RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), //
                                    RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9)}));

  // A clip region of two rectangles: only their pixels change.
  Tsurface c(4, 3, 24);
  Trgn clip;
  clip.combine(Trgn::fromRect(0, 0, 1, 3), Trgn::fromRect(2, 1, 4, 2), RGN_OR);
  c.dc.SelectClipRgn(&clip);
  ASSERT_TRUE(c.dc.PatBlt(0, 0, 4, 3, WHITENESS));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(c.at(x, y), clip.contains(x, y) ? clWhite : clBlack) << x << "," << y;

  // Zero sizes draw nothing and succeed; a source operation without a source fails.
  EXPECT_TRUE(d.dc.BitBlt(0, 0, 0, 4, &s.dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(d.dc.BitBlt(0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
  EXPECT_FALSE(d.dc.PatBlt(0, 0, 2, 2, SRCCOPY));
  EXPECT_TRUE(d.dc.BitBlt(0, 0, 2, 2, nullptr, 0, 0, PATCOPY));
}

TEST(Blit, WorldTransformScalesAndTranslates) {
  Tsurface s(2, 1, 24), d(8, 4, 24);
  paint(s.bm, {RGB(255, 0, 0), RGB(0, 0, 255)});
  d.dc.SetGraphicsMode(GM_ADVANCED);
  TxForm xf;
  xf.eM11 = 2, xf.eM22 = 2, xf.eDx = 1, xf.eDy = 1;
  ASSERT_TRUE(d.dc.SetWorldTransform(xf));
  d.dc.SetStretchBltMode(COLORONCOLOR);
  ASSERT_TRUE(d.dc.BitBlt(0, 0, 2, 1, &s.dc, 0, 0, SRCCOPY)); // device (1,1)-(5,3)
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      TColorRef want = clBlack;
      if (y >= 1 && y < 3 && x >= 1 && x < 5) want = x < 3 ? RGB(255, 0, 0) : RGB(0, 0, 255);
      EXPECT_EQ(d.at(x, y), want) << x << "," << y;
    }
  }
  // Under a quarter turn the rectangle becomes the rotated one.
  Tsurface r(4, 4, 24);
  r.dc.SetGraphicsMode(GM_ADVANCED);
  TxForm rot;
  rot.eM11 = 0, rot.eM12 = 1, rot.eM21 = -1, rot.eM22 = 0, rot.eDx = 2;
  ASSERT_TRUE(r.dc.SetWorldTransform(rot));
  ASSERT_TRUE(r.dc.BitBlt(0, 0, 2, 1, &s.dc, 0, 0, SRCCOPY)); // (x, y) -> (2 - y, x)
  EXPECT_EQ(r.at(1, 0), RGB(255, 0, 0));
  EXPECT_EQ(r.at(1, 1), RGB(0, 0, 255));
  EXPECT_EQ(r.at(0, 0), clBlack);
  EXPECT_EQ(r.at(2, 0), clBlack);
}

TEST(Blit, StretchModes) {
  const TColorRef R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255), K = clBlack,
                  Wh = clWhite;
  struct Case {
    const char* id;
    int32_t mode, bpp;
    std::vector<TColorRef> src; // one row
    int32_t dw, sw;             // signed widths
    std::vector<TColorRef> want;
  } cases[] = {
      {"str-1.1 2x up", COLORONCOLOR, 24, {R, G, B}, 6, 3, {R, R, G, G, B, B}},
      {"str-1.2 half down", COLORONCOLOR, 24, {R, G, B, K}, 2, 4, {G, K}},
      {"str-1.3 mirrored", COLORONCOLOR, 24, {R, G, B}, -3, 3, {B, G, R}},
      {"str-1.4 mirrored up", COLORONCOLOR, 24, {R, G}, 4, -2, {G, G, R, R}},
      {"str-1.5 black on white", BLACKONWHITE, 1, {Wh, K, Wh, Wh}, 2, 4, {K, Wh}},
      {"str-1.6 white on black", WHITEONBLACK, 1, {K, Wh, K, K}, 2, 4, {Wh, K}},
      {"str-1.7 halftone half",
       HALFTONE,
       24,
       {RGB(0, 10, 100), RGB(100, 30, 200), RGB(9, 9, 9), RGB(11, 11, 11)},
       2,
       4,
       {RGB(50, 20, 150), RGB(10, 10, 10)}},
      {"str-1.8 halftone thirds",
       HALFTONE,
       24,
       {RGB(0, 0, 0), RGB(90, 90, 90), RGB(30, 30, 30)},
       2,
       3,
       {RGB(30, 30, 30), RGB(50, 50, 50)}},
      {"str-1.9 halftone 2x up",
       HALFTONE,
       24,
       {RGB(0, 0, 0), RGB(200, 100, 40)},
       4,
       2,
       {RGB(0, 0, 0), RGB(50, 25, 10), RGB(150, 75, 30), RGB(200, 100, 40)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const int32_t sw = int32_t(c.src.size()), dw = std::abs(c.dw);
    Tsurface s(sw, 1, c.bpp), d(dw, 1, c.bpp);
    paint(s.bm, c.src);
    d.dc.SetStretchBltMode(c.mode);
    const int32_t x = c.dw < 0 ? dw : 0, sx = c.sw < 0 ? sw : 0;
    ASSERT_TRUE(d.dc.StretchBlt(x, 0, c.dw, 1, &s.dc, sx, 0, c.sw, 1, SRCCOPY));
    EXPECT_EQ(pixels(d.bm), c.want);
  }
  // Vertical halftone averaging of a 2x2 block into one pixel.
  Tsurface s(2, 2, 32), d(1, 1, 32);
  paint(s.bm, {RGB(0, 0, 0), RGB(40, 80, 120), RGB(80, 40, 0), RGB(0, 0, 40)});
  d.dc.SetStretchBltMode(HALFTONE);
  ASSERT_TRUE(d.dc.StretchBlt(0, 0, 1, 1, &s.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(d.at(0, 0), RGB(30, 30, 40));
  // A raster operation other than a copy applies to the stretched source.
  Tsurface s2(1, 1, 24), d2(2, 2, 24);
  s2.bm.fill(RGB(0x0F, 0xF0, 0x55));
  d2.bm.fill(RGB(0xFF, 0xFF, 0xFF));
  ASSERT_TRUE(d2.dc.StretchBlt(0, 0, 2, 2, &s2.dc, 0, 0, 1, 1, SRCINVERT));
  EXPECT_EQ(d2.at(1, 1), RGB(0xF0, 0x0F, 0xAA));
}

TEST(Blit, ParallelogramBlits) {
  // A 2 x 3 source turned a quarter: top-left to (3, 0), top-right to (3, 2),
  // bottom-left to (0, 0); the image of source (x, y) is column 2 - y, row x.
  Tsurface s(2, 3, 24), d(4, 3, 24);
  paint(s.bm, {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0), RGB(5, 0, 0), RGB(6, 0, 0)});
  d.bm.fill(RGB(9, 9, 9));
  const TPoint pts[3] = {{3, 0}, {3, 2}, {0, 0}};
  ASSERT_TRUE(d.dc.PlgBlt(pts, &s.dc, 0, 0, 2, 3));
  EXPECT_EQ(pixels(d.bm),
            (std::vector<TColorRef>{RGB(5, 0, 0), RGB(3, 0, 0), RGB(1, 0, 0), RGB(9, 9, 9), //
                                    RGB(6, 0, 0), RGB(4, 0, 0), RGB(2, 0, 0), RGB(9, 9, 9), //
                                    RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9)}));

  // The source given from its far corner (negative extents) is turned half round.
  Tsurface h(2, 3, 24);
  const TPoint same[3] = {{0, 0}, {2, 0}, {0, 3}};
  ASSERT_TRUE(h.dc.PlgBlt(same, &s.dc, 2, 3, -2, -3));
  EXPECT_EQ(pixels(h.bm), (std::vector<TColorRef>{RGB(6, 0, 0), RGB(5, 0, 0), RGB(4, 0, 0),
                                                  RGB(3, 0, 0), RGB(2, 0, 0), RGB(1, 0, 0)}));

  // A triangular clip keeps the blit inside the triangle; a mask leaves its 0 pixels.
  Tsurface big(8, 8, 24), t(8, 8, 24);
  big.bm.fill(RGB(200, 0, 0));
  const TPoint tri[3] = {{0, 0}, {8, 0}, {0, 8}};
  const Trgn clip = Trgn::fromPolygon(tri, 3, ALTERNATE);
  t.dc.SelectClipRgn(&clip);
  TdibSection mask(8, 8, 1);
  mask.fill(clWhite);
  mask.setPixel(0, 0, clBlack);
  const TPoint box[3] = {{0, 0}, {8, 0}, {0, 8}};
  ASSERT_TRUE(t.dc.PlgBlt(box, &big.dc, 0, 0, 8, 8, &mask, 0, 0));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(t.at(x, y), clip.contains(x, y) && (x || y) ? RGB(200, 0, 0) : clBlack)
          << x << "," << y;

  // A quadrilateral warped as two triangles, each a parallelogram blit under a
  // triangular clip: together they paint exactly the quadrilateral's pixels.
  // Lower-left, upper-left, upper-right, lower-right; the lower edge runs through pixel centres.
  const TPoint c1{0, 8}, c2{2, 0}, c3{14, 1}, c4{8, 16};
  Tsurface tile(16, 16, 24), view(18, 18, 24);
  tile.bm.fill(RGB(0, 200, 0));
  const TPoint half1[3] = {c1, c2, c3}, half2[3] = {c1, c3, c4}, quad[4] = {c1, c2, c3, c4};
  const TPoint pg1[3] = {c2, c3, c1}, pg2[3] = {{c3.x + c1.x - c4.x, c3.y + c1.y - c4.y}, c3, c1};
  const Trgn r1 = Trgn::fromPolygon(half1, 3, ALTERNATE),
             r2 = Trgn::fromPolygon(half2, 3, ALTERNATE);
  view.dc.SelectClipRgn(&r1);
  ASSERT_TRUE(view.dc.PlgBlt(pg1, &tile.dc, 0, 0, 16, 16));
  view.dc.SelectClipRgn(&r2);
  ASSERT_TRUE(view.dc.PlgBlt(pg2, &tile.dc, 0, 0, 16, 16));
  const Trgn all = Trgn::fromPolygon(quad, 4, ALTERNATE);
  for (int32_t y = 0; y < 18; ++y)
    for (int32_t x = 0; x < 18; ++x)
      EXPECT_EQ(view.at(x, y), all.contains(x, y) ? RGB(0, 200, 0) : clBlack) << x << "," << y;

  const TPoint line[3] = {{0, 0}, {4, 4}, {8, 8}};
  EXPECT_FALSE(t.dc.PlgBlt(line, &big.dc, 0, 0, 8, 8));
}

TEST(Blit, AlphaBlend) {
  struct Case {
    const char* id;
    uint8_t sca;
    TColorRef src, dst, want;
  } cases[] = {
      {"alpha-1.1 0%", 0, clWhite, clBlack, clBlack},
      {"alpha-1.2 50%", 128, clWhite, clBlack, RGB(128, 128, 128)},
      {"alpha-1.3 50% black on white", 128, clBlack, clWhite, RGB(127, 127, 127)},
      {"alpha-1.4 100%", 255, RGB(10, 20, 30), clWhite, RGB(10, 20, 30)},
      {"alpha-1.5 30%", 76, RGB(200, 100, 0), RGB(0, 100, 200), RGB(60, 100, 140)},
  };
  for (const Case& c : cases) {
    for (int bpp : {24, 32}) {
      SCOPED_TRACE(std::string(c.id) + " " + std::to_string(bpp));
      Tsurface s(4, 4, 24), d(2, 2, bpp);
      s.bm.fill(c.src);
      d.bm.fill(c.dst);
      TblendFunction bf;
      bf.SourceConstantAlpha = c.sca;
      ASSERT_TRUE(d.dc.AlphaBlend(0, 0, 2, 2, &s.dc, 0, 0, 4, 4, bf)); // stretched
      EXPECT_EQ(d.at(0, 0), c.want);
      EXPECT_EQ(d.at(1, 1), c.want);
    }
  }
  // Per-pixel premultiplied alpha: opaque, transparent and half-covered pixels.
  Tsurface s(3, 1, 32), d(3, 1, 24);
  const uint8_t px[12] = {10, 20, 30, 255, 0, 0, 0, 0, 0, 64, 128, 128}; // B G R A
  std::copy(px, px + 12, s.bm.scanLine(0));
  d.bm.fill(RGB(100, 100, 100));
  TblendFunction bf;
  bf.AlphaFormat = AC_SRC_ALPHA;
  ASSERT_TRUE(d.dc.AlphaBlend(0, 0, 3, 1, &s.dc, 0, 0, 3, 1, bf));
  EXPECT_EQ(d.at(0, 0), RGB(30, 20, 10));
  EXPECT_EQ(d.at(1, 0), RGB(100, 100, 100));
  EXPECT_EQ(d.at(2, 0), RGB(128 + 50, 64 + 50, 0 + 50));
  // And with a constant alpha of 50 % on top.
  d.bm.fill(RGB(100, 100, 100));
  bf.SourceConstantAlpha = 128;
  ASSERT_TRUE(d.dc.AlphaBlend(0, 0, 3, 1, &s.dc, 0, 0, 3, 1, bf));
  EXPECT_EQ(d.at(0, 0), RGB(15 + 50, 10 + 50, 5 + 50));

  // Shrinking samples (or averages with HALFTONE); it never ANDs colours.
  Tsurface pair(2, 1, 24), one(1, 1, 24);
  paint(pair.bm, {clBlack, clWhite});
  TblendFunction opaque;
  ASSERT_EQ(one.dc.GetStretchBltMode(), BLACKONWHITE);
  ASSERT_TRUE(one.dc.AlphaBlend(0, 0, 1, 1, &pair.dc, 0, 0, 2, 1, opaque));
  EXPECT_EQ(one.at(0, 0), clWhite);
  one.dc.SetStretchBltMode(HALFTONE);
  ASSERT_TRUE(one.dc.AlphaBlend(0, 0, 1, 1, &pair.dc, 0, 0, 2, 1, opaque));
  EXPECT_EQ(one.at(0, 0), RGB(128, 128, 128));

  // Invalid parameters fail.
  Tsurface s24(2, 2, 24);
  TblendFunction plain;
  EXPECT_FALSE(d.dc.AlphaBlend(0, 0, 1, 1, &s24.dc, 1, 1, 2, 2, plain)); // outside the source
  EXPECT_FALSE(d.dc.AlphaBlend(0, 0, -1, 1, &s24.dc, 0, 0, 1, 1, plain));
  EXPECT_FALSE(d.dc.AlphaBlend(0, 0, 1, 1, &s24.dc, 0, 0, 1, 1, bf)); // per-pixel alpha, 24 bits
  EXPECT_FALSE(d.dc.AlphaBlend(0, 0, 1, 1, nullptr, 0, 0, 1, 1, plain));
}

TEST(Blit, TransparentBlt) {
  const TColorRef key = RGB(255, 0, 255), A = RGB(1, 2, 3), Bc = RGB(4, 5, 6);
  Tsurface s(2, 1, 24);
  paint(s.bm, {A, key});
  for (int bpp : {24, 32}) {
    SCOPED_TRACE(bpp);
    Tsurface d(4, 2, bpp);
    d.bm.fill(Bc);
    ASSERT_TRUE(d.dc.TransparentBlt(0, 0, 4, 2, &s.dc, 0, 0, 2, 1, key));
    EXPECT_EQ(pixels(d.bm), (std::vector<TColorRef>{A, A, Bc, Bc, A, A, Bc, Bc}));
  }
  Tsurface d(2, 1, 24);
  EXPECT_FALSE(d.dc.TransparentBlt(0, 0, -2, 1, &s.dc, 0, 0, 2, 1, key));
}

TEST(Blit, StretchDIBitsFromFreePixelMemory) {
  // A free 1-bit bitmap is read through its own palette, not the context's colours.
  TdibSection bits(2, 2, 1);
  bits.palette() = {0x00FF0000, 0x000000FF}; // 0x00RRGGBB: red, blue
  bits.setPixel(1, 0, RGB(0, 0, 255));
  Tsurface d(4, 2, 24);
  d.dc.SetStretchBltMode(COLORONCOLOR);
  ASSERT_TRUE(d.dc.StretchDIBits(0, 0, 4, 2, 0, 0, 2, 2, bits, SRCCOPY));
  EXPECT_EQ(d.at(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(d.at(3, 0), RGB(0, 0, 255));
  EXPECT_EQ(d.at(3, 1), RGB(255, 0, 0));
  TdibSection empty;
  EXPECT_FALSE(d.dc.StretchDIBits(0, 0, 1, 1, 0, 0, 1, 1, empty, SRCCOPY));
}

// The same calls into 24- and 32-bit bitmaps give the same colours.
TEST(Blit, DepthsGiveTheSameColours) {
  std::unique_ptr<Tsurface> out[2];
  std::mt19937 rng(3);
  Tsurface src(16, 16, 24);
  for (size_t i = 0; i < src.bm.sizeBytes(); ++i) src.bm.bits()[i] = uint8_t(rng());
  for (int k = 0; k < 2; ++k) {
    out[k] = std::make_unique<Tsurface>(20, 20, k ? 32 : 24);
    Tdc& dc = out[k]->dc;
    out[k]->bm.fill(RGB(40, 80, 120));
    Tbrush hatch;
    hatch.style = BS_HATCHED;
    hatch.hatch = HS_DIAGCROSS;
    hatch.colour = RGB(255, 0, 0);
    dc.SelectBrush(hatch);
    dc.SetBkMode(TRANSPARENT);
    dc.PatBlt(0, 0, 20, 20, PATINVERT);
    dc.SetStretchBltMode(HALFTONE);
    dc.StretchBlt(2, 2, 7, 9, &src.dc, 0, 0, 16, 16, SRCPAINT);
    dc.StretchBlt(10, 2, 9, 17, &src.dc, 3, 3, 5, 5, SRCCOPY);
    TblendFunction bf;
    bf.SourceConstantAlpha = 90;
    dc.AlphaBlend(1, 1, 18, 18, &src.dc, 0, 0, 16, 16, bf);
    const TPoint pts[3] = {{10, 0}, {20, 10}, {0, 10}};
    dc.PlgBlt(pts, &src.dc, 0, 0, 16, 16);
  }
  EXPECT_EQ(pixels(out[0]->bm), pixels(out[1]->bm));
}

// Coordinates far outside the bitmap are clipped, never overflowed, and a
// huge source rectangle costs no more than the bitmap it lies over.
TEST(Blit, HugeRectanglesStayCheap) {
  constexpr int32_t big = 2147483647, small = -2147483647 - 1;
  Tsurface s(4, 1, 24), d(4, 2, 24);
  s.bm.fill(RGB(50, 60, 70));
  ASSERT_TRUE(d.dc.PatBlt(small, small, big, big, WHITENESS));
  EXPECT_EQ(d.at(0, 0), clBlack); // the rectangle ends left of the bitmap
  ASSERT_TRUE(d.dc.PatBlt(small / 2, small / 2, big, big, WHITENESS));
  EXPECT_EQ(d.at(3, 1), clWhite);
  for (int32_t mode : {HALFTONE, BLACKONWHITE, COLORONCOLOR}) {
    SCOPED_TRACE(mode);
    d.bm.fill(clBlack);
    d.dc.SetStretchBltMode(mode);
    ASSERT_TRUE(d.dc.StretchBlt(0, 0, 4, 2, &s.dc, 0, 0, big, big, SRCCOPY));
    EXPECT_EQ(d.at(3, 1), clBlack); // those pixels take source pixels outside the bitmap
    ASSERT_TRUE(d.dc.StretchBlt(0, 0, 4, 2, &s.dc, small / 2, 0, big, 1, SRCCOPY));
  }
  EXPECT_TRUE(d.dc.BitBlt(big, big, big, big, &s.dc, small, small, SRCCOPY));
  const TPoint far[3] = {{small, small}, {big, small}, {small, big}};
  EXPECT_TRUE(d.dc.PlgBlt(far, &s.dc, 0, 0, 4, 1));
  EXPECT_EQ(d.at(0, 0), RGB(50, 60, 70));
  const TtriVertex v[3] = {
      {small, small, 0xFF00, 0, 0, 0}, {big, small, 0, 0xFF00, 0, 0}, {big, big, 0, 0, 0xFF00, 0}};
  const TgradientTriangle t = {0, 1, 2};
  EXPECT_TRUE(d.dc.GradientFill(v, 3, &t, 1, GRADIENT_FILL_TRIANGLE));
  EXPECT_EQ(d.at(3, 0), RGB(127, 0, 127)); // halfway between the first and last vertex
  EXPECT_EQ(d.at(0, 1), RGB(50, 60, 70));  // below the diagonal
}

// Plain same-size copies between 24- and 32-bit bitmaps take a whole-row path;
// every case must leave the destination's bytes, row padding included, exactly
// as the general resampling and raster-operation path leaves them.
TEST(Blit, WholeRowCopiesMatchTheGeneralPath) {
  enum Tcall { bitBlt, stretchBlt, dibits, self };
  enum Tclip { none, rect, twoRects, translate, srcScale };
  struct Case {
    const char* id;
    int32_t sw0, sh0, sbpp, dw0, dh0, dbpp;
    Tcall call;
    int32_t x, y, w, h, sx, sy, sw, sh;
    uint32_t rop;
    Tclip clip;
  } cases[] = {
      {"row-1.1 24 to 32 whole", 37, 9, 24, 37, 9, 32, bitBlt, 0, 0, 37, 9, 0, 0, 37, 9, SRCCOPY,
       none},
      {"row-1.2 32 to 32 whole", 33, 7, 32, 33, 7, 32, bitBlt, 0, 0, 33, 7, 0, 0, 33, 7, SRCCOPY,
       none},
      {"row-1.3 24 to 24 odd width", 13, 5, 24, 15, 6, 24, bitBlt, 1, 1, 13, 5, 0, 0, 13, 5,
       SRCCOPY, none},
      {"row-1.4 32 to 24", 11, 4, 32, 11, 4, 24, bitBlt, 0, 0, 11, 4, 0, 0, 11, 4, SRCCOPY, none},
      {"row-1.5 widths 1 to 7", 7, 3, 24, 9, 4, 32, bitBlt, 2, 0, 7, 3, 0, 0, 7, 3, SRCCOPY, none},
      {"row-1.6 width 1", 1, 3, 24, 3, 3, 32, bitBlt, 1, 0, 1, 3, 0, 0, 1, 3, SRCCOPY, none},
      {"row-2.1 partly off the target", 20, 10, 24, 16, 8, 32, bitBlt, -3, -2, 20, 10, 0, 0, 20, 10,
       SRCCOPY, none},
      {"row-2.2 off right and bottom", 20, 10, 24, 16, 8, 32, bitBlt, 5, 4, 20, 10, 0, 0, 20, 10,
       SRCCOPY, none},
      {"row-2.3 source partly outside", 10, 6, 24, 16, 8, 32, bitBlt, 0, 0, 14, 8, -2, -1, 14, 8,
       SRCCOPY, none},
      {"row-2.4 source offset", 19, 11, 32, 12, 9, 32, bitBlt, 1, 2, 9, 6, 5, 3, 9, 6, SRCCOPY,
       none},
      {"row-2.5 all but one column off", 8, 8, 24, 8, 8, 32, bitBlt, 7, 0, 8, 8, 0, 0, 8, 8,
       SRCCOPY, none},
      {"row-3.1 clip rectangle", 21, 9, 24, 21, 9, 32, bitBlt, 0, 0, 21, 9, 0, 0, 21, 9, SRCCOPY,
       rect},
      {"row-3.2 clip of two rectangles", 21, 9, 24, 21, 9, 24, bitBlt, 0, 0, 21, 9, 0, 0, 21, 9,
       SRCCOPY, twoRects},
      {"row-3.3 translating world transform", 10, 6, 24, 20, 12, 32, bitBlt, 1, 1, 10, 6, 0, 0, 10,
       6, SRCCOPY, translate},
      {"row-3.4 scaled source context", 10, 6, 24, 20, 12, 32, bitBlt, 0, 0, 10, 6, 0, 0, 5, 3,
       SRCCOPY, srcScale},
      {"row-4.1 both extents negative", 12, 8, 24, 12, 8, 32, stretchBlt, 11, 7, -9, -5, 10, 6, -9,
       -5, SRCCOPY, none},
      {"row-4.2 mirrored rows", 12, 8, 24, 12, 8, 32, stretchBlt, 0, 7, 9, -5, 0, 0, 9, 5, SRCCOPY,
       none},
      {"row-4.3 mirrored columns", 12, 8, 32, 12, 8, 32, stretchBlt, 9, 0, -9, 5, 0, 0, 9, 5,
       SRCCOPY, none},
      {"row-4.4 stretched", 7, 5, 24, 20, 12, 32, stretchBlt, 0, 0, 17, 11, 0, 0, 7, 5, SRCCOPY,
       none},
      {"row-4.5 shrunk", 20, 12, 24, 8, 6, 32, stretchBlt, 0, 0, 7, 5, 0, 0, 19, 11, SRCCOPY, none},
      {"row-5.1 pixel memory", 13, 7, 24, 13, 7, 32, dibits, 0, 0, 13, 7, 0, 0, 13, 7, SRCCOPY,
       none},
      {"row-5.2 pixel memory top-down", 13, 7, 24, 13, 7, 32, dibits, 0, 0, 13, 7, 0, 6, 13, -7,
       SRCCOPY, none},
      {"row-5.3 overlapping within one bitmap", 15, 9, 32, 15, 9, 32, self, 2, 1, 11, 7, 0, 0, 11,
       7, SRCCOPY, none},
      {"row-6.1 SRCPAINT", 9, 5, 24, 9, 5, 32, bitBlt, 0, 0, 9, 5, 0, 0, 9, 5, SRCPAINT, none},
      {"row-6.2 NOTSRCCOPY", 9, 5, 32, 9, 5, 24, bitBlt, 0, 0, 9, 5, 0, 0, 9, 5, NOTSRCCOPY, none},
      {"row-6.3 8-bit source", 9, 5, 8, 9, 5, 32, bitBlt, 0, 0, 9, 5, 0, 0, 9, 5, SRCCOPY, none},
      {"row-6.4 1-bit target", 9, 5, 24, 9, 5, 1, bitBlt, 0, 0, 9, 5, 0, 0, 9, 5, SRCCOPY, none},
  };
  struct Restore {
    ~Restore() { blit::directCopy = true; }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::mt19937 rng(7);
    auto scramble = [&rng](TdibSection& bm) {
      for (size_t i = 0; i < bm.sizeBytes(); ++i) bm.bits()[i] = uint8_t(rng());
    };
    Tsurface src(c.sw0, c.sh0, c.sbpp);
    scramble(src.bm);
    TdibSection start(c.dw0, c.dh0, c.dbpp);
    scramble(start);
    std::vector<uint8_t> out[2];
    for (int fast = 0; fast < 2; ++fast) {
      blit::directCopy = fast == 1;
      Tsurface dst(c.dw0, c.dh0, c.dbpp);
      std::copy(start.bits(), start.bits() + start.sizeBytes(), dst.bm.bits());
      if (c.call == self)
        std::copy(src.bm.bits(), src.bm.bits() + src.bm.sizeBytes(), dst.bm.bits());
      if (c.clip == rect) dst.dc.IntersectClipRect(3, 1, 17, 8);
      if (c.clip == twoRects) {
        Trgn clip;
        clip.combine(Trgn::fromRect(0, 0, 5, 9), Trgn::fromRect(8, 2, 20, 6), RGN_OR);
        dst.dc.SelectClipRgn(&clip);
      }
      if (c.clip == translate) {
        TxForm xf;
        xf.eDx = 3, xf.eDy = 2;
        dst.dc.SetGraphicsMode(GM_ADVANCED);
        ASSERT_TRUE(dst.dc.SetWorldTransform(xf));
      }
      if (c.clip == srcScale) {
        TxForm xf;
        xf.eM11 = 2, xf.eM22 = 2;
        src.dc.SetGraphicsMode(GM_ADVANCED);
        ASSERT_TRUE(src.dc.SetWorldTransform(xf));
      }
      bool ok = false;
      switch (c.call) {
      case bitBlt:
        ok = dst.dc.BitBlt(c.x, c.y, c.w, c.h, &src.dc, c.sx, c.sy, c.rop);
        break;
      case stretchBlt:
        ok = dst.dc.StretchBlt(c.x, c.y, c.w, c.h, &src.dc, c.sx, c.sy, c.sw, c.sh, c.rop);
        break;
      case dibits:
        ok = dst.dc.StretchDIBits(c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, src.bm, c.rop);
        break;
      case self:
        ok = dst.dc.BitBlt(c.x, c.y, c.w, c.h, &dst.dc, c.sx, c.sy, c.rop);
        break;
      }
      ASSERT_TRUE(ok);
      if (c.clip == srcScale) src.dc.SetWorldTransform(TxForm{});
      out[fast].assign(dst.bm.bits(), dst.bm.bits() + dst.bm.sizeBytes());
    }
    EXPECT_EQ(out[1], out[0]);
    EXPECT_NE(out[1], std::vector<uint8_t>(start.bits(), start.bits() + start.sizeBytes()))
        << "the case paints nothing";
  }
}

// The 24-to-32 row conversion on its own, over every length up to a few
// sixteen-pixel steps and at unaligned addresses: B, G, R, then 255.
TEST(Blit, RowConversion24To32) {
  std::vector<uint8_t> s(3 * 40 + 3), d(4 * 40 + 4);
  for (size_t i = 0; i < s.size(); ++i) s[i] = uint8_t(i * 37 + 1);
  for (int32_t off = 0; off < 3; ++off) {
    for (int32_t n = 0; n <= 40; ++n) {
      std::fill(d.begin(), d.end(), uint8_t(0xAB));
      blit::copyRowDirect(s.data() + off, 24, d.data() + 1, 32, n);
      EXPECT_EQ(d[0], 0xAB);
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = s.data() + off + 3 * i;
        const uint8_t* q = d.data() + 1 + 4 * i;
        ASSERT_EQ(q[0], p[0]) << off << " " << n << " " << i;
        ASSERT_EQ(q[1], p[1]);
        ASSERT_EQ(q[2], p[2]);
        ASSERT_EQ(q[3], 255);
      }
      EXPECT_EQ(d[1 + 4 * n], 0xAB) << off << " " << n;
    }
  }
}
