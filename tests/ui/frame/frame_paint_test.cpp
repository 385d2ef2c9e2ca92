// The caption row painted into the frame's back buffer, and the status strip.
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/frame/r_baseForm.h"

using namespace korvane;

namespace {

class FramePaint : public kvframe::FrameTest {
protected:
  void open(TbaseForm& f) {
    f.monitorList = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}};
    f.start();
    f.setBounds(0, 0, 900, 300);
    f.Show();
    kvframe::pump();
  }
  static void paint(TbaseForm& f, bool active) {
    f.wm_ncactivate(active);
    f.Invalidate();
    f.PaintNow();
  }
  // Pixels of the status strip bitmap equal to `rgb` (0xRRGGBB); x range of them.
  static int count(Tbitmap& bm, TColorRef c, int* minX = nullptr) {
    int n = 0;
    int lo = 1 << 30;
    for (int y = 0; y < bm.Height(); ++y)
      for (int x = 0; x < bm.Width(); ++x)
        if (TColorRef(bm.Canvas().Pixel(x, y)) == c) ++n, lo = std::min(lo, x);
    if (minX) *minX = lo;
    return n;
  }
};

} // namespace

TEST_F(FramePaint, CaptionColoursAndHelpBox) {
  TbaseForm f;
  open(f);
  const int capH = f.capH();
  const int probeX = f.Width() - 3 * capH - 3; // the strip's right end, past any text
  paint(f, true);
  EXPECT_EQ(kvframe::rgbAt(f, probeX, 3), 0xA3BEDEu);
  paint(f, false);
  EXPECT_EQ(kvframe::rgbAt(f, probeX, 3), 0xDCDCDCu);

  const int stripBefore = f.statusBm->Width();
  f.onHelp = [](TbaseForm*) {};
  f.doResize();
  EXPECT_EQ(f.statusBm->Width(), stripBefore - capH);
  paint(f, true);
  const int hx = f.Width() - 4 * capH;
  EXPECT_EQ(kvframe::rgbAt(f, hx + 3, 3), 0xB40000u);
  EXPECT_EQ(kvframe::rgbAt(f, hx + 3, capH - 4), 0xB40000u);
  paint(f, false);
  EXPECT_EQ(kvframe::rgbAt(f, hx + 3, 3), 0xDCDCDCu);
}

TEST_F(FramePaint, BracketedStatusIsWhiteBoldWhenActive) {
  TbaseForm f;
  open(f);
  f.wm_ncactivate(true);
  f.setStatus("plan   [not saved]");
  EXPECT_EQ(f.status(), "plan   [not saved]");
  // The white part starts right behind "plan   ": the bracket is not drawn.
  Tcanvas& c = f.statusBm->Canvas();
  c.Font.Style = 0;
  const int headEnd = osScreen().gp(8) + c.TextWidth("plan   ");
  int whiteX = 0;
  const int whiteActive = count(*f.statusBm, clWhite, &whiteX);
  EXPECT_GT(whiteActive, 20);
  EXPECT_GE(whiteX, headEnd - 1);
  EXPECT_LE(whiteX, headEnd + 3);
  // Bold "not saved" is wider than plain; the plain run with brackets is black.
  f.wm_ncactivate(false);
  EXPECT_EQ(count(*f.statusBm, clWhite), 0);
  EXPECT_GT(count(*f.statusBm, clBlack), whiteActive / 2);
}

TEST_F(FramePaint, RightStatusNavyAndIconWithoutMenuBox) {
  TbaseForm f;
  open(f);
  f.wm_ncactivate(true);
  f.setRStatus("123,456");
  EXPECT_GT(count(*f.statusBm, RGB(0, 0, 128)), 5);
  f.wm_ncactivate(false);
  EXPECT_EQ(count(*f.statusBm, RGB(0, 0, 128)), 0);
  EXPECT_GT(count(*f.statusBm, RGB(128, 128, 128)), 5);

  paint(f, true);
  const int capH = f.capH();
  // The icon's white sheet inside 4, 4 .. capH - 4; nothing of it left of 4.
  int white = 0;
  for (int y = 4; y < capH - 4; ++y)
    for (int x = 4; x < capH - 4; ++x) white += kvframe::rgbAt(f, x, y) == 0xFFFFFFu;
  EXPECT_GT(white, 20);
  EXPECT_EQ(kvframe::rgbAt(f, 2, capH / 2), 0xA3BEDEu);
  EXPECT_EQ(f.menuW, 0);
  f.setOnmenu([](TbaseForm*) {});
  EXPECT_EQ(f.menuW, osScreen().gp(6));
  paint(f, true);
  EXPECT_FALSE(f.fmenuBox.isEmpty());
  EXPECT_EQ(kvframe::rgbAt(f, f.fmenuBox.left, f.fmenuBox.top + 3), 0xFFFFFFu); // raised edge
}

TEST_F(FramePaint, TitleBitmapsHalfSizeInBothColours) {
  TbaseForm f;
  open(f);
  f.setTitle("KORVANE");
  ASSERT_FALSE(f.titlebm->Empty());
  EXPECT_EQ(f.titlebm->Height(), f.capH() - 2);
  EXPECT_EQ(f.titlebm2->Width(), f.titlebm->Width());
  EXPECT_GT(f.titlebm->Width(), 20);
  // Corners keep the background; the letters bring white (or near white) in.
  EXPECT_EQ(TColorRef(f.titlebm->Canvas().Pixel(0, 0)), f.colour);
  EXPECT_EQ(TColorRef(f.titlebm2->Canvas().Pixel(0, 0)), RGB(220, 220, 220));
  int light = 0;
  for (int y = 0; y < f.titlebm->Height(); ++y)
    for (int x = 0; x < f.titlebm->Width(); ++x)
      light += GetGValue(TColorRef(f.titlebm->Canvas().Pixel(x, y))) > 235;
  EXPECT_GT(light, 10);
  // The title sits right of the icon square in the caption row.
  paint(f, true);
  EXPECT_GE(f.statusx, f.capH() + f.titlebm->Width() + 8);
}

TEST_F(FramePaint, FileNameStatusSetsItsBaseNameApart) {
  TbaseForm f;
  open(f);
  f.wm_ncactivate(false);
  const std::string text = "/home/u/maps/plan.dra";
  f.setStatus(text);
  EXPECT_EQ(count(*f.statusBm, clWhite), 0);
  f.setFname(text);
  EXPECT_EQ(f.status(), text);
  EXPECT_TRUE(f.fname.empty());
  EXPECT_GT(count(*f.statusBm, clWhite), 10); // "plan" in white
  // Without a folder before the last "." nothing is set apart.
  f.setFname("plan.dra");
  EXPECT_EQ(count(*f.statusBm, clWhite), 0);
}
