// TcheckBox (mark and caption colours, click and code changes, resizing),
// ThitLabel (fill and various) and TwordWrapLite (paragraphs, wrapping,
// small fonts, no canvas).
#include <memory>

#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class Check : public kvui::UiTest {
protected:
  void SetUp() override {
    kvui::UiTest::SetUp();
    form = std::make_unique<Tform>();
    showForm(*form, 400, 200);
  }
  void TearDown() override {
    form.reset();
    kvui::UiTest::TearDown();
  }
  // Pixels of exactly the colour (0x00RRGGBB) inside a part of the form.
  int count(uint32_t rgb, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += kvui::rgbAt(*form, x, y) == rgb;
    return n;
  }
  std::unique_ptr<Tform> form;
};

} // namespace

TEST_F(Check, markColoursFollowTheState) {
  const struct {
    const char* id;
    bool checked, negative, enabled;
    uint32_t mark; // #RRGGBB
  } cases[] = {
      {"mark-1 unchecked", false, false, true, 0xA00000},
      {"mark-2 checked", true, false, true, 0x008000},
      {"mark-3 negative", true, true, true, 0x800000},
      {"mark-4 disabled", true, false, false, 0xC0C0C0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto* b = new TcheckBox(form.get());
    b->SetBounds(10, 10, 200, osScreen().gp(18));
    b->negative = c.negative;
    b->setcaption("Show grid");
    b->setchecked(c.checked);
    b->setenabled(c.enabled);
    kvui::pump();
    const int markRight = 10 + int(2.5 * b->fontsize);
    EXPECT_GT(count(c.mark, 10, 10, markRight, 10 + b->Height()), 3);
    delete b;
  }
}

TEST_F(Check, bracketPartIsBlueUnlessDisabled) {
  auto* b = new TcheckBox(form.get());
  b->SetBounds(10, 10, 200, osScreen().gp(18));
  b->setcaption("Width [mm]");
  kvui::pump();
  const int x0 = 10 + int(2.5 * b->fontsize);
  const int y1 = 10 + b->Height();
  // Blue-ish caption pixels (blue channel well above red and green) right of "[".
  auto blue = [&](int xa, int xb) {
    int n = 0;
    for (int y = 10; y < y1; ++y)
      for (int x = xa; x < xb; ++x) {
        const uint32_t c = kvui::rgbAt(*form, x, y);
        n += (c & 0xFF) > 0xC0 && (c >> 16) < 0x60 && ((c >> 8) & 0xFF) < 0x60;
      }
    return n;
  };
  Tcanvas& cv = b->bm->Canvas();
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(b->fontsize);
  const int head = cv.TextWidth("Width ");
  EXPECT_EQ(blue(x0, x0 + head - 1), 0);
  EXPECT_GT(blue(x0 + head, x0 + head + 40), 5);
  b->setenabled(false);
  kvui::pump();
  EXPECT_EQ(blue(x0, b->Width() + 10), 0);
  EXPECT_GT(count(0xC0C0C0, x0, 10, x0 + 60, y1), 3);
  delete b;
}

TEST_F(Check, codeChangesRaiseNothingAndAClickRaisesOnce) {
  auto* b = new TcheckBox(form.get());
  b->SetBounds(10, 10, 150, osScreen().gp(18));
  b->setcaption("Snap");
  int clicks = 0;
  b->onClick = [&](void* sender) {
    EXPECT_EQ(sender, b);
    ++clicks;
  };
  b->setchecked(true);
  kvui::pumpUntil([] { return false; }, 80);
  EXPECT_EQ(clicks, 0);
  const uint32_t t0 = Application().TickCount();
  kvui::click(*form, 15, 15);
  kvui::pump();
  EXPECT_FALSE(b->checked());
  ASSERT_TRUE(kvui::pumpUntil([&] { return clicks > 0; }, 3000));
  EXPECT_GE(Application().TickCount() - t0, 20u);
  kvui::pumpUntil([] { return false; }, 80);
  EXPECT_EQ(clicks, 1);
  delete b;
}

TEST_F(Check, rightAlignedAutoBoxGrowsToTheLeft) {
  auto* b = new TcheckBox(form.get());
  b->rightaligned = true;
  b->SetBounds(100, 10, 100, osScreen().gp(18));
  b->setcaption("A");
  const int right = b->Left() + b->Width();
  b->setcaption("A much longer caption");
  EXPECT_EQ(b->Left() + b->Width(), right);
  EXPECT_EQ(b->Width(), b->NaturalWidth());
  EXPECT_LT(b->Left(), 100);
  delete b;
}

TEST_F(Check, hitLabelFillsAndShowsVarious) {
  auto* l = new ThitLabel(form.get());
  l->SetBounds(10, 100, 150, 20);
  l->setcaption("Red");
  kvui::pump();
  const TColorRef fill = colorToRGB(l->colour);
  const uint32_t rgb = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
  EXPECT_EQ(kvui::rgbAt(*form, 158, 101), rgb);
  l->setvarious(true);
  kvui::pump();
  const TColorRef v = colorToRGB(varColour);
  EXPECT_EQ(kvui::rgbAt(*form, 158, 101),
            uint32_t((GetRValue(v) << 16) | (GetGValue(v) << 8) | GetBValue(v)));
  delete l;
}

TEST_F(Check, wordWrapLaysOutParagraphsWordsAndSmallFonts) {
  Tbitmap bmp(300, 300);
  Tcanvas& cv = bmp.Canvas();
  cv.Font.Name = "DejaVu Sans";
  cv.Font.Height = -12;

  // A paragraph end answers "||" and starts the next line paraSpace lower
  // than a wrap would.
  TwordWrapLite p;
  p.canvas = &cv;
  p.fwidth = 200;
  p.paraSpace = 7;
  p.setvalue("one||two");
  EXPECT_EQ(p.value(), "one||two");
  ASSERT_EQ(p.a.size(), 7u);
  TwordWrapLite q;
  q.canvas = &cv;
  q.fwidth = 40;
  q.setvalue("one twotwo");
  const int wrapY = q.a.back().y;
  EXPECT_GT(wrapY, 0);
  EXPECT_EQ(p.a[4].y, wrapY + 7);
  EXPECT_EQ(p.a[4].x, 0);

  // A word longer than the width breaks where it overflows; the character
  // that overflowed stays at the end of the first line.
  TwordWrapLite l;
  l.canvas = &cv;
  l.fwidth = 30;
  l.setvalue("WWWWWWWW");
  int firstLine = 0;
  while (firstLine < int(l.a.size()) && l.a[size_t(firstLine)].y == 0) ++firstLine;
  ASSERT_GT(firstLine, 1);
  ASSERT_LT(firstLine, 8);
  const auto& over = l.a[size_t(firstLine) - 1];
  EXPECT_GE(over.x + over.width, 30);
  EXPECT_EQ(l.a[size_t(firstLine)].x, 0);

  // A 4-pixel font lays out at 40 pixels and answers true-size positions.
  TwordWrapLite big, small;
  cv.Font.Height = -40;
  big.canvas = &cv;
  big.fwidth = 600;
  big.setvalue("Map of the hills and dales of the north");
  cv.Font.Height = -4;
  small.canvas = &cv;
  small.fwidth = 60;
  small.setvalue("Map of the hills and dales of the north");
  EXPECT_TRUE(small.issmall);
  EXPECT_EQ(cv.Font.Height, -4);
  EXPECT_EQ(small.width(), 60);
  EXPECT_EQ(small.height(), big.height() / 10);
  EXPECT_EQ(small.actualWidth(), big.actualWidth() / 10);
  ASSERT_EQ(small.a.size(), big.a.size());
  for (size_t i = 0; i < big.a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(small.a[i].x, big.a[i].x / 10);
    EXPECT_EQ(small.a[i].y, big.a[i].y / 10);
  }
  EXPECT_GT(big.a.back().y, 0) << "the block wraps";

  // Without a canvas only the characters are kept.
  TwordWrapLite none;
  none.setvalue("a||b");
  EXPECT_EQ(none.value(), "a||b");
  EXPECT_EQ(none.height(), 0);
  none.draw(0, 0);
}
