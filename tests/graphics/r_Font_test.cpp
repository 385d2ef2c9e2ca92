// Font manager: measuring against Arial, size conversions, adding font files,
// and the canvas text routines judged by the ink they leave in a bitmap.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

int32_t roundEven(double v) {
  return int32_t(std::nearbyint(v));
}

// The box of pixels that differ from `bg` (right and bottom exclusive);
// empty (all 0) when there are none.
TRect ink(const Tbitmap& bm, TColor bg = clWhite) {
  TRect r{bm.Width(), bm.Height(), 0, 0};
  for (int32_t y = 0; y < bm.Height(); ++y)
    for (int32_t x = 0; x < bm.Width(); ++x)
      if (bm.Canvas().Pixel(x, y) != bg) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
  if (r.right == 0) return TRect{};
  return r;
}

int32_t countColour(const Tbitmap& bm, TColor c) {
  int32_t n = 0;
  for (int32_t y = 0; y < bm.Height(); ++y)
    for (int32_t x = 0; x < bm.Width(); ++x) n += bm.Canvas().Pixel(x, y) == c;
  return n;
}

class FontText : public ::testing::Test {
protected:
  void SetUp() override {
    bm = std::make_unique<Tbitmap>(400, 200);
    clear();
    cv().Font.Name = "Arial";
    cv().Font.Color = clBlack;
    cv().Font.SetSize(24);
  }
  Tcanvas& cv() { return bm->Canvas(); }
  void clear(TColor c = clWhite) {
    cv().Brush.Color = c;
    cv().Brush.Style = bsSolid;
    cv().FillRect({0, 0, 400, 200});
  }
  TfontMan fm;
  std::unique_ptr<Tbitmap> bm;
};

} // namespace

TEST(FontMeasure, factorsSizesAndCache) {
  TfontMan fm;
  ASSERT_TRUE(fm.installed("Arial"));
  EXPECT_EQ(fm.fontfactor("Arial"), 1.0);
  const int32_t before = fm.measurements;
  double top, base, pttomm, lower;
  for (const char* f : {"Arial", "Lato", "Open Sans"}) {
    SCOPED_TRACE(f);
    const double k = fm.fontfactor(f, top, base, pttomm, lower);
    EXPECT_GT(k, 0.7);
    EXPECT_LT(k, 1.4);
    EXPECT_GT(pttomm, 0.2);   // a capital is about 0.25 mm per point
    EXPECT_LT(lower, pttomm); // "m" is lower than "A"
    EXPECT_LT(top, base);     // the cap's top lies above the baseline
    EXPECT_NEAR(fm.fontsize(f, fm.fontsizemm(f, 11)), 11, 1e-9);
    EXPECT_NEAR(fm.MMtoPoints(f) * fm.fontsizemm(f, 1), 1, 1e-9);
    EXPECT_EQ(fm.fontsizePx(f, 3), roundEven(3 / pttomm));
  }
  // Arial was measured before (fontfactor above): the three listed fonts add two
  EXPECT_EQ(fm.measurements, before + 2);
  fm.fontfactor("Lato");
  EXPECT_EQ(fm.measurements, before + 2);
  // a name that is not listed is measured at every call
  fm.fontfactor("Zzz Not Listed");
  fm.fontfactor("Zzz Not Listed");
  EXPECT_EQ(fm.measurements, before + 4);
  Tbitmap bm(10, 10);
  const double p = fm.fontsize("Arial", 5);
  EXPECT_EQ(fm.fontHeight(bm.Canvas(), "Arial", 5), -roundEven(p * 96 / 72));
  EXPECT_EQ(fm.fontHeight(bm.Canvas(), "Arial", 10.0, 5), -roundEven(p * 10 * 25.4 / 72));
}

// The first measurement of a font may come from an extent by name, which
// measures on the reference canvas it has just set to that font: the font
// is measured, not Arial, and the extent's height is that of the size asked.
TEST(FontMeasure, extentByNameMeasuresTheFontItNames) {
  TfontMan direct;
  for (const char* f : {"Lato", "Open Sans"}) {
    SCOPED_TRACE(f);
    if (!direct.installed(f)) continue;
    double top, base, pttomm, lower;
    const double k = direct.fontfactor(f, top, base, pttomm, lower);
    Tbitmap bm(10, 10);
    bm.Canvas().Font.Name = f;
    bm.Canvas().Font.SetSize(18);
    const int32_t height = roundEven(direct.VisualFontHeight(bm.Canvas()));
    TfontMan byName;
    EXPECT_EQ(byName.TextExtent(f, 18, "Hello").cy, height);
    double top2, base2, pttomm2, lower2;
    EXPECT_EQ(byName.fontfactor(f, top2, base2, pttomm2, lower2), k);
    EXPECT_EQ(pttomm2, pttomm);
  }
}

TEST(FontMeasure, addedFontFilesJoinTheSortedList) {
  TfontMan fm;
  const std::string file = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no Liberation Sans file";
  EXPECT_FALSE(fm.addTTF("/no/such/file.ttf", "Zed Regular"));
  EXPECT_FALSE(fm.installed("Zed Regular"));
  ASSERT_TRUE(fm.addTTF(file, "Zed Regular"));
  ASSERT_TRUE(fm.addTTF(file, "Zed2 Rg"));
  EXPECT_TRUE(fm.addTTF("/no/such/file.ttf", "zed regular")); // already listed
  const auto& f = fm.fonts();
  EXPECT_TRUE(std::is_sorted(f.begin(), f.end(), [](std::string a, std::string b) {
    for (char& c : a) c = char(std::tolower((unsigned char)c));
    for (char& c : b) c = char(std::tolower((unsigned char)c));
    return a < b;
  }));
  EXPECT_EQ(fm.fontID("Zed Regular"), TfontMan::fontId("Zed Regular"));
  EXPECT_EQ(fm.fontnameFromId(TfontMan::fontId("Zed2 Rg")), "Zed2 Rg");
  const struct {
    const char* asked;
    const char* found;
  } cases[] = {{"Zed", "Zed Regular"},
               {"Zed2", "Zed2 Rg"},
               {"Libera", "Liberation Mono"},
               {"Zzz nothing", "Arial"},
               {"Lato", "Lato"}};
  for (const auto& k : cases) EXPECT_EQ(fm.getFontName(k.asked), k.found) << k.asked;
}

TEST(FontMeasure, sharedIdsReadBackAsTheFirstListedName) {
  TfontMan fm;
  const std::string file = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no Liberation Sans file";
  // same first and last byte, and 14 x 'a' + 21 x 'd' = 14 x 'd' + 21 x 'b'
  ASSERT_EQ(TfontMan::fontId("AadZ"), TfontMan::fontId("AdbZ"));
  ASSERT_TRUE(fm.addTTF(file, "AdbZ"));
  ASSERT_TRUE(fm.addTTF(file, "AadZ"));
  EXPECT_EQ(fm.fontnameFromId(TfontMan::fontId("AdbZ")), "AadZ");
}

TEST(FontMeasure, angleFontDropsRemarkAndTurnsClockwise) {
  TfontMan fm;
  const auto lf = fm.anglefont(20, 450, true, false, "Arial [bold remark]");
  ASSERT_TRUE(lf);
  EXPECT_EQ(lf->faceName, "Arial");
  EXPECT_EQ(lf->height, -20);
  EXPECT_EQ(lf->escapement, -450);
  EXPECT_EQ(lf->weight, FW_BOLD);
  EXPECT_EQ(fm.anglefont(20, 0, false, false, "Lato")->escapement, 0);
  EXPECT_FALSE(fm.anglefont(20, 0, false, false, ""));
}

// The capitals' top lies on the requested row and the baseline round(h) below it.
TEST_F(FontText, topTextPlacesCapitalsTopOnTheRow) {
  for (const char* face : {"Arial", "Open Sans"})
    for (int32_t pt : {8, 9, 10, 12, 14, 18, 24, 30, 36, 48, 60, 72}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(pt));
      clear();
      cv().Font.Name = face;
      cv().Font.SetSize(pt);
      const double h = fm.VisualFontHeight(cv());
      fm.TopTextOut(cv(), 10, 40, "HAE");
      const TRect r = ink(*bm);
      EXPECT_NEAR(r.top, 40, 1);
      EXPECT_NEAR(r.bottom, 40 + roundEven(h), 1);
      EXPECT_NEAR(r.bottom - r.top, h, 1.5);
    }
}

TEST_F(FontText, placementKeepsHorizontalAlignment) {
  cv().Handle()->SetTextAlign(TA_CENTER | TA_BOTTOM);
  fm.TopTextOut(cv(), 200, 50, "HOH");
  const TRect r = ink(*bm);
  EXPECT_NEAR((r.left + r.right) / 2.0, 200, 1.5);
  EXPECT_NEAR(r.top, 50, 1);
  EXPECT_EQ(cv().Handle()->GetTextAlign(), TA_CENTER | TA_BOTTOM); // restored
  clear();
  const double h = fm.VisualFontHeight(cv());
  cv().Handle()->SetTextAlign(TA_LEFT);
  fm.BaseTextOut(cv(), 10, 100, "H");
  EXPECT_NEAR(ink(*bm).bottom, 100, 1);
  clear();
  fm.VCentredText(cv(), 10, 80, 120, "H");
  const TRect c = ink(*bm);
  EXPECT_NEAR((c.top + c.bottom) / 2.0, 100, 1);
  EXPECT_NEAR(c.bottom - c.top, h, 1.5);
  clear();
  fm.drawCentredText(cv(), "gyp", 200, 100); // ink with descenders centred both ways
  const TRect g = ink(*bm);
  EXPECT_NEAR((g.top + g.bottom) / 2.0, 100, 1);
  EXPECT_NEAR((g.left + g.right) / 2.0, 200, 1);
  clear();
  fm.drawVerticallyCentredText(cv(), "gyp", 200, 100, 5); // unknown alignment: nothing
  EXPECT_EQ(ink(*bm).right, 0);
}

TEST_F(FontText, haloAndGreekingAndOutlinedText) {
  fm.TopTextOut(cv(), 20, 40, "HI", clRed);
  EXPECT_GT(countColour(*bm, clRed), 50);
  EXPECT_GT(countColour(*bm, clBlack), 50); // the text lies on top of its halo
  // a 1.5-pixel cap height is greeked as a line on the row below y
  clear();
  cv().Font.Height = -2;
  ASSERT_LE(fm.VisualFontHeight(cv()), 2);
  fm.TopTextOut(cv(), 20, 40, "Greeked text");
  const TRect g = ink(*bm);
  EXPECT_EQ(g.top, 41);
  EXPECT_EQ(g.bottom, 42);
  EXPECT_EQ(g.left, 20);
  EXPECT_GT(g.right, 22);
  clear();
  fm.BaseTextOut(cv(), 20, 40, "Not drawn");
  fm.VCentredText(cv(), 20, 40, "Not drawn");
  EXPECT_EQ(ink(*bm).right, 0);
  // without anti-aliasing the text is filled in exactly the font colour
  clear();
  cv().Font.SetSize(24);
  cv().Font.Color = 0x123456;
  fm.antiAlias = false;
  fm.TopTextOut(cv(), 20, 40, "Wo");
  fm.antiAlias = true;
  const TRect w = ink(*bm);
  EXPECT_EQ(countColour(*bm, 0x123456), [&] {
    int32_t n = 0;
    for (int32_t y = w.top; y < w.bottom; ++y)
      for (int32_t x = w.left; x < w.right; ++x) n += cv().Pixel(x, y) != clWhite;
    return n;
  }());
}

// The halo reaches half its pen width beyond the letter's edge.
TEST_F(FontText, haloWidths) {
  cv().Font.Height = -25;
  const double h = fm.VisualFontHeight(cv());
  const int32_t computed = std::max(2, roundEven(h / 6) + roundEven(h / 6) % 2);
  const int32_t quarter = std::max(2, roundEven(h / 4) + roundEven(h / 4) % 2);
  const struct { int32_t asked, width; } cases[] = {{0, computed}, {6, 6}, {-1, quarter}, {3, 3}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.asked);
    clear();
    fm.TopTextOut(cv(), 50, 40, "I", clRed, k.asked);
    const int32_t row = 40 + roundEven(h / 2);
    int32_t firstRed = -1, firstBlack = -1;
    for (int32_t x = 0; x < 400 && firstBlack < 0; ++x) {
      const TColor c = cv().Pixel(x, row);
      if (c == clRed && firstRed < 0) firstRed = x;
      if (c == clBlack) firstBlack = x;
    }
    ASSERT_GE(firstRed, 0);
    EXPECT_NEAR(firstBlack - firstRed, k.width / 2.0, 1);
  }
}

TEST_F(FontText, perCharacterColoursAreOneShot) {
  fm.charAtt = {{clRed, 0}, {clLime, 0}, {clBlue, 0}};
  fm.TopTextOut(cv(), 10, 30, "HHH");
  EXPECT_TRUE(fm.charAtt.empty());
  for (TColor c : {clRed, clLime, clBlue}) EXPECT_GT(countColour(*bm, c), 20);
  EXPECT_EQ(countColour(*bm, clBlack), 0);
  EXPECT_EQ(cv().Font.Color, clBlack);
  clear();
  fm.charAtt = {{clRed, 0}, {clLime, 0}, {clBlue, 0}};
  fm.TopTextOut(cv(), 10, 30, "HHHH"); // count differs: font colour, charAtt kept
  EXPECT_EQ(fm.charAtt.size(), 3u);
  EXPECT_EQ(countColour(*bm, clRed), 0);
  EXPECT_GT(countColour(*bm, clBlack), 20);
}

TEST_F(FontText, alignmentCodes) {
  const struct {
    uint32_t before, value, after;
    int32_t hj, vj;
  } cases[] = {
      {TA_CENTER, TA_BOTTOM, 14, 6, 8},
      {TA_CENTER, TA_BASELINE, 24, 0, 24},
      {TA_RIGHT | TA_UPDATECP, TA_BOTTOM, 11, 2, 8},
      {TA_LEFT, TA_CENTER | TA_BASELINE, 30, 6, 24},
  };
  for (const auto& k : cases) {
    cv().Handle()->SetTextAlign(k.before);
    EXPECT_EQ(fm.align(cv(), k.value), k.before);
    EXPECT_EQ(cv().Handle()->GetTextAlign(), k.after);
    int32_t hj = -1, vj = -1;
    fm.getJustify(cv(), hj, vj);
    EXPECT_EQ(hj, k.hj);
    EXPECT_EQ(vj, k.vj);
  }
}

TEST_F(FontText, multiLineShadowStretchAndSpacing) {
  const double h = fm.VisualFontHeight(cv());
  const int32_t step = roundEven(1.4 * h);
  EXPECT_EQ(fm.TopMultiTextOut(cv(), 10, 10, "H|H|H|"), roundEven(h) + 2 * step);
  const TRect r = ink(*bm);
  EXPECT_NEAR(r.top, 10, 1);
  EXPECT_NEAR(r.bottom, 10 + 2 * step + roundEven(h), 1);
  EXPECT_EQ(fm.TopMultiTextOut(cv(), 10, 10, ""), roundEven(h));

  clear();
  fm.StretchText(cv(), 10, 40, 300, "HIH");
  EXPECT_NEAR(ink(*bm).right, 10 + 300, 5); // less the last letter's side bearing
  EXPECT_EQ(cv().Handle()->GetTextCharacterExtra(), 0);
  clear();
  fm.StretchText(cv(), 10, 40, 300, "H"); // one letter: no spreading
  EXPECT_LT(ink(*bm).right, 40);

  const int32_t plain = cv().TextWidth("HHHH");
  fm.fontSpace(cv(), 50); // half the font height after every letter
  EXPECT_EQ(cv().TextWidth("HHHH"), plain + 4 * roundEven(0.5 * 32));
  fm.spacing(cv(), 0);
  EXPECT_EQ(cv().TextWidth("HHHH"), plain);

  clear();
  fm.ShadowTopTextOut(cv(), 20, 40, "O");
  cv().Font.Color = clWhite;
  clear();
  fm.ShadowTopTextOut(cv(), 20, 40, "O");
  EXPECT_GT(countColour(*bm, clBlack), 50); // the shadow shows around white text
}

TEST_F(FontText, bracketRemarksInBlueUnlessWhiteOrGrey) {
  const struct {
    TColor font, bg;
    bool centred;
    bool blue;
  } cases[] = {{clBlack, clWhite, false, true},
               {clWhite, clBlack, false, false},
               {0xB4B4B4, clBlack, false, true},
               {0xB4B4B4, clBlack, true, false},
               {clGray, clWhite, false, false}};
  for (const auto& k : cases) {
    clear(k.bg);
    cv().Font.Color = k.font;
    if (k.centred)
      fm.VcentredBracketText(cv(), 10, 60, "Name", "remark");
    else
      fm.BracketText(cv(), 10, 40, "Name", "remark");
    EXPECT_EQ(countColour(*bm, clBlue) > 0, k.blue) << std::hex << k.font;
    EXPECT_EQ(cv().Font.Color, k.font);
  }
  EXPECT_EQ(fm.BracketTextWidth(cv(), "Name", ""), cv().TextWidth("Name"));
  EXPECT_EQ(fm.BracketTextWidth(cv(), "Name", "r"), cv().TextWidth("Name [r]"));
}

TEST_F(FontText, extentsAndGlyphInBox) {
  const TSize e = fm.TextExtent(cv(), "Hello");
  EXPECT_EQ(e.cx, cv().TextWidth("Hello"));
  EXPECT_EQ(e.cy, roundEven(fm.VisualFontHeight(cv())));
  EXPECT_EQ(fm.TextExtent("Arial", 18, "Hello").cx, fm.TextWidth("Arial", 18, "Hello"));

  TRect flat{-1, -1, -1, -1}, upright;
  fm.TextExtent(cv(), 100, 100, "Hello", flat);
  EXPECT_GT(flat.right - flat.left, flat.bottom - flat.top);
  fm.TextExtent(cv(), 100, 100, "Hello", upright, 3.14159265358979 / 2);
  EXPECT_GT(upright.bottom - upright.top, upright.right - upright.left);
  EXPECT_EQ(cv().Font.Orientation, 0);
  TRect untouched{1, 2, 3, 4};
  fm.TextExtent(cv(), 100, 100, "   ", untouched);
  EXPECT_EQ(untouched.right, 3);

  // a tall narrow glyph fills the box's height and is centred across it
  fm.drawCharInBox(cv(), "l", "Arial", {100, 50, 200, 150});
  const TRect g = ink(*bm);
  EXPECT_NEAR(g.top, 50, 2);
  EXPECT_NEAR(g.bottom, 150, 2);
  EXPECT_NEAR((g.left + g.right) / 2.0, 150, 1.5);
  EXPECT_EQ(cv().Font.Name, "Arial");
  EXPECT_EQ(cv().Font.Size(), 24);
}

// ---- Text on arcs and at angles ----

TEST_F(FontText, arcTextReadsUprightOnBothHalves) {
  constexpr double pi = 3.14159265358979323846;
  const struct {
    const char* id;
    double angle;
    bool invert, above, firstLeft;
  } cases[] = {
      {"top", 0, false, true, true},          {"bottom", pi, false, false, true},
      {"top-inverted", 0, true, true, false}, {"bottom-inverted", pi, true, false, false},
      {"3pi", 3 * pi, false, false, true},    {"minus-3pi", -3 * pi, false, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    for (int form = 0; form < 2; ++form) {
      clear();
      // only the first letter leaves ink: the blanks keep it off the centre
      if (form == 0)
        fm.Arctext2(cv(), 200, 100, 60, k.angle, 0, "A    ", k.invert);
      else
        fm.ArcText(cv(), 200, 100, 60, k.angle, 0, "A    ", k.invert);
      const TRect r = ink(*bm);
      ASSERT_GT(r.right, 0);
      EXPECT_EQ(r.bottom <= 100, k.above);
      EXPECT_EQ(r.top >= 100, !k.above);
      EXPECT_EQ(r.right <= 200, k.firstLeft);
    }
  }
}

TEST_F(FontText, arcTextKeepsWorldTransformAndLimitsGap) {
  Tdc* dc = cv().Handle();
  dc->SetGraphicsMode(GM_ADVANCED);
  const TxForm shift{1, 0, 0, 1, 5, 7};
  dc->SetWorldTransform(shift);
  fm.Arctext3(cv(), 200, 100, 60, 0.3, 0.5, 0, "Arc", false);
  fm.Arctext(cv(), 200, 100, 60, 0.3, 0.5, "Arc", "No ", "Lato", false);
  fm.Arctext(cv(), 200, 100, 60, 0.3, {0.5, 0.2, 9}, "Arc", true);
  fm.AngleText(cv(), 100, 100, 0, 0, 0.5, 10, "Angle");
  EXPECT_EQ(dc->GetWorldTransform(), shift);
  EXPECT_EQ(dc->GetGraphicsMode(), GM_ADVANCED);
  dc->SetWorldTransform(TxForm{});
  dc->SetGraphicsMode(GM_COMPATIBLE);

  auto width = [&](double gap, double maxExtent) {
    clear();
    fm.Arctext3(cv(), 200, 300, 250, 0, gap, maxExtent, "HHHH", false);
    const TRect r = ink(*bm);
    return r.right - r.left;
  };
  const int32_t none = width(0, 0), wide = width(0.5, 0);
  EXPECT_GT(wide, none + 30);
  EXPECT_EQ(width(0.5, 0.01), none); // too small an extent: no gap at all
  EXPECT_EQ(width(0.5, 3.0), wide);  // a large extent never widens the gap
}

TEST_F(FontText, angleTextAnchors) {
  const double h = fm.VisualFontHeight(cv());
  fm.AngleText(cv(), 50, 60, 0, 0, 0, 0, "HELLO");
  TRect r = ink(*bm);
  EXPECT_NEAR(r.left, 50, 3); // the H's side bearing
  EXPECT_NEAR(r.top, 60, 1);
  EXPECT_NEAR(r.bottom, 60 + h, 1.5);
  clear();
  fm.AngleText(cv(), 200, 100, 6, 6, 0, 0, "HELLO"); // centred both ways
  r = ink(*bm);
  EXPECT_NEAR((r.left + r.right) / 2.0, 200, 1.5);
  EXPECT_NEAR((r.top + r.bottom) / 2.0, 100, 1);
  clear();
  fm.AngleText(cv(), 200, 20, 0, 24, 3.14159265358979 / 2, 0, "HELLO"); // turned clockwise
  r = ink(*bm);
  EXPECT_GT(r.bottom - r.top, 2 * (r.right - r.left));
  EXPECT_NEAR(r.left, 200, 1.5); // the baseline runs down through the anchor, tops to the right
  EXPECT_NEAR(r.top, 20, 3);
  EXPECT_EQ(cv().Handle()->GetTextCharacterExtra(), 0);
}

// ---- Captions and word wrap ----

TEST_F(FontText, captionsStandBesideTheirBox) {
  cv().Font.SetSize(8);
  const double h = fm.VisualFontHeight(cv());
  const TRect box{100, 20, 200, 40};
  fm.CaptionL(cv(), box, "Name");
  TRect r = ink(*bm);
  EXPECT_LE(r.right, 96);
  EXPECT_GE(r.right, 94); // the e's side bearing
  EXPECT_NEAR((r.top + r.bottom) / 2.0, 30, 1);
  EXPECT_EQ(cv().Handle()->GetTextAlign(), TA_LEFT);
  clear();
  fm.CaptionR(cv(), box, "Name");
  r = ink(*bm);
  EXPECT_GE(r.left, 202);
  EXPECT_LE(r.left, 204);
  clear();
  fm.CaptionT(cv(), TRect{100, 50, 200, 90}, "Name");
  EXPECT_NEAR(ink(*bm).bottom, 50 - roundEven(h * 0.5), 1);
  clear();
  fm.CaptionB(cv(), TRect{100, 20, 200, 50}, "Name");
  EXPECT_NEAR(ink(*bm).top, 50 + roundEven(h / 2), 1);
}

TEST_F(FontText, captionsBesideControlsFollowTheirState) {
  Tcontrol panel;
  panel.SetBounds(0, 0, 400, 200);
  Tcontrol edit(&panel);
  edit.SetBounds(100, 20, 100, 20);
  panel.SetEnabled(false);
  fm.CaptionL(cv(), &edit, "Left");
  EXPECT_GT(countColour(*bm, clSilver), 0); // the panel is disabled
  EXPECT_EQ(cv().Font.Color, clBlack);
  clear();
  fm.CaptionR(cv(), &edit, "Right");
  EXPECT_EQ(countColour(*bm, clSilver), 0);
  EXPECT_GT(countColour(*bm, clBlack), 0);

  clear(clNavy);
  cv().Font.Color = clWhite;
  fm.CaptionB(cv(), &edit, "Below");
  EXPECT_GT(countColour(*bm, clWhite), 0);
  EXPECT_EQ(cv().Font.Color, clWhite);
  edit.SetEnabled(false);
  clear();
  fm.CaptionB(cv(), &edit, "Below");
  EXPECT_GT(countColour(*bm, clSilver), 0);
  EXPECT_EQ(cv().Font.Color, clBlack);

  edit.SetVisible(false);
  clear();
  fm.CaptionL(cv(), &edit, "Hidden");
  fm.CaptionT(cv(), &edit, "Hidden");
  fm.CaptionL(cv(), nullptr, "None");
  EXPECT_EQ(ink(*bm).right, 0);
  fm.CaptionR(cv(), &edit, "Shown", clRed); // drawn beside hidden controls too
  EXPECT_GT(countColour(*bm, clRed), 0);
  EXPECT_EQ(cv().Font.Color, clBlack);

  // a tall control: first caption centred on top + size, second below it
  Tcontrol list;
  list.SetBounds(100, 10, 100, 100);
  cv().Font.SetSize(9);
  const double h = fm.VisualFontHeight(cv());
  clear();
  fm.CaptionLT(cv(), &list, "First");
  TRect r = ink(*bm);
  EXPECT_NEAR((r.top + r.bottom) / 2.0, 19, 1);
  EXPECT_LE(r.right, 100 - 9 / 2 + 1); // a thin stroke ending there keeps its pixel
  clear();
  fm.CaptionLT(cv(), &list, "", "Second");
  r = ink(*bm);
  EXPECT_NEAR(r.top, 28, 1);
  EXPECT_NEAR(r.bottom, 28 + h, 1.5);
}

TEST_F(FontText, wordWrapMeasuresWhatItDraws) {
  cv().Font.SetSize(10);
  const int32_t h = roundEven(fm.VisualFontHeight(cv()));
  EXPECT_EQ(fm.WordWrap(cv(), 10, 10, 100, "|", false), h);
  EXPECT_EQ(fm.lastWordWrapWidth, 0);
  EXPECT_EQ(fm.WordWrap(cv(), 10, 10, 100, "", false), 0);
  EXPECT_EQ(fm.WordWrap(cv(), 10, 10, 100, "One|Two", false), 15 + h);
  EXPECT_EQ(fm.WordWrap(cv(), 10, 10, 100, "One\r\nTwo\n", false), 15 + h);
  EXPECT_EQ(fm.WordWrap(cv(), 10, 10, 100, "|One", false, 2.0), 20 + h);

  const std::string text = "The quick brown fox jumps over the lazy dog and keeps running far";
  for (int32_t width : {60, 120, 250, 1000}) {
    SCOPED_TRACE(width);
    const int32_t measured = fm.WordWrap(cv(), 10, 10, width, text, false);
    const int32_t measuredWidth = fm.lastWordWrapWidth;
    clear();
    const int32_t drawn = fm.WordWrap(cv(), 10, 10, width, text, true);
    EXPECT_EQ(drawn, measured);
    EXPECT_EQ(fm.lastWordWrapWidth, measuredWidth);
    const TRect r = ink(*bm);
    EXPECT_NEAR(r.top, 10, 1);
    EXPECT_LE(r.right, 10 + std::min(width, measuredWidth));
    EXPECT_LE(r.bottom, 10 + drawn + 4); // descenders of the last line
    EXPECT_GE(r.bottom, 10 + drawn - 1);
  }
  // a word wider than the column overflows on the paragraph's first line
  clear();
  EXPECT_EQ(fm.WordWrap(cv(), 10, 10, 20, "Unbreakable"), h);
  EXPECT_NEAR(ink(*bm).top, 10, 1);
  EXPECT_GT(fm.lastWordWrapWidth, 20);
}

// The characters of a face are its own: Liberation Sans (as "Arial") has
// Latin and Greek letters and the pound sign, but no CJK ideographs, even
// though text in them still draws through a fallback face.
TEST_F(FontText, charactersInFontAreTheFacesOwn) {
  const int32_t n = fm.CharactersInFont(cv());
  ASSERT_EQ(n, int32_t(fm.charsInFont.size()));
  const auto has = [&](int32_t code) {
    return std::binary_search(fm.charsInFont.begin(), fm.charsInFont.end(), code);
  };
  EXPECT_TRUE(std::is_sorted(fm.charsInFont.begin(), fm.charsInFont.end()));
  EXPECT_FALSE(has(32));
  for (int32_t code : {33, 65, 122, 0xA3, 0x0175, 0x03A9}) EXPECT_TRUE(has(code)) << code;
  EXPECT_FALSE(has(0x4E2D));
}

TEST(FontMan, listsTheThreeClassicFacesAndTahoma) {
  TfontMan fm;
  for (const char* name : {"Arial", "Times New Roman", "Courier New", "Tahoma"})
    EXPECT_TRUE(fm.installed(name)) << name;
}
