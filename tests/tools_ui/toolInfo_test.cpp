// The tool info panel: the help text of each tool the tool manager makes
// current, wrapped to the panel and painted under an optional heading; an
// empty text, a narrower panel, the disabled face and the help box that
// hides the panel when the cursor leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gdi/canvas.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/view/toolMan_fixture.h"
#include "tools_ui/r_toolInfo.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

constexpr TColor kText = 0x0000283C; // (60, 40, 0)

struct OpenToolInfo : TtoolInfo {
  OpenToolInfo() : TtoolInfo(nullptr) {}
  using TtoolInfo::MouseMove;
};

class ToolInfo : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    info.SetBounds(0, 0, 220, 400);
  }
  // Rows of the painted panel holding text-coloured pixels: first and last.
  std::pair<int32_t, int32_t> inkRows(TColor c) {
    Tbitmap bm(info.Width(), info.Height());
    info.Paint(bm.Canvas());
    int32_t first = -1, last = -1;
    for (int32_t y = 0; y < bm.Height(); ++y)
      for (int32_t x = 0; x < bm.Width(); ++x)
        if (bm.Canvas().Pixel(x, y) == c) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return {first, last};
  }
  OpenToolInfo info;
};

} // namespace

TEST_F(ToolInfo, ShowsTheHelpOfEachTool) {
  kvtm::ToolManFixture f;
  struct Case {
    const char* id;
    int32_t tool;
  } const cases[] = {{"info-1.1 pan", 1},  {"info-1.2 zoom box", 2}, {"info-1.3 polygon", 6},
                     {"info-1.4 line", 7}, {"info-1.5 point", 8},    {"info-1.6 text", 11},
                     {"info-1.7 tape", 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    f.man.settool(c.tool);
    const std::string help = f.man.helpStr();
    ASSERT_FALSE(help.empty());
    info.setText(help);
    EXPECT_EQ(info.text(), help);
    // One paragraph per help line; every character inside the wrap width.
    const TwordWrapLite& ww = *info.ww;
    EXPECT_EQ(ww.width(), info.Width() - 4);
    const auto ends = std::count_if(ww.a.begin(), ww.a.end(),
                                    [](const TwordWrapLite::Tchar& ch) { return ch.ch == 13; });
    EXPECT_EQ(ends, std::count(help.begin(), help.end(), '\r'));
    for (const TwordWrapLite::Tchar& ch : ww.a) ASSERT_LE(ch.x + ch.width, ww.width());
    // Painted from y 8, as tall as the wrapped block.
    const auto [first, last] = inkRows(kText);
    EXPECT_GE(first, 8);
    EXPECT_LE(first, 14);
    EXPECT_GT(last, 8 + ww.height() - 20);
    EXPECT_LE(last, 8 + ww.height());
  }
}

TEST_F(ToolInfo, HeadingEmptyTextAndNarrowerPanel) {
  const std::string help = "Click and release to start the line.\rPress Esc to abandon it.";
  info.caption = "line tool";
  info.setText(help);
  const auto [first, last] = inkRows(kText);
  const auto [capFirst, capLast] = inkRows(0x00800000); // navy heading
  EXPECT_GE(capFirst, 8);
  EXPECT_LT(capLast, first);
  EXPECT_GE(first, 26);
  EXPECT_GT(last, first);

  // A narrower panel wraps again into more lines.
  const int32_t wideHeight = info.ww->height();
  info.SetBounds(0, 0, 90, 400);
  EXPECT_EQ(info.ww->width(), 82);
  EXPECT_GT(info.ww->height(), wideHeight);

  info.setText("");
  EXPECT_TRUE(info.ww->a.empty());
  EXPECT_EQ(inkRows(kText).first, -1);

  info.SetEnabled(false);
  Tbitmap bm(90, 400);
  info.Paint(bm.Canvas());
  EXPECT_EQ(bm.Canvas().Pixel(45, 100), TColor(0x00F5F5F5));
  EXPECT_EQ(bm.Canvas().Pixel(45, 10), TColor(0x00F5F5F5));
}

TEST_F(ToolInfo, LeavingTheHelpBoxHidesThePanel) {
  info.setText("Drag to pan.");
  info.Show();
  info.MouseMove(TShiftState{}, 150, 150); // no help box: stays
  EXPECT_TRUE(info.Visible());
  info.tipbox = TRect{200, 0, 216, 16};
  Tbitmap bm(220, 400);
  info.Paint(bm.Canvas());
  EXPECT_EQ(bm.Canvas().Pixel(201, 1), TColor(0x000000FF));
  EXPECT_EQ(bm.Canvas().Pixel(0, 200), TColor(0x00FF0000));
  info.MouseMove(TShiftState{}, 205, 5);
  EXPECT_TRUE(info.Visible());
  info.MouseMove(TShiftState{}, 150, 150);
  EXPECT_FALSE(info.Visible());
}
