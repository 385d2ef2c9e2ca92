// Writes the program's default style set, "resources/styles.ini": the
// polygon, line, point and text styles a topographic map of Great Britain
// and Ireland needs, in the colours of the national survey's open maps. The
// styles are built through the style library itself and saved by its own
// writer, so that the file is exactly what the program reads back. Uids and
// style numbers are fixed (1, 2, ... in each type's block), so that a rerun
// writes the same file.
//
//   kv_make_styleset OUTPUT
#include <cstdio>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"

using namespace korvane;

namespace {

// A colour from its red, green and blue parts (styles keep 0x00BBGGRR).
constexpr int32_t rgb(int32_t r, int32_t g, int32_t b) {
  return r | g << 8 | b << 16;
}

struct TstyleRow {
  int32_t type;         // o_polyGon, o_line, o_point or o_text
  const char* name;     // the style's name, unique within its type
  const char* category; // groups the styles in the editors
  std::vector<TPoint> codes;
};

// Sizes are hundredths of a millimetre on paper; text heights hundredths of
// a metre on the ground.
const std::vector<TstyleRow>& rows() {
  static const std::vector<TstyleRow> r = {
      // ---- areas ----
      {o_polyGon,
       "Woodland",
       "Land cover",
       {{fill_colour, rgb(174, 214, 150)},
        {fill_opacity, 100},
        {fill_edgecolour, rgb(120, 170, 100)},
        {fill_edgewidth, 10}}},
      {o_polyGon,
       "Water",
       "Water",
       {{fill_colour, rgb(168, 212, 242)},
        {fill_opacity, 100},
        {fill_edgecolour, rgb(60, 130, 200)},
        {fill_edgewidth, 15}}},
      {o_polyGon,
       "Sea",
       "Water",
       {{fill_colour, rgb(196, 226, 246)},
        {fill_opacity, 100},
        {fill_edgecolour, rgb(60, 130, 200)},
        {fill_edgewidth, 15}}},
      {o_polyGon,
       "Foreshore",
       "Water",
       {{fill_colour, rgb(238, 228, 190)}, {fill_opacity, 100}, {fill_edgecolour, -1}}},
      {o_polyGon,
       "Building",
       "Built-up",
       {{fill_colour, rgb(210, 190, 172)},
        {fill_opacity, 100},
        {fill_edgecolour, rgb(140, 120, 105)},
        {fill_edgewidth, 10}}},
      {o_polyGon,
       "Urban area",
       "Built-up",
       {{fill_colour, rgb(246, 232, 216)}, {fill_opacity, 100}, {fill_edgecolour, -1}}},
      {o_polyGon,
       "Greenspace",
       "Land cover",
       {{fill_colour, rgb(206, 232, 184)},
        {fill_opacity, 100},
        {fill_edgecolour, rgb(150, 190, 130)},
        {fill_edgewidth, 10}}},
      {o_polyGon,
       "Marsh",
       "Land cover",
       {{fill_colour, rgb(214, 234, 226)}, {fill_opacity, 100}, {fill_edgecolour, -1}}},
      // ---- lines ----
      {o_line, "Motorway", "Roads", {{line_colour, rgb(0, 114, 188)}, {line_width, 120}}},
      {o_line, "A road", "Roads", {{line_colour, rgb(226, 60, 80)}, {line_width, 90}}},
      {o_line, "B road", "Roads", {{line_colour, rgb(240, 150, 40)}, {line_width, 70}}},
      {o_line, "Minor road", "Roads", {{line_colour, rgb(235, 200, 60)}, {line_width, 50}}},
      {o_line, "Local street", "Roads", {{line_colour, rgb(150, 150, 150)}, {line_width, 35}}},
      {o_line,
       "Track",
       "Roads",
       {{line_type, l_Dashed}, {line_colour, rgb(120, 90, 60)}, {line_width, 25}}},
      {o_line,
       "Path",
       "Roads",
       {{line_type, l_Dashed},
        {line_colour, rgb(200, 60, 60)},
        {line_width, 20},
        {line_dash, 100},
        {line_gap, 60}}},
      {o_line, "Railway", "Rail", {{line_colour, rgb(40, 40, 40)}, {line_width, 50}}},
      {o_line,
       "Tramway",
       "Rail",
       {{line_type, l_Dashed}, {line_colour, rgb(40, 40, 40)}, {line_width, 30}}},
      {o_line, "River", "Water", {{line_colour, rgb(60, 140, 215)}, {line_width, 40}}},
      {o_line, "Stream", "Water", {{line_colour, rgb(60, 140, 215)}, {line_width, 20}}},
      {o_line, "Coastline", "Water", {{line_colour, rgb(40, 110, 180)}, {line_width, 30}}},
      {o_line,
       "Administrative boundary",
       "Boundaries",
       {{line_type, l_DotDash}, {line_colour, rgb(150, 80, 160)}, {line_width, 40}}},
      {o_line,
       "National park boundary",
       "Boundaries",
       {{line_type, l_Dashed}, {line_colour, rgb(60, 150, 60)}, {line_width, 50}}},
      {o_line, "Contour", "Relief", {{line_colour, rgb(200, 140, 80)}, {line_width, 15}}},
      {o_line, "Index contour", "Relief", {{line_colour, rgb(190, 120, 60)}, {line_width, 30}}},
      // ---- points ----
      {o_point,
       "Point of interest",
       "Points",
       {{symbol_type, symb_circle_solid}, {symbol_colour, rgb(200, 40, 40)}, {symbol_size, 250}}},
      {o_point,
       "Building point",
       "Points",
       {{symbol_type, symb_square_solid}, {symbol_colour, rgb(140, 120, 105)}, {symbol_size, 200}}},
      {o_point,
       "Spot height",
       "Relief",
       {{symbol_type, symb_circle_solid}, {symbol_colour, rgb(60, 40, 20)}, {symbol_size, 100}}},
      {o_point,
       "Trig point",
       "Relief",
       {{symbol_type, symb_triangle_empty}, {symbol_colour, rgb(0, 0, 160)}, {symbol_size, 250}}},
      {o_point,
       "Place of worship",
       "Points",
       {{symbol_type, symb_Cross}, {symbol_colour, rgb(40, 40, 40)}, {symbol_size, 300}}},
      {o_point,
       "Wind turbine",
       "Points",
       {{symbol_type, symb_Windgenerator}, {symbol_colour, rgb(40, 40, 40)}, {symbol_size, 300}}},
      {o_point,
       "Railway station",
       "Rail",
       {{symbol_type, symb_square_solid}, {symbol_colour, rgb(226, 60, 80)}, {symbol_size, 250}}},
      // ---- text ----
      {o_text,
       "City name",
       "Place names",
       {{text_colour, rgb(20, 20, 20)},
        {text_bold, 1},
        {text_autoheight, 0},
        {text_textheight, 20000}}},
      {o_text,
       "Town name",
       "Place names",
       {{text_colour, rgb(20, 20, 20)},
        {text_bold, 1},
        {text_autoheight, 0},
        {text_textheight, 12000}}},
      {o_text,
       "Village name",
       "Place names",
       {{text_colour, rgb(40, 40, 40)}, {text_autoheight, 0}, {text_textheight, 7000}}},
      {o_text,
       "Locality name",
       "Place names",
       {{text_colour, rgb(70, 70, 70)}, {text_autoheight, 0}, {text_textheight, 5000}}},
      {o_text,
       "Water name",
       "Place names",
       {{text_colour, rgb(40, 110, 180)},
        {text_italic, 1},
        {text_autoheight, 0},
        {text_textheight, 6000}}},
      {o_text,
       "Woodland name",
       "Place names",
       {{text_colour, rgb(70, 130, 60)},
        {text_italic, 1},
        {text_autoheight, 0},
        {text_textheight, 5000}}},
      {o_text,
       "Hill name",
       "Place names",
       {{text_colour, rgb(130, 80, 40)},
        {text_italic, 1},
        {text_autoheight, 0},
        {text_textheight, 6000}}},
      {o_text,
       "Road number",
       "Roads",
       {{text_colour, rgb(20, 20, 20)}, {text_autoheight, 0}, {text_textheight, 4000}}},
  };
  return r;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kv_make_styleset OUTPUT\n");
    return 2;
  }
  createOs();
  TmicroStyle engine("");
  TmicroLibrary& lib = engine.library();
  int32_t serial[4] = {0, 0, 0, 0}; // per type: polygon, line, point, text
  for (const TstyleRow& row : rows()) {
    const int32_t kind = styleNumberOffset(row.type) / 10000;
    TmicroLibraryItem* s = lib.getItem(lib.add(row.type));
    const int32_t n = ++serial[kind];
    s->uid = uidBlockStart(row.type) + uint32_t(n);
    s->UserStyleNum = n;
    s->name = row.name;
    s->category = row.category;
    for (const TPoint& p : row.codes) s->setvalue(p.x, p.y);
  }
  if (!lib.savetofile(argv[1])) {
    std::fprintf(stderr, "kv_make_styleset: %s\n", lib.err().c_str());
    return 1;
  }
  return 0;
}
