// A sheet of about forty styles of every kind (points, lines, polygons, text
// objects and labels) drawn through the style engine's Draw and DrawLabel
// into cells sized in millimetres, at 96 and 300 dpi, each compared with its
// reference picture, so that later changes to the engine show as pixel
// differences. The two densities must also agree in millimetres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr double skCellW = 30, skCellH = 18; // mm
constexpr int32_t skCols = 8;

enum SkShape { skPoint, skLine, skZigzag, skPoly, skText, skText2, skStretch, skCurve };

struct SkStyle {
  const char* id;
  SkShape shape;
  Tpoints codes;
  const char* label; // drawn through DrawLabel when not empty
  int32_t lineMode;  // a line's label mode
};

// Every cell's world is millimetres on paper from its bottom-left corner.
const SkStyle skStyles[] = {
    // points
    {"pt-1 circle", skPoint, {}, "", 0},
    {"pt-2 square red",
     skPoint,
     {{symbol_type, symb_square_solid}, {symbol_size, 500}, {symbol_colour, 0x2020D0}},
     "",
     0},
    {"pt-3 triangle empty",
     skPoint,
     {{symbol_type, symb_triangle_empty}, {symbol_size, 600}},
     "",
     0},
    {"pt-4 star",
     skPoint,
     {{symbol_type, symb_star_solid}, {symbol_size, 700}, {symbol_colour, 0x00A0E0}},
     "",
     0},
    {"pt-5 target labelled", skPoint, {{symbol_type, symb_target}, {symbol_size, 500}}, "Well", 0},
    {"pt-6 none labelled", skPoint, {{symbol_type, symb_none}, {caption_height, 300}}, "Name", 0},
    // lines
    {"ln-1 solid", skLine, {}, "", 0},
    {"ln-2 wide blue", skLine, {{line_width, 100}, {line_colour, 0xC04000}}, "", 0},
    {"ln-3 dashed", skLine, {{line_type, l_Dashed}, {line_width, 50}}, "", 0},
    {"ln-4 dots", skLine, {{line_type, l_dots}, {line_width, 60}}, "", 0},
    {"ln-5 dot dash", skLine, {{line_type, l_DotDash}, {line_width, 40}}, "", 0},
    {"ln-6 cased",
     skLine,
     {{line_width, 100},
      {line_colour, 0x40C0FF},
      {line_withback, 1},
      {line_backextrawidth, 60},
      {line_backcolour, 0x202020}},
     "",
     0},
    {"ln-7 arrow ends",
     skLine,
     {{line_width, 40}, {line_start_type, end_blob}, {line_finish_type, end_arrow}},
     "",
     0},
    // The default zigzag (10 mm apart, 6 mm wide) has only four corners on
    // this 30 mm line; a finer one shows its shape beside the base line.
    {"ln-8 zigzag effect",
     skLine,
     {{line_centreeffect_type, ef_zigzag},
      {line_centreeffect_width, 150},
      {line_centreeffect_spacing, 200},
      {line_centreeffect_colour, 0x0000C0}},
     "",
     0},
    {"ln-9 symbols",
     skLine,
     {{line_withsymbols, 1}, {line_symbol_type, symb_circle_solid}, {line_symbol_spacing, 400}},
     "",
     0},
    {"ln-10 side lines",
     skLine,
     {{line_left_type, l_solid}, {line_right_type, l_Dashed}, {line_width, 30}},
     "",
     0},
    {"ln-11 half opacity", skLine, {{line_width, 150}, {line_opacity, 50}}, "", 0},
    {"ln-12 label along", skLine, {{line_width, 30}}, "Along", linelabel_along},
    {"ln-13 label offset", skLine, {{line_width, 30}}, "Above", 10060},
    {"ln-14 label horizontal", skZigzag, {{line_width, 30}}, "Flat", linelabel_horizontal},
    // polygons
    {"pg-1 default", skPoly, {}, "", 0},
    {"pg-2 solid green", skPoly, {{fill_colour, 0x40C040}, {fill_opacity, 100}}, "", 0},
    {"pg-3 empty", skPoly, {{fill_type, f_empty}, {line_width, 40}}, "", 0},
    {"pg-4 hatch", skPoly, {{fill_type, 4}, {fill_hatch_colour, 0x800000}}, "", 0},
    {"pg-5 dashed hatch", skPoly, {{fill_type, f_dashDiagCrossHatch}}, "", 0},
    {"pg-6 dots", skPoly, {{fill_type, f_dots}, {fill_dotcolour, 0x004080}}, "", 0},
    {"pg-7 edge band", skPoly, {{fill_edgewidth, 200}, {fill_edgecolour, 0x0000C0}}, "", 0},
    {"pg-8 woodland", skPoly, {{fill_type, f_deciduous}}, "", 0},
    {"pg-9 labelled panel",
     skPoly,
     {{caption_panel_type, back_panelAndBorder}, {caption_panel_shadow, 50}, {caption_height, 300}},
     "Field|12",
     0},
    {"pg-10 halo label",
     skPoly,
     {{fill_colour, 0x606060},
      {fill_opacity, 100},
      {caption_panel_type, back_halo},
      {caption_colour, 0x000080},
      {caption_height, 350}},
     "Halo",
     0},
    {"pg-11 circle label",
     skPoly,
     {{caption_panel_type, back_circle}, {caption_height, 250}},
     "7",
     0},
    {"pg-12 split circle",
     skPoly,
     {{caption_panel_type, back_splitcircle}, {caption_height, 250}},
     "8",
     0},
    // text objects
    {"tx-1 plain", skText, {}, "", 0},
    {"tx-2 bold red", skText, {{text_bold, 1}, {text_colour, 0x0000C0}}, "", 0},
    {"tx-3 outlined", skText, {{text_outline, 1}, {text_outlinewidth, 600}}, "", 0},
    {"tx-4 halo on grey", skText, {{text_halo, 1}}, "", 0},
    {"tx-5 two lines left", skText2, {{text_hjustify, 0}}, "", 0},
    {"tx-6 rotated", skText, {{text_italic, 1}}, "", 0},
    {"tx-7 stretched", skStretch, {}, "", 0},
    {"tx-8 curved", skCurve, {}, "", 0},
};

// Draws every style into its cell at `ppmm` pixels per millimetre.
void skDraw(Tbm24& bm, double ppmm) {
  const int32_t rows = int32_t((std::size(skStyles) + skCols - 1) / skCols);
  const int32_t cw = int32_t(std::lround(skCellW * ppmm)),
                ch = int32_t(std::lround(skCellH * ppmm));
  bm.setsize(skCols * cw, rows * ch);
  bm.fillWhite();
  TmicroStyle ms("");
  int32_t i = 0;
  for (const SkStyle& st : skStyles) {
    SCOPED_TRACE(st.id);
    const int32_t col = i % skCols, row = i / skCols;
    ++i;
    Tview v;
    v.box = TRect{col * cw, row * ch, col * cw + cw, row * ch + ch};
    v.setppmm(ppmm);
    v.setmp(1 / ppmm);
    v.centrex = skCellW / 2;
    v.centrey = skCellH / 2;
    v.canvas = bm.canvas();
    v.setbm24(&bm);
    Tgob g;
    Tpoints codes = st.codes;
    switch (st.shape) {
    case skPoint:
      g.setType(o_point);
      g.xy = {{{15, 11}}};
      break;
    case skLine:
      g.setType(o_line);
      g.xy = {{{3, 5}, {12, 12}, {20, 6}, {27, 13}}};
      break;
    case skZigzag:
      g.setType(o_line);
      g.xy = {{{27, 4}, {3, 14}}};
      break;
    case skPoly:
      g.setType(o_polyGon);
      g.xy = {{{3, 2}, {3, 16}, {27, 16}, {27, 2}, {3, 2}}};
      break;
    case skText:
    case skText2:
      g.setType(o_text);
      g.xy = {{{15, 9}}};
      g.textheight = 4;
      g.fcaption = st.shape == skText2 ? "Two|lines" : "Text";
      if (std::string(st.id) == "tx-6 rotated") g.textrotation = 30;
      if (std::string(st.id) == "tx-4 halo on grey") bm.fillRect(v.box, Tbgr{160, 160, 160}, 100);
      break;
    case skStretch:
      g.setType(o_text);
      g.xy = {{{3, 4}, {27, 14}}};
      g.textheight = 4;
      g.fcaption = "Stretch";
      g.setHjustify(hjustify_stretched);
      break;
    case skCurve:
      g.setType(o_text);
      g.xy = {{{3, 4}, {15, 14}, {27, 4}}};
      g.textheight = 3;
      g.fcaption = "Curved text";
      g.setHjustify(hjustify_stretched);
      break;
    }
    g.symbolMultiply = st.shape == skLine || st.shape == skZigzag ? st.lineMode : g.symbolMultiply;
    g.updateBounds();
    EXPECT_TRUE(ms.Draw(v, g, false, &codes));
    if (*st.label) {
      TRect box;
      EXPECT_TRUE(ms.DrawLabel(v, g, st.label, &codes, box));
    }
  }
}

void skCompare(Tbm24& bm, const std::string& name) {
  const std::string out = kvtest::freshDir("stylekinds") + name;
  ASSERT_TRUE(writePng(out, *bm.getBitmap()));
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/styles/ref/" + name, 8, 60));
}

TEST(StyleKinds, EveryKindWithItsLabelAt96And300DpiMatchesReference) {
  createOs();
  Tbm24 a, b;
  skDraw(a, 96 / 25.4);
  skDraw(b, 300 / 25.4);
  // the same sheet in millimetres at both densities
  EXPECT_NEAR(a.width() / (96 / 25.4), b.width() / (300 / 25.4), 1);
  skCompare(a, "stylekinds_96dpi.png");
  skCompare(b, "stylekinds_300dpi.png");
}

} // namespace
