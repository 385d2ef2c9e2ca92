// The legend box: columns, breaks and lines of a style set file's legend,
// and the style set handed in left as it was.
#include "page/model/r_legend.h"

#include <string>

#include "foundation/r_base.h"
#include "page/model/r_furniture.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class TlegendEnvironment : public ::testing::Environment {
public:
  void SetUp() override { createOs(); }
};
[[maybe_unused]] ::testing::Environment* const legendEnvironment =
    ::testing::AddGlobalTestEnvironment(new TlegendEnvironment);

struct TlegendStyle {
  bool withLine = false, withBreak = false;
};

// A style set file of polygon styles 20 mm high under a title.
std::string legendFile(const std::string& name, const std::string& title,
                       const std::vector<TlegendStyle>& styles) {
  std::string s = "[legend]\ncolumn width=70\nfont size=2.5\n";
  if (!title.empty()) s += "title=" + title + "\n";
  s += "\n";
  for (size_t i = 0; i < styles.size(); ++i) {
    s += "[" + std::to_string(i) + "]\ntype=polygon\nuid=" + std::to_string(i + 1) +
         "\nname=Style " + std::to_string(i + 1) + "\nheight=20\n";
    if (styles[i].withLine) s += "with line=yes\n";
    if (styles[i].withBreak) s += "with break=yes\n";
    s += "codes=\n\n";
  }
  const std::string path = kvtest::freshDir("legend") + name + ".styles";
  EXPECT_TRUE(kvtest::writeFile(path, s));
  return path;
}

bool legendWhite(const TdibSection& bm) {
  for (int32_t y = 0; y < bm.height(); ++y)
    for (int32_t x = 0; x < bm.width(); ++x)
      if ((uint32_t(bm.pixel(x, y)) & 0xFFFFFF) != 0xFFFFFF) return false;
  return true;
}

} // namespace

// 10 pixels a mm; entries are 200 pixels high.
TEST(Legend, ColumnsBreaksAndLines) {
  const TlegendStyle plain, line{true, false}, brk{false, true}, both{true, true};
  const struct {
    const char* id;
    std::vector<TlegendStyle> styles;
    int32_t width, height;
    int32_t columns;             // n, 0 when nothing is drawn
    std::vector<int32_t> column; // each entry's column
  } cases[] = {
      {"legend-1 two columns of 150 mm", {plain, plain, plain, plain}, 1500, 450, 2, {0, 0, 1, 1}},
      {"legend-2 trunc((W + G) / (C + G)) of 220 mm", {plain}, 2200, 450, 3, {0}},
      {"legend-3 narrower than a column", {plain, plain, plain}, 300, 450, 1, {0, 0, 1}},
      {"legend-4 a break heading a column", {brk, plain, brk, plain}, 1500, 2000, 2, {0, 0, 1, 1}},
      {"legend-5 a break that overflows anyway", {plain, plain, brk}, 1500, 450, 2, {0, 0, 1}},
      {"legend-6 no line at a column head", {line, line, line, both}, 1500, 450, 2, {0, 0, 1, 2}},
      {"legend-7 an entry taller than the box", {plain, plain}, 1500, 100, 2, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string file = legendFile("set", "", c.styles);
    TdibSection bm(c.width + 20, c.height + 20, 24);
    Tcanvas canvas(&bm);
    Tlegend lg(nullptr);
    lg.Draw(canvas, TRect{10, 10, 10 + c.width, 10 + c.height}, 10, file);
    EXPECT_EQ(lg.columnCount, c.columns);
    ASSERT_EQ(lg.placed.size(), c.column.size());
    const double pitch = c.columns > 0 ? (c.width / 10.0 + 2.5) / c.columns : 0;
    for (size_t i = 0; i < c.column.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& p = lg.placed[i];
      EXPECT_EQ(p.column, c.column[i]);
      EXPECT_EQ(p.x, 10 + int32_t(std::lround(p.column * pitch * 10)));
      const bool head = p.y == 10;
      EXPECT_EQ(p.withLine, c.styles[i].withLine && !head);
    }
  }
}

TEST(Legend, NothingWithoutAFileOrWithOnlyTheDefaults) {
  TdibSection bm(800, 400, 24);
  Tcanvas canvas(&bm);
  canvas.Brush.Color = 0xFFFFFF;
  canvas.FillRect(TRect{0, 0, 800, 400});
  Tlegend lg(nullptr);
  lg.Draw(canvas, TRect{0, 0, 800, 400}, 10, "");
  EXPECT_EQ(lg.columnCount, 0);
  lg.Draw(canvas, TRect{0, 0, 800, 400}, 10, legendFile("defaults", "Key to the map", {}));
  EXPECT_EQ(lg.columnCount, 0);
  EXPECT_TRUE(lg.placed.empty());
  EXPECT_TRUE(legendWhite(bm)); // the title neither
  // With a style the title is drawn and the entries start below it.
  lg.Draw(canvas, TRect{0, 0, 800, 400}, 10, legendFile("titled", "Key to the map", {{}}));
  EXPECT_GT(lg.titleHeight, 0);
  ASSERT_EQ(lg.placed.size(), 1u);
  EXPECT_EQ(lg.placed[0].y, lg.titleHeight);
  EXPECT_FALSE(legendWhite(bm));
}

// The legend export hands in the project's own style set: it saves byte for
// byte as before, defaults and title included.
TEST(Legend, TheStyleSetHandedInIsLeftAsItWas) {
  const std::string file = legendFile("project", "Key", {{true, false}, {false, true}, {}});
  TmicroStyle ms(file);
  ms.readOnly = true;
  TmicroLibrary& lib = ms.library();
  ASSERT_TRUE(lib.withDefaults());
  TStrings before, after;
  lib.saveToLines(before, nullptr, nullptr, "");
  const int32_t count = lib.getcount();
  TdibSection bm(1000, 600, 24);
  Tcanvas canvas(&bm);
  Tlegend lg(&ms);
  lg.doDraw(canvas, TRect{0, 0, 1000, 600}, 10, lib);
  EXPECT_EQ(lg.placed.size(), 3u);
  lib.saveToLines(after, nullptr, nullptr, "");
  EXPECT_EQ(after, before);
  EXPECT_EQ(lib.getcount(), count);
  EXPECT_TRUE(lib.withDefaults());
  EXPECT_EQ(lib.legTitle, "Key");
  EXPECT_EQ(lib.legColumnWidth, 70);
}
