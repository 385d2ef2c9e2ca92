// A sheet of styles of every kind (polygon fills and edges, line types,
// casings, ends, effects and symbols, point symbols, texts and labels)
// drawn through the style engine at 96 and 300 dpi and compared with its
// reference pictures, so that any change to the engine's drawing shows as
// pixel differences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// Cells of 20 x 14 mm on paper; world units are millimetres at 1 : 1000.
constexpr int32_t ssCols = 8, ssRows = 6;
constexpr double ssCellW = 20, ssCellH = 14;

struct SsCell {
  const char* name;
  int32_t type;
  Tpoints style;
  const char* label = nullptr; // drawn with DrawLabel after the object
};

std::vector<SsCell> ssCells() {
  const int32_t blue = 0xC04000, red = 0x2020D0, green = 0x208020;
  return {
      {"polygon default", o_polyGon, {}},
      {"polygon opaque", o_polyGon, {{fill_colour, 0x80C080}, {fill_opacity, 100}}},
      {"polygon edge band",
       o_polyGon,
       {{fill_edgewidth, 150}, {fill_edgecolour, red}, {fill_edgeopacity, 80}}},
      {"polygon graded edge out",
       o_polyGon,
       {{fill_edgewidth, 150}, {fill_edgegraded, 1}, {fill_edgeout, 1}}},
      {"polygon edge only",
       o_polyGon,
       {{fill_type, f_empty}, {fill_edgewidth, 100}, {fill_edgecolour, blue}}},
      {"hatch 2", o_polyGon, {{fill_type, 2}, {fill_hatch_colour, blue}}},
      {"hatch 3", o_polyGon, {{fill_type, 3}, {fill_hatch_colour, blue}}},
      {"hatch 4", o_polyGon, {{fill_type, 4}, {fill_hatch_colour, blue}}},
      {"hatch 5", o_polyGon, {{fill_type, 5}, {fill_hatch_colour, green}}},
      {"hatch 6", o_polyGon, {{fill_type, 6}, {fill_hatch_colour, green}}},
      {"hatch 7", o_polyGon, {{fill_type, 7}, {fill_hatch_colour, red}, {fill_hatch_width, 40}}},
      {"hatch 8", o_polyGon, {{fill_type, 8}, {fill_hatch_colour, red}}},
      {"dashed hatch 104",
       o_polyGon,
       {{fill_type, 104}, {fill_hatch_type, l_Dashed}, {fill_hatch_colour, blue}}},
      {"dashed hatch 105",
       o_polyGon,
       {{fill_type, 105}, {fill_hatch_type, l_DotDash}, {fill_hatch_colour, blue}}},
      {"symbol fill",
       o_polyGon,
       {{fill_type, f_symbols}, {fill_symbol_size, 150}, {fill_symbol_spacing, 300}}},
      {"dot fill", o_polyGon, {{fill_type, f_dots}}},
      {"deciduous", o_polyGon, {{fill_type, f_deciduous}}},
      {"marsh", o_polyGon, {{fill_type, f_marsh}}},
      {"dashed red boundary",
       o_polyGon,
       {{line_type, l_Dashed}, {line_width, 50}, {line_colour, red}}},
      {"line default", o_line, {}},
      {"line dashed", o_line, {{line_type, l_Dashed}, {line_width, 50}, {line_colour, blue}}},
      {"road casing",
       o_line,
       {{line_width, 150}, {line_colour, 0x00D0FF}, {line_withback, 1}, {line_backextrawidth, 60}}},
      {"line ends",
       o_line,
       {{line_start_type, end_blob}, {line_finish_type, end_arrowfine}, {line_finish_size, 400}}},
      {"hedge and left line",
       o_line,
       {{line_righteffect_type, ef_hedge},
        {line_righteffect_colour, green},
        {line_left_type, l_solid},
        {line_left_colour, red}}},
      {"bands",
       o_line,
       {{line_lefteffect_type, ef_band},
        {line_lefteffect_width, 150},
        {line_lefteffect_colour, green},
        {line_righteffect_type, ef_variableband},
        {line_righteffect_width, 150},
        {line_righteffect_colour, blue}}},
      {"embankment",
       o_line,
       {{line_righteffect_type, ef_embankment},
        {line_righteffect_width, 200},
        {line_righteffect_spacing, 150}}},
      {"line symbols",
       o_line,
       {{line_withsymbols, 1},
        {line_symbol_type, symb_triangle_solid},
        {line_symbol_size, 250},
        {line_symbol_spacing, 500},
        {line_symbol_colour, red},
        {line_symbol_align, symbol_horizontalaxis}}},
      {"line opacity 50", o_line, {{line_width, 200}, {line_colour, red}, {line_opacity, 50}}},
      {"centre line",
       o_line,
       {{line_width, 200},
        {line_colour, 0xB0B0B0},
        {line_centre_type, l_Dashed},
        {line_centre_colour, red}}},
      {"width on the ground", o_line, {{sizeonground, 1}, {line_width, 150}, {line_colour, blue}}},
      {"point default", o_point, {}},
      {"empty square", o_point, {{symbol_type, symb_square_empty}, {symbol_colour, blue}}},
      {"big triangle",
       o_point,
       {{symbol_type, symb_triangle_solid}, {symbol_size, 600}, {symbol_colour, green}}},
      {"star", o_point, {{symbol_type, symb_star_solid}, {symbol_colour, red}}},
      {"arrow", o_point, {{symbol_type, symb_arrow}, {symbol_size, 500}}},
      {"no symbol", o_point, {{symbol_type, symb_none}}},
      {"text", o_text, {}},
      {"bold italic", o_text, {{text_bold, 1}, {text_italic, 1}, {text_colour, red}}},
      {"outlined", o_text, {{text_outline, 1}, {text_outlinewidth, 500}, {text_colour, blue}}},
      {"halo", o_text, {{text_halo, 1}, {text_colour, green}}},
      {"stretched", o_text, {{text_hjustify, 32}}},
      {"point label", o_point, {{symbol_colour, blue}}, "Label"},
      {"polygon label", o_polyGon, {{caption_panel_type, back_panelAndBorder}}, "Area"},
      {"line label", o_line, {{caption_colour, red}}, "Road"},
      {"shadowed label",
       o_point,
       {{caption_panel_shadow, 60}, {caption_panel_colour, 0xE0FFFF}},
       "Shade"},
  };
}

// The object of a cell in world millimetres, the cell's lower-left corner at (x0, y0).
void ssObject(Tgob& ob, int32_t type, double x0, double y0) {
  ob.fobtype = type;
  ob.xy.clear();
  switch (type) {
  case o_polyGon:
    ob.xy.push_back({{x0 + 2, y0 + 2},
                     {x0 + 18, y0 + 3},
                     {x0 + 16, y0 + 12},
                     {x0 + 3, y0 + 11},
                     {x0 + 2, y0 + 2}});
    break;
  case o_line:
    ob.xy.push_back({{x0 + 2, y0 + 3}, {x0 + 8, y0 + 11}, {x0 + 13, y0 + 4}, {x0 + 18, y0 + 10}});
    ob.symbolMultiply = linelabel_along; // a line keeps its label mode here
    break;
  case o_point:
    ob.xy.push_back({{x0 + 10, y0 + 7}});
    break;
  default:
    ob.xy.push_back({{x0 + 3, y0 + 5}, {x0 + 17, y0 + 7}});
    ob.fcaption = "Text";
    ob.textheight = 4;
    ob.textrotation = 20;
    break;
  }
  ob.updateBounds(false);
}

void ssSheet(double dpi, const std::string& name) {
  createOs();
  const double ppmm = dpi / 25.4;
  const int32_t w = int32_t(ssCols * ssCellW * ppmm + 0.5),
                h = int32_t(ssRows * ssCellH * ppmm + 0.5);
  Tbm24 bm;
  bm.setsize(w, h);
  bm.fillWhite();
  Tview v;
  v.box = TRect{0, 0, w, h};
  v.setppmm(ppmm);
  v.setmp(1 / ppmm);
  v.centrex = ssCols * ssCellW / 2;
  v.centrey = ssRows * ssCellH / 2;
  v.setbm24(&bm);
  v.canvas = bm.getcv();
  TmicroStyle ms("");
  std::vector<SsCell> cells = ssCells();
  ASSERT_LE(cells.size(), size_t(ssCols * ssRows));
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(cells[i].name);
    const double x0 = (i % ssCols) * ssCellW, y0 = (ssRows - 1 - i / ssCols) * ssCellH;
    Tgob ob;
    ssObject(ob, cells[i].type, x0, y0);
    if (cells[i].type == o_text && getStyleValue(cells[i].style, text_hjustify, 6) == 32)
      ob.fHjustify = 32;
    ob.microstyle = cells[i].style;
    EXPECT_TRUE(ms.Draw(v, ob));
    if (cells[i].label) {
      TRect box;
      EXPECT_TRUE(ms.DrawLabel(v, ob, cells[i].label, box));
    }
  }
  const std::string out = kvtest::freshDir("sheet") + name;
  ASSERT_TRUE(writePng(out, *bm.getBitmap()));
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/styles/ref/" + name, 8, 60));
}

TEST(StyleSheet, At96Dpi) {
  ssSheet(96, "styles_sheet_96.png");
}

TEST(StyleSheet, At300Dpi) {
  ssSheet(300, "styles_sheet_300.png");
}

} // namespace
