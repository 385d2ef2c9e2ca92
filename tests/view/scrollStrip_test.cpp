// The view scroll strip on its own: ranges, buttons, thumb drags painted
// into a bitmap, attaching and returning view controls.
#include "view/r_scrollStrip.h"

#include <gtest/gtest.h>

#include "foundation/r_os_screen.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/vcl/stdctrls.h"
#include "ui/controls/r_edit.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// A strip whose view control is 300 x 200 pixels over an extent of 3000 x 1000.
struct StripRig {
  StripRig() {
    const int32_t w = osScreen().gp(18);
    strip.SetBounds(0, 0, 300 + w, 200 + w);
    panel.onDraw = [this](void*) { ++draws; };
    panel.SetBounds(0, 0, 300, 200);
    panel.view().box = TRect{0, 0, 300, 200};
    panel.view().setppmm(4);
    panel.initView(0, 0, 3000, 1000);
    strip.setPP(&panel);
  }
  // The scroll bar's event as the platform raises it for a thumb drag or release.
  void thumb(TZQscrollBar& bar, int32_t pos, TScrollCode code) {
    bar.SetPosition(pos);
    int32_t p = pos;
    static_cast<TScrollBar&>(bar).onScroll(bar, code, p);
  }
  TviewPanel panel; // outlives the strip, which hands it back when it goes
  TviewScroll strip;
  int draws = 0;
};

TEST(ScrollStrip, RangesFollowTheScale) {
  StripRig r;
  Tview& v = r.panel.view();
  // The padded extent (-150..3150, -50..1050) fits: both bars and the extent button off.
  EXPECT_DOUBLE_EQ(v.mp(), 11.0);
  EXPECT_DOUBLE_EQ(v.centrex, 1500);
  EXPECT_FALSE(r.strip.hscroll->Enabled());
  EXPECT_FALSE(r.strip.vscroll->Enabled());
  EXPECT_FALSE(r.strip.extentBut->Enabled());
  // Zoom in: 5.5 m a pixel shows half the width; the height still fits.
  r.strip.doClick(r.strip.plusBut.get());
  EXPECT_DOUBLE_EQ(v.mp(), 5.5);
  EXPECT_TRUE(r.strip.hscroll->Enabled());
  EXPECT_EQ(r.strip.hscroll->PageSize(), 500);
  EXPECT_EQ(r.strip.hscroll->Position(), 250);
  EXPECT_FALSE(r.strip.vscroll->Enabled());
  EXPECT_TRUE(r.strip.extentBut->Enabled());
  // A centre outside the padded extent is pulled back in.
  v.centrex = 9000;
  r.strip.updatescroll();
  EXPECT_DOUBLE_EQ(v.centrex, 3150 - 825);
  EXPECT_EQ(r.strip.hscroll->Position(), 500);
  // The extent button fits the whole padded extent again.
  r.strip.doClick(r.strip.extentBut.get());
  EXPECT_DOUBLE_EQ(v.mp(), 11.0);
  EXPECT_FALSE(r.strip.hscroll->Enabled());
}

TEST(ScrollStrip, ThumbDragShiftsTheOldPictureAndRedrawsOnceOnRelease) {
  StripRig r;
  r.strip.doClick(r.strip.plusBut.get()); // 5.5 m a pixel, centre 1500
  ASSERT_DOUBLE_EQ(r.panel.lastx, 1500);
  Tbitmap& bm = *r.strip.bm;
  bm.Dib().fill(0xFFFFFF);
  bm.Dib().setPixel(200, 100, 0x0000FF);
  const int before = r.draws;
  r.thumb(*r.strip.hscroll, 500, scTrack); // dragged to the right end: centre 2325
  EXPECT_TRUE(r.strip.scrolling());
  EXPECT_DOUBLE_EQ(r.panel.view().centrex, 2325);
  EXPECT_EQ(r.panel.dx, -150);
  EXPECT_EQ(r.draws, before);
  Tbitmap shown(300, 200, pf24bit);
  r.panel.Paint(shown.Canvas());
  EXPECT_EQ(shown.Dib().pixel(50, 100), TColorRef(0x0000FF));
  EXPECT_NE(shown.Dib().pixel(200, 100), TColorRef(0x0000FF));
  r.thumb(*r.strip.hscroll, 500, scPosition); // released
  EXPECT_FALSE(r.strip.scrolling());
  EXPECT_EQ(r.draws, before + 1);
  EXPECT_EQ(r.panel.dx, 0);
  EXPECT_DOUBLE_EQ(r.panel.lastx, 2325);
}

TEST(ScrollStrip, AttachingReturnsTheFormerControl) {
  TviewPanel home;
  {
    TviewScroll strip;
    strip.SetBounds(0, 0, 200, 200);
    TviewPanel a(&home), b(&home);
    strip.setPP(&a);
    EXPECT_EQ(a.Parent(), &strip);
    EXPECT_EQ(a.view().bm(), strip.bm.get());
    strip.setPP(&b);
    EXPECT_EQ(a.Parent(), &home);
    EXPECT_FALSE(a.Visible());
    EXPECT_EQ(a.view().bm(), nullptr);
    EXPECT_EQ(b.Parent(), &strip);
    strip.setPP(nullptr);
    EXPECT_EQ(b.Parent(), &home);
  }
}

TEST(ScrollStrip, OwnCoordinateTextOnlyWithoutOnCoord) {
  StripRig r;
  r.panel.view().worldx = 1234;
  r.panel.view().worldy = 567;
  r.panel.onCoord(&r.panel);
  EXPECT_FALSE(r.strip.coordStr.empty());
  int called = 0;
  r.strip.coordStr.clear();
  r.strip.onCoord = [&](void* s) { called += s == &r.strip; };
  r.panel.onCoord(&r.panel);
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(r.strip.coordStr.empty());
}

} // namespace
