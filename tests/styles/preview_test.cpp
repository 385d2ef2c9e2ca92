// Style previews and legend entries: the sample shapes by type, sample labels
// and their suppression, drawing over an existing picture, a legend of a
// library with a title at 96 and 300 dpi (the same size in millimetres), the
// on-screen style-list row with its duplicate number in red, and reference
// pictures of each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr double pvScreenPpmm = 96 / 25.4;

struct PvOs {
  PvOs() { createOs(); }
};

struct PvSheet : PvOs {
  Tbm24 bm;
  PvSheet(int32_t w, int32_t h) {
    bm.setsize(w, h);
    bm.fillWhite();
  }
  Tcanvas& cv() { return *bm.canvas(); }
  const uint8_t* px(int32_t x, int32_t y) { return bm.rowPt(y) + 3 * x; }
  // The box of pixels darker than light grey inside `r` (right, bottom excluded).
  TRect ink(const TRect& r) {
    TRect out{1 << 20, 1 << 20, -1, -1};
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) {
        const uint8_t* p = px(x, y);
        if (p[0] < 160 || p[1] < 160 || p[2] < 160) {
          out.left = std::min(out.left, x);
          out.top = std::min(out.top, y);
          out.right = std::max(out.right, x + 1);
          out.bottom = std::max(out.bottom, y + 1);
        }
      }
    return out.right < 0 ? TRect{} : out;
  }
  int32_t count(const TRect& r, bool (*pred)(const uint8_t*)) {
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) n += pred(px(x, y));
    return n;
  }
  bool sameAs(PvSheet& o) {
    for (int32_t y = 0; y < bm.height(); ++y)
      if (std::memcmp(bm.rowPt(y), o.bm.rowPt(y), size_t(bm.width()) * 3) != 0) return false;
    return true;
  }
};

bool pvRed(const uint8_t* p) {
  return p[2] > 200 && p[1] < 80 && p[0] < 80;
}

// Saves the sheet and compares it with its reference picture (ImageMagick).
void pvCompare(Tbm24& bm, const std::string& name) {
  const std::string out = kvtest::freshDir("previews") + name;
  ASSERT_TRUE(writePng(out, *bm.getBitmap()));
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/styles/ref/" + name, 8, 40));
}

struct PvPatch {
  const char* id;
  int32_t type;
  Tpoints codes;
  const char* label;
  bool oval;
};

const PvPatch pvPatches[] = {
    {"patch-1 point",
     o_point,
     {{symbol_type, symb_square_solid}, {symbol_size, 400}, {symbol_colour, 0x2020C0}},
     "Abc",
     false},
    {"patch-2 sine wave", o_line, {{line_width, 80}, {line_colour, 0x806000}}, "Abc", false},
    {"patch-3 zigzag", o_line, {{line_width, 60}, {18116, 1}}, "", false},
    {"patch-4 rectangle", o_polyGon, {{fill_colour, 0x80E0FF}}, "Abc", false},
    {"patch-5 oval", o_polyGon, {{fill_colour, 0xC0FFC0}}, "", true},
    {"patch-6 text", o_text, {}, "", false},
};

TEST(Preview, PatchesByTypeMatchReference) {
  PvSheet s(3 * 100, 2 * 60);
  TmicroStyle ms("");
  int32_t i = 0;
  for (const PvPatch& p : pvPatches) {
    SCOPED_TRACE(p.id);
    ms.ovalPreview = p.oval;
    const TRect r{(i % 3) * 100, (i / 3) * 60, (i % 3) * 100 + 100, (i / 3) * 60 + 60};
    ++i;
    s.cv().Brush.Color = clWhite;
    ms.DrawPreview(s.cv(), r, p.type, p.codes, p.label, pvScreenPpmm, true, 1);
    ASSERT_TRUE(ms.previewG);
    const Txyvalues& pts = ms.previewG->xy[0];
    if (std::string(p.id) == "patch-3 zigzag") {
      ASSERT_EQ(pts.size(), 4u);
      EXPECT_EQ(pts[1], (xyrec{4 + 30, 56})); // k = 4, x3 = (100 - 8) div 3
    } else if (p.type == o_line) {
      EXPECT_EQ(pts.size(), 51u); // one sine period, a vertex every 2 px
    } else if (p.type == o_polyGon) {
      EXPECT_EQ(pts.size(), p.oval ? 31u : 5u);
    } else if (p.type == o_text) {
      EXPECT_EQ(ms.previewG->fcaption, "Text");
    }
    EXPECT_EQ(ms.borderOption, 1);
    EXPECT_EQ(ms.fsymbols->maxheight, 0);
    EXPECT_FALSE(s.ink(r).isEmpty());
  }
  pvCompare(s.bm, "previews_sheet.png");
}

TEST(Preview, SampleLabelsAndTheirSuppression) {
  PvOs os_;
  const Tpoints codes{{fill_colour, 0xE0E0E0}};
  const Tpoints hidden{{fill_colour, 0xE0E0E0}, {caption_hidden, 1}};
  const TRect r{0, 0, 120, 60};
  auto draw = [&](PvSheet& s, const Tpoints& list, const std::string& label) {
    TmicroStyle ms("");
    ms.DrawPreview(s.cv(), r, o_polyGon, list, label, pvScreenPpmm, true, 1);
  };
  PvSheet withLabel(120, 60), without(120, 60), hiddenLabel(120, 60);
  draw(withLabel, codes, "Abc");
  draw(without, codes, "");
  draw(hiddenLabel, hidden, "Abc");
  EXPECT_FALSE(withLabel.sameAs(without));
  EXPECT_TRUE(hiddenLabel.sameAs(without));

  // a library that suppresses legend labels previews its styles without them
  PvSheet lib(120, 60), libPlain(120, 60);
  TmicroStyle ms("");
  TmicroLibrary& L = ms.library();
  TmicroLibraryItem& st = *L.getItem(L.add(o_polyGon));
  st.codes = codes;
  st.legLabel = "Abc";
  L.suppresslegendLabels = true;
  ms.DrawPreview(lib.cv(), r, st, pvScreenPpmm);
  EXPECT_TRUE(lib.sameAs(without));
  L.suppresslegendLabels = false;
  ms.DrawPreview(libPlain.cv(), r, st, pvScreenPpmm);
  EXPECT_TRUE(libPlain.sameAs(withLabel));
  // a label offset left on the reused sample object does not move the next sample's label
  ms.previewG->labelx = 500;
  PvSheet again(120, 60);
  ms.DrawPreview(again.cv(), r, st, pvScreenPpmm);
  EXPECT_TRUE(again.sameAs(withLabel));
}

TEST(Preview, TinyAndNarrowPatches) {
  // patches smaller than their margins draw what fits and leave the engine
  // as they found it
  PvSheet s(60, 60);
  TmicroStyle ms("");
  for (const PvPatch& p : pvPatches)
    for (const TRect r : {TRect{0, 0, 1, 1}, TRect{10, 10, 13, 12}, TRect{20, 0, 25, 60},
                          TRect{0, 50, 60, 54}, TRect{5, 5, 5, 30}}) {
      SCOPED_TRACE(p.id);
      ms.ovalPreview = p.oval;
      ms.DrawPreview(s.cv(), r, p.type, p.codes, p.label, 300 / 25.4, true, 3);
      EXPECT_EQ(ms.borderOption, 1);
      EXPECT_EQ(ms.fsymbols->maxheight, 0);
    }
}

TEST(Preview, WithoutErasingDrawsOverThePicture) {
  PvSheet s(100, 60);
  s.bm.fillAll(Tbgr{0, 0, 255});
  TmicroStyle ms("");
  ms.showvertices = true;
  ms.DrawPreview(s.cv(), TRect{0, 0, 100, 60}, o_polyGon,
                 {{fill_colour, 0xFFFFFF}, {fill_opacity, 100}}, "", pvScreenPpmm, false, 1);
  EXPECT_TRUE(pvRed(s.px(1, 1)));    // outside the sample rectangle: the old picture
  EXPECT_FALSE(pvRed(s.px(50, 30))); // inside: the fill
  EXPECT_TRUE(ms.showvertices);
}

// A library of a title and three entries, one with notes and a line above.
void pvLegendLibrary(TmicroLibrary& L) {
  L.legTitle = "Key";
  L.legTitleSize = 4;
  L.legTitleBold = true;
  L.legFontSize = 2.5;
  L.legSpace = 1;
  L.legColumnWidth = 60;
  L.legPatchWidth = 16;
  TmicroLibraryItem& a = *L.getItem(L.add(o_polyGon));
  a.name = "Woodland";
  a.codes = {{fill_colour, 0x60C060}};
  a.heightmm = 8;
  TmicroLibraryItem& b = *L.getItem(L.add(o_line));
  b.name = "Footpath";
  b.notes = "Public right|of way";
  b.codes = {{line_width, 50}, {line_colour, 0x2020A0}};
  b.heightmm = 8;
  b.legLabel = "";
  TmicroLibraryItem& c = *L.getItem(L.add(o_point));
  c.name = "Well";
  c.codes = {{symbol_type, symb_circle_solid}, {symbol_colour, 0xA04000}};
  c.heightmm = 8;
  c.withLine = true;
  c.legLabel = "";
}

int32_t pvPx(double mm, double ppmm) {
  return std::max(int32_t(std::nearbyint(mm * ppmm)), mm > 0 ? 1 : 0);
}

// Draws every entry of the library down one column, each below the space its
// predecessor erased; answers the height used.
int32_t pvDrawLegend(TmicroStyle& ms, TmicroLibrary& L, Tcanvas& cv, double ppmm) {
  int32_t top = 0;
  for (int32_t i = 0; i < L.getcount(); ++i) {
    const TmicroLibraryItem& s = *L.getItem(i);
    ms.DrawLegendItem(cv, 0, top, L, i, ppmm);
    if (i == 0 && !L.legTitle.empty()) top += pvPx(1.7 * L.legTitleSize, ppmm);
    top += pvPx(s.heightmm + s.legGap + L.legSpace, ppmm);
  }
  return top;
}

TEST(Legend, SameSizeInMillimetresAtTwoDensities) {
  PvOs os_;
  const double d96 = 96 / 25.4, d300 = 300 / 25.4;
  PvSheet a(pvPx(62, d96), pvPx(50, d96)), b(pvPx(62, d300), pvPx(50, d300));
  TmicroStyle ms("");
  TmicroLibrary La("", &ms), Lb("", &ms);
  for (TmicroLibrary* L : {&La, &Lb}) {
    L->clearDefaults();
    pvLegendLibrary(*L);
  }
  const int32_t ha = pvDrawLegend(ms, La, a.cv(), d96);
  const int32_t hb = pvDrawLegend(ms, Lb, b.cv(), d300);
  EXPECT_NEAR(ha / d96, hb / d300, 0.5);
  const TRect ia = a.ink(TRect{0, 0, a.bm.width(), a.bm.height()});
  const TRect ib = b.ink(TRect{0, 0, b.bm.width(), b.bm.height()});
  ASSERT_FALSE(ia.isEmpty());
  // the drawn extent agrees within about a pixel of the coarser density
  EXPECT_NEAR(ia.left / d96, ib.left / d300, 0.5);
  EXPECT_NEAR(ia.top / d96, ib.top / d300, 0.5);
  EXPECT_NEAR(ia.right / d96, ib.right / d300, 0.8);
  EXPECT_NEAR(ia.bottom / d96, ib.bottom / d300, 0.8);
  pvCompare(a.bm, "legend_96dpi.png");
  pvCompare(b.bm, "legend_300dpi.png");
}

TEST(Legend, TitleAboveTheFirstEntryAndNamePlacement) {
  PvOs os_;
  const double d = 96 / 25.4;
  TmicroStyle ms("");
  // the first style of the library: the title block comes first
  TmicroLibrary T("", &ms);
  T.clearDefaults();
  pvLegendLibrary(T);
  ASSERT_EQ(T.getItem(0)->name, "Woodland");
  PvSheet s(int32_t(62 * d), int32_t(30 * d));
  ms.DrawLegendItem(s.cv(), 0, 0, T, 0, d);
  const int32_t titleH = int32_t(std::nearbyint(1.7 * 4 * d));
  const int32_t patchTop = titleH + int32_t(std::nearbyint(1 * d));
  const int32_t patchH = int32_t(std::nearbyint(8 * d));
  const int32_t pw = int32_t(std::nearbyint(16 * d));
  const TRect patch = s.ink(TRect{0, titleH, pw, s.bm.height()});
  EXPECT_NEAR(patch.top, patchTop + 4, 1); // the rectangle inset by k = 4 px
  const TRect title = s.ink(TRect{0, 0, s.bm.width(), titleH});
  EXPECT_FALSE(title.isEmpty());
  // no notes: the name is centred on the patch
  const TRect name = s.ink(TRect{pw + 2, titleH, s.bm.width(), s.bm.height()});
  EXPECT_NEAR((name.top + name.bottom) / 2.0, patchTop + patchH / 2.0, 2);
  EXPECT_EQ(ms.measureLegendTitle(T, d), titleH + int32_t(std::nearbyint(d)));

  // with notes: the name starts at the patch's top
  PvSheet n(int32_t(62 * d), int32_t(30 * d));
  ms.DrawLegendItem(n.cv(), 0, 0, T, 1, d);
  const int32_t top1 = int32_t(std::nearbyint(1 * d));
  const TRect text = n.ink(TRect{pw + 2, 0, n.bm.width(), n.bm.height()});
  EXPECT_NEAR(text.top, top1, 3);
  EXPECT_GT(ms.LegendItemMinHeight(n.cv(), T, 1, d), ms.LegendItemMinHeight(n.cv(), T, 2, d));

  // a separator 0.1 mm wide is one pixel even at 4 px per mm
  PvSheet w(300, 60);
  ms.DrawLegendItem(w.cv(), 0, 20, T, 2, 4);
  const int32_t ly = 20 + 4 - 2; // space 1 mm: the line in its middle
  int32_t dark = 0, above = 0;
  for (int32_t x = 0; x < 240; ++x) {
    dark += w.px(x, ly)[0] < 60;
    above += w.px(x, ly - 1)[0] < 60;
  }
  EXPECT_EQ(dark, 240);
  EXPECT_EQ(above, 0);
}

TEST(StyleList, RowHeightsAndTheDuplicateNumberInRed) {
  PvOs os_;
  TmicroStyle ms("");
  TmicroLibrary& L = ms.library();
  TmicroLibraryItem& s = *L.getItem(L.add(o_line));
  s.name = "Track";
  s.codes = {{line_width, 60}};
  s.UserStyleNum = 12;
  s.unique = false;
  s.legLabel = "";
  PvSheet row(360, 60);
  Tcanvas& cv = row.cv();
  cv.Font.Name = "Arial";
  cv.Font.SetSize(os.fontsize());
  EXPECT_EQ(ms.ScreenLegendItemHeight(cv, 200, &s), os.gp(32));
  ms.DrawScreenLegendItem(cv, TRect{0, 0, 360, 44}, 200, false, false, &s);
  const TRect numbers{200, 0, 360, 44};
  EXPECT_GT(row.count(numbers, pvRed), 5);
  pvCompare(row.bm, "stylelist_row.png");

  PvSheet uniq(360, 60);
  s.unique = true;
  ms.DrawScreenLegendItem(uniq.cv(), TRect{0, 0, 360, 44}, 200, true, false, &s);
  EXPECT_EQ(uniq.count(numbers, pvRed), 0);
  // selected rows are tinted; the patch area stays white
  const uint8_t* bg = uniq.px(300, 40);
  EXPECT_LT(bg[2], 255);
  EXPECT_LT(bg[2], bg[0]);

  // priority and category rows are taller
  s.codes.push_back({20013, 5});
  s.category = "Paths|Rights";
  EXPECT_EQ(ms.ScreenLegendItemHeight(cv, 200, &s), os.gp(32) + 2 * os.gp(12));
  EXPECT_EQ(ms.ScreenLegendItemHeight(cv, 200, nullptr), 0);
}

} // namespace
