// The style vocabulary: names, kinds and enumeration texts both ways, and the
// reference file against its golden copy.
#include <gtest/gtest.h>

#include <string>

#include "styles/r_polyRaster.h" // shares the fill and trim codes; both headers build together
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// The rasteriser takes its landscape fill and trim codes from this table.
static_assert(f_trim_cut == 0 && f_trim_spill == 1 && f_trim_whole == 2);
static_assert(f_deciduous == 20 && f_conifer == 21 && f_orchard == 22 && f_mixedwood == 23 &&
              f_pasture == 24 && f_rocks == 25 && f_marsh == 26 && f_sand == 27);

TEST(styleCodes, everyNamedCodeRoundTrips) {
  int named = 0, unnamed = 0;
  for (int32_t code = 0; code < 100000; ++code) {
    const std::string name = codeToStr(code);
    if (name.empty()) continue;
    ++named;
    SCOPED_TRACE(code);
    if (code == line_spacing) {
      // Reads back as itself: a saved line spacing stays a line spacing.
      EXPECT_EQ(strToCode(name), line_spacing);
      continue;
    }
    EXPECT_EQ(strToCode(name), code) << name;
  }
  // Properties that travel only as numbers.
  for (int32_t code : {caption_panel_border_opacity, caption_stylejustify, int32_t(4113),
                       line_right_opacity, line_symbol_random, zq4_basedon, zq4_textob})
    if (codeToStr(code).empty()) ++unnamed;
  EXPECT_EQ(named, 252);
  EXPECT_EQ(unnamed, 7);
}

TEST(styleCodes, namesKindsAndExceptions) {
  static const struct {
    const char* id;
    int32_t code;
    const char* name;
    int32_t kind;
  } cases[] = {
      {"codes-1.1", fill_type, "fill.type", 91},
      {"codes-1.2", fill_opacity, "fill.opacity", 3},
      {"codes-1.3", caption_halo, "caption.halo", 5},
      {"codes-1.4", fill_symbol2_char, "fill.symbol2.char", 3},
      {"codes-1.5", line_spacing, "line.spacing", 6},
      {"codes-1.6", line_right_opacity, "", 3},
      {"codes-1.7", objectName, "name", 1},
      {"codes-1.8", objectType, "type", 90},
      {"codes-1.9", zq4_basedon, "", 3},
      {"codes-1.10", 5, "", 3},
      {"codes-1.11", caption_font, "caption.font", 53},
      {"codes-1.12", caption_hjustify, "caption.hjustify", 99},
      {"codes-1.13", caption_vjustify, "caption.vjustify", 98},
      {"codes-1.14", text_hjustify, "text.hjustify", 3},
      {"codes-1.15", line_start_type, "line.start.type", 95},
      {"codes-1.16", line_centreeffect_type, "line.centre effect.type", 96},
      {"codes-1.17", caption_arrow_type, "caption.arrow.type", 97},
      {"codes-1.18", caption_panel_type, "caption.panel.type", 94},
      {"codes-1.19", line_symbol2_type, "line.symbol2.type", 93},
      {"codes-1.20", fill_hatch2_type, "fill.hatch2.type", 92},
      {"codes-1.21", sizeonground, "size on ground", 5},
      {"codes-1.22", -1, "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(codeToStr(c.code), c.name);
    EXPECT_EQ(codeType(c.code), c.kind);
  }
}

TEST(styleCodes, strToCodeRules) {
  static const struct {
    const char* id;
    const char* text;
    int32_t code;
  } cases[] = {
      {"str-1.1", "line.spacing", 10005}, {"str-1.2", "line.symbol.spacing", 18103},
      {"str-1.3", "caption.halo", 1216},  {"str-1.4", "Fill.type", 0},
      {"str-1.5", " fill.type", 0},       {"str-1.6", "number", 20007},
      {"str-1.7", "style number", 20007}, {"str-1.8", "element.3.type", 99001},
      {"str-1.9", "element.", 99001},     {"str-1.10", "count", 99002},
      {"str-1.11", "id", 99003},          {"str-1.12", "description", 99004},
      {"str-1.13", "based on", 99000},    {"str-1.14", "", 0},
      {"str-1.15", "type", 20011},        {"str-1.16", "name", 20012},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(strToCode(c.text), c.code);
  }
}

TEST(styleCodes, enumerationsBothWays) {
  static const struct {
    const char* id;
    int32_t kind;
    int32_t value;
    const char* text; // what the value writes as
  } writes[] = {
      {"enum-1.1", 90, 6, "polygon"},
      {"enum-1.2", 90, 17, ""},
      {"enum-1.3", 91, 8, "offset horizontal hatch"},
      {"enum-1.4", 91, 102, ""},
      {"enum-1.5", 92, 25, ""},
      {"enum-1.6", 92, 19, "none"},
      {"enum-1.7", 93, 1000000, "1000000"},
      {"enum-1.8", 93, 999, ""},
      {"enum-1.9", 93, 1000, "none"},
      {"enum-1.10", 93, 125, "flow direction"},
      {"enum-1.11", 94, 6, "no label"},
      {"enum-1.12", 95, 6, "fine arrow"},
      {"enum-1.13", 96, 23, "variable embankment"},
      {"enum-1.14", 96, 29, ""},
      {"enum-1.15", 97, 0, ""},
      {"enum-1.16", 97, 2, "bubble"},
      {"enum-1.17", 98, 24, "baseline"},
      {"enum-1.18", 99, 64, "curve"},
      {"enum-1.19", 99, 8, ""},
      {"enum-1.20", 3, 1, ""},
      {"enum-1.21", 100, -1, ""},
  };
  for (const auto& c : writes) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(codeToEnumerationStr(c.kind, c.value), c.text);
  }
  static const struct {
    const char* id;
    int32_t kind;
    const char* text;
    int32_t value;
  } reads[] = {
      {"enum-2.1", 91, "Cross Hatch", 7}, {"enum-2.2", 91, "nothing", 0},
      {"enum-2.3", 90, "symbol", 17},     {"enum-2.4", 90, "Polygon", 6},
      {"enum-2.5", 90, "x", 0},           {"enum-2.6", 92, "symbol", 25},
      {"enum-2.7", 92, "wavy", 20},       {"enum-2.8", 93, "1000000", 1000000},
      {"enum-2.9", 93, "blob", 3},        {"enum-2.10", 93, "Flow Direction", 125},
      {"enum-2.11", 93, "-5", -5},        {"enum-2.12", 93, "12a", 3},
      {"enum-2.13", 94, "x", 0},          {"enum-2.14", 95, "x", 0},
      {"enum-2.15", 96, "x", 0},          {"enum-2.16", 97, "", 8},
      {"enum-2.17", 97, "grocer", 7},     {"enum-2.18", 98, "right", 2},
      {"enum-2.19", 99, "bottom", 8},     {"enum-2.20", 99, "nowhere", 0},
      {"enum-2.21", 100, "no label", -1}, {"enum-2.22", 100, "No Label", -1},
      {"enum-2.23", 100, "below", 0},     {"enum-2.24", 42, "solid", 0},
      {"enum-2.25", 91, " solid", 0},
  };
  for (const auto& c : reads) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(EnumerationStrToCode(c.kind, c.text), c.value);
  }
  // Every text of every kind reads back to its value.
  for (int32_t kind = 90; kind <= 99; ++kind)
    for (int32_t v = -2; v <= 1001; ++v) {
      const std::string t = codeToEnumerationStr(kind, v);
      if (t.empty()) continue;
      SCOPED_TRACE(std::to_string(kind) + " " + t);
      EXPECT_EQ(EnumerationStrToCode(kind, t), v);
    }
}

TEST(styleCodes, referenceFileEqualsGolden) {
  const std::string dir = kvtest::freshDir("stylecodes");
  const std::string path = dir + "codes.txt";
  ASSERT_TRUE(savestylecodes(path));
  const std::string got = kvtest::readFile(path);
  const std::string golden =
      kvtest::readFile(kvtest::sourceDir() + "tests/styles/ref/stylecodes.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(got, golden);
  for (unsigned char ch : got) ASSERT_LT(ch, 128);
  // The symbol section: 46 texts, "none" first and "flow direction" last.
  const size_t at = got.find("[symbol type enumeration]\r\n");
  ASSERT_NE(at, std::string::npos);
  const size_t end = got.find("\r\n\r\n", at);
  const std::string section = got.substr(at, end - at);
  int lines = 0;
  for (size_t p = section.find("\r\n"); p != std::string::npos; p = section.find("\r\n", p + 2))
    ++lines;
  EXPECT_EQ(lines, 46);
  EXPECT_NE(section.find("]\r\nnone\r\n"), std::string::npos);
  EXPECT_EQ(section.substr(section.size() - 14), "flow direction");
  for (const char* absent : {"size on ground=", "style number=", "preview scale=", "priority="})
    EXPECT_EQ(got.find(absent), std::string::npos) << absent;
  // A folder that does not exist: an error, no file.
  EXPECT_FALSE(savestylecodes(dir + "missing/codes.txt"));
}

} // namespace
