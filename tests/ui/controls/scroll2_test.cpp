// The own-drawn scroll bars (steps, clicks, drags, the plain look, thumb
// placement, step rounding, right clicks, small bars, logarithmic positions)
// and the containers that scroll with them: TVscrollControl2 (bar shown or
// not, updateSize, scrollIntoView), TVscrollCanvas (wheel steps, delayed
// paint requests, content coordinates) and TchildPanel (taking a control
// in, placing, closing with and without onclose, freeing).
#include <memory>
#include <vector>

#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/stdctrls.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit2_scroll.h"

using namespace korvane;

namespace {

class Scroll2 : public kvui::MainFormTest {
protected:
  static void sc2Msg(Tcontrol& c, uint32_t msg, int x, int y) {
    c.Perform(msg, 0, MAKELPARAM(x, y));
  }
  // A move to the point, a press and a release of the button there.
  static void sc2Click(Tcontrol& c, int x, int y, bool right = false) {
    sc2Msg(c, WM_MOUSEMOVE, x, y);
    sc2Msg(c, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, x, y);
    sc2Msg(c, right ? WM_RBUTTONUP : WM_LBUTTONUP, x, y);
  }
  static TPoint mid(const TRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  static void clickBox(Tcontrol& c, const TRect& r) {
    const TPoint p = mid(r);
    sc2Click(c, p.x, p.y);
  }
  static void wheelAt(Tcontrol& c, int delta) {
    const TPoint s = c.ClientToScreen({2, 2});
    c.Perform(WM_MOUSEWHEEL, uintptr_t(uint16_t(int16_t(delta))) << 16, MAKELPARAM(s.x, s.y));
  }
};

constexpr int32_t kSc2Pale = 0xF5F5F5, kSc2Silver = 0xC0C0C0, kSc2Light = 0xE6E6E6;

} // namespace

// One click on each part applies its step once; sbhit_up always means larger
// values, so a reversed bar's top arrow decreases and the horizontal bar's
// left arrow decreases.
TEST_F(Scroll2, clicksStepByArrowAndTrack) {
  const struct {
    const char* id;
    bool horizontal, reversed;
    double max, start;
    double expected[5]; // after a click on box 0..4 (2: the thumb, unchanged)
  } cases[] = {
      {"step-1 vertical 0..100", false, false, 100, 50, {51, 60, 50, 40, 49}},
      {"step-2 reversed 0..100", false, true, 100, 50, {49, 40, 50, 60, 51}},
      {"step-3 horizontal 0..100", true, false, 100, 50, {49, 40, 50, 60, 51}},
      {"step-4 vertical 0..5", false, false, 5, 2, {3, 3, 2, 1, 1}},
      {"step-5 horizontal 0..5", true, false, 5, 2, {1, 1, 2, 3, 3}},
  };
  for (const auto& c : cases) {
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE(std::string(c.id) + " box " + std::to_string(k));
      int changes = 0;
      std::unique_ptr<TZQcontrol> bar;
      if (c.horizontal) {
        auto* h = new THscrollBar2(main.get());
        bar.reset(h);
        h->SetBounds(10, 10, 300, h->sliderwidth);
        h->setMax(c.max);
        EXPECT_EQ(h->littlestep, 1);
        EXPECT_EQ(h->bigstep, c.max == 100 ? 10 : 1);
        h->setPos(c.start);
        h->onChange = [&](void*) { ++changes; };
        clickBox(*h, h->box[k]);
        EXPECT_DOUBLE_EQ(h->position(), c.expected[k]);
        EXPECT_FALSE(h->tracking());
      } else {
        auto* v = new TVscrollBar2(main.get());
        bar.reset(v);
        v->reversed = c.reversed;
        v->SetBounds(10, 10, v->sliderwidth, 300);
        v->setMax(c.max);
        EXPECT_EQ(v->littlestep, 1);
        EXPECT_EQ(v->bigstep, c.max == 100 ? 10 : 1);
        v->setPos(c.start);
        v->onChange = [&](void*) { ++changes; };
        clickBox(*v, v->box[k]);
        EXPECT_DOUBLE_EQ(v->getPos(), c.expected[k]);
        EXPECT_FALSE(v->tracking());
      }
      EXPECT_EQ(changes, 1);
    }
  }
}

// Enabled with room to scroll: white arrows, pale tracks hatched light above
// (left of) the thumb and silver below (right of) it, black outlines. A page
// of the whole range or more, or a disabled bar, draws one pale rectangle
// outlined in silver and ignores the mouse.
TEST_F(Scroll2, plainWhenThePageCoversTheRange) {
  TVscrollBar2 v(main.get());
  v.SetBounds(10, 10, v.sliderwidth, 300);
  v.setPos(50);
  Tcanvas& vc = v.bm->Canvas();
  const TRect up = v.box[sbhit_trackup], down = v.box[sbhit_trackdown];
  EXPECT_EQ(vc.Pixel(up.left + 2, mid(up).y), kSc2Light);
  EXPECT_EQ(vc.Pixel(up.left + 3, mid(up).y), kSc2Pale);
  EXPECT_EQ(vc.Pixel(down.left + 2, mid(down).y), kSc2Silver);
  EXPECT_EQ(vc.Pixel(0, 0), 0);
  EXPECT_EQ(vc.Pixel(2, 2), 0xFFFFFF);

  THscrollBar2 h(main.get());
  h.SetBounds(10, 400, 300, h.sliderwidth);
  h.setPos(50);
  Tcanvas& hc = h.bm->Canvas();
  EXPECT_EQ(hc.Pixel(mid(h.box[sbhit_trackup]).x, 2), kSc2Silver);
  EXPECT_EQ(hc.Pixel(mid(h.box[sbhit_trackdown]).x, 2), kSc2Light);

  // The arrows carry their glyphs: black ink inside both arrow boxes.
  const auto ink = [](Tcanvas& c, const TRect& r) {
    int n = 0;
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
      for (int x = r.left + 2; x < r.right - 2; ++x) n += c.Pixel(x, y) == 0;
    return n;
  };
  for (int k : {sbhit_up, sbhit_down}) {
    SCOPED_TRACE(k);
    EXPECT_GT(ink(vc, v.box[k]), 3);
    EXPECT_GT(ink(hc, h.box[k]), 3);
  }

  for (double page : {100.0, 150.0}) {
    SCOPED_TRACE(page);
    int changes = 0;
    v.onChange = h.onChange = [&](void*) { ++changes; };
    v.setRange(0, 100, page);
    v.setPos(0);
    h.setRange(0, 100, page);
    h.setPos(0);
    EXPECT_EQ(vc.Pixel(0, 0), kSc2Silver);
    EXPECT_EQ(vc.Pixel(v.sliderwidth / 2, 150), kSc2Pale);
    EXPECT_EQ(vc.Pixel(v.sliderwidth / 2, 5), kSc2Pale); // no arrow
    EXPECT_EQ(hc.Pixel(150, h.sliderwidth - 1), kSc2Silver);
    EXPECT_EQ(hc.Pixel(5, h.sliderwidth / 2), kSc2Pale);
    for (int k : {0, 1, 3, 4}) {
      clickBox(v, v.box[k]);
      clickBox(h, h.box[k]);
    }
    EXPECT_EQ(v.hit, sbhit_none);
    EXPECT_EQ(h.hit, sbhit_none);
    EXPECT_EQ(changes, 0);
    EXPECT_DOUBLE_EQ(v.getPos(), 0);
    EXPECT_DOUBLE_EQ(h.position(), 0);
  }

  v.setRange(0, 100, 0);
  v.setenabled(false);
  EXPECT_EQ(vc.Pixel(v.sliderwidth / 2, 5), kSc2Pale);
  EXPECT_FALSE(v.Enabled());
  v.setenabled(true);
  EXPECT_EQ(vc.Pixel(2, 2), 0xFFFFFF);
}

// A position is never put below the minimum, even when the page is larger
// than the range (max - page lies below min).
TEST_F(Scroll2, aPageLargerThanTheRangeKeepsTheMinimum) {
  TVscrollBar2 v(main.get());
  v.SetBounds(10, 10, v.sliderwidth, 300);
  v.setRange(0, 100, 150);
  v.setPos(30);
  EXPECT_DOUBLE_EQ(v.getPos(), 0);
  THscrollBar2 h(main.get());
  h.SetBounds(10, 400, 300, h.sliderwidth);
  h.setRange(0, 100, 150);
  h.setPos(30);
  EXPECT_DOUBLE_EQ(h.position(), 0);
  h.setRange(0, 100, 10);
  h.setPos(-50);
  EXPECT_DOUBLE_EQ(h.position(), 0);
}

// Thumb placement: the horizontal thumb at either end of its track; the
// vertical one at the top for max - page when not reversed and at the bottom
// for min, the other way round when reversed; a page-sized vertical thumb is
// at least 10 pixels long, the horizontal one may be shorter.
TEST_F(Scroll2, thumbPlacement) {
  THscrollBar2 h(main.get());
  h.SetBounds(10, 10, 300, h.sliderwidth);
  h.setRange(-20, 120, 10);
  h.setPos(-20);
  EXPECT_EQ(h.box[sbhit_thumb].left, h.sliderwidth);
  h.setPos(120);
  EXPECT_DOUBLE_EQ(h.position(), 110);
  EXPECT_EQ(h.box[sbhit_thumb].right, h.box[sbhit_down].left + 1);

  for (bool rev : {false, true}) {
    SCOPED_TRACE(rev);
    TVscrollBar2 v(main.get());
    v.reversed = rev;
    v.SetBounds(10, 10, v.sliderwidth, 300);
    v.setRange(0, 100, 20);
    v.setPos(80);
    const bool atTop = v.box[sbhit_thumb].top == v.sliderwidth;
    const bool atBottom = v.box[sbhit_thumb].bottom == v.box[sbhit_down].top + 1;
    EXPECT_EQ(atTop, !rev);
    EXPECT_EQ(atBottom, rev);
    v.setPos(0);
    EXPECT_EQ(v.box[sbhit_thumb].top == v.sliderwidth, rev);
    EXPECT_EQ(v.box[sbhit_thumb].bottom == v.box[sbhit_down].top + 1, !rev);

    v.setRange(0, 10000, 1);
    v.setPos(5000);
    EXPECT_GE(v.box[sbhit_thumb].height() - 1, 10);
  }
  h.setRange(0, 10000, 1);
  h.setPos(5000);
  EXPECT_LT(h.box[sbhit_thumb].width() - 1, 10);
}

TEST_F(Scroll2, horizontalStepRoundsPositions) {
  const struct {
    double in, out;
  } cases[] = {{7, 5}, {8, 10}, {12.5, 10}, {17.5, 20}, {-3, 0}, {99, 100}};
  THscrollBar2 h(main.get());
  h.SetBounds(10, 10, 300, h.sliderwidth);
  h.step = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    h.setPos(c.in);
    EXPECT_DOUBLE_EQ(h.position(), c.out);
  }
  // Step ticks show when a step is more than half the bar's thickness wide.
  h.step = 50;
  h.setPos(50);
  EXPECT_GT(h.stepW, h.sliderwidth / 2);
  EXPECT_EQ(h.box[sbhit_thumb].width() - 1, int(std::nearbyint(h.stepW)));
}

// Dragging moves the position with the pointer and raises onTrack at every
// move; the release of the thumb raises onChange once. A press on an arrow
// drags the same way and applies the arrow's step on release.
TEST_F(Scroll2, dragsTrackAndReleaseSteps) {
  TVscrollBar2 v(main.get());
  v.reversed = true;
  v.SetBounds(10, 10, v.sliderwidth, 300);
  v.setPos(20);
  int tracks = 0, changes = 0;
  v.onTrack = [&](void*) { ++tracks; };
  v.onChange = [&](void*) { ++changes; };
  const TPoint t = mid(v.box[sbhit_thumb]);
  sc2Msg(v, WM_MOUSEMOVE, t.x, t.y);
  sc2Msg(v, WM_LBUTTONDOWN, t.x, t.y);
  EXPECT_TRUE(v.tracking());
  sc2Msg(v, WM_MOUSEMOVE, t.x, t.y + 30);
  sc2Msg(v, WM_MOUSEMOVE, t.x, t.y + 60);
  EXPECT_EQ(tracks, 2);
  EXPECT_NEAR(v.getPos(), 20 + 60 * v.fpp, 1e-9);
  sc2Msg(v, WM_LBUTTONUP, t.x, t.y + 60);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(v.tracking());
  const double dropped = v.getPos();

  // On a reversed bar the bottom arrow means larger values (sbhit_up): pressed
  // there, moved up and released, it drags and then steps by 1.
  const TPoint a = mid(v.box[sbhit_down]);
  sc2Msg(v, WM_MOUSEMOVE, a.x, a.y);
  EXPECT_EQ(v.hit, sbhit_up);
  sc2Msg(v, WM_LBUTTONDOWN, a.x, a.y);
  sc2Msg(v, WM_MOUSEMOVE, a.x, a.y - 20);
  const double moved = v.getPos();
  EXPECT_NEAR(moved, dropped - 20 * v.fpp, 1e-9);
  sc2Msg(v, WM_LBUTTONUP, a.x, a.y - 20);
  EXPECT_NEAR(v.getPos(), moved + 1, 1e-9);
  EXPECT_EQ(changes, 2);

  THscrollBar2 h(main.get());
  h.SetBounds(10, 400, 300, h.sliderwidth);
  h.step = 5;
  h.setPos(20);
  const TPoint ht = mid(h.box[sbhit_thumb]);
  sc2Msg(h, WM_MOUSEMOVE, ht.x, ht.y);
  sc2Msg(h, WM_LBUTTONDOWN, ht.x, ht.y);
  sc2Msg(h, WM_MOUSEMOVE, ht.x + 50, ht.y);
  EXPECT_EQ(std::fmod(h.position(), 5.0), 0);
  EXPECT_GT(h.position(), 20);
  sc2Msg(h, WM_LBUTTONUP, ht.x + 50, ht.y);
  EXPECT_FALSE(h.tracking());
}

// A right click calls onRightClick and moves nothing, not even at the next move.
TEST_F(Scroll2, rightClickLeavesThePosition) {
  TVscrollBar2 v(main.get());
  v.SetBounds(10, 10, v.sliderwidth, 300);
  v.setPos(50);
  int rights = 0, changes = 0;
  v.onRightClick = [&](void*) { ++rights; };
  v.onChange = [&](void*) { ++changes; };
  const TPoint t = mid(v.box[sbhit_trackup]);
  sc2Click(v, t.x, t.y, true);
  sc2Msg(v, WM_MOUSEMOVE, t.x, t.y + 40);
  EXPECT_EQ(rights, 1);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(v.tracking());
  EXPECT_DOUBLE_EQ(v.getPos(), 50);
}

// Bars too small keep their previous drawing and parts; a layout that has
// no room for its track stops with its step label as the error text.
TEST_F(Scroll2, smallBarsAreNotLaidOut) {
  TVscrollBar2 v(main.get());
  v.SetBounds(10, 10, v.sliderwidth, 60);
  v.setPos(30);
  EXPECT_EQ(v.bm->Height(), 10);
  EXPECT_EQ(v.box[sbhit_down], TRect{});

  v.SetBounds(10, 10, v.sliderwidth, 200);
  const TRect thumb = v.box[sbhit_thumb];
  v.SetBounds(10, 10, v.sliderwidth, 60);
  v.setPos(80);
  EXPECT_EQ(v.box[sbhit_thumb], thumb);

  // Layouts end their procedures: the trace does not grow, and a good one
  // leaves no error text.
  const size_t depth = os.procnames.size();
  v.SetBounds(10, 10, v.sliderwidth, 200);
  for (int i = 0; i < 5; ++i) v.setPos(10 * i);
  EXPECT_EQ(os.procnames.size(), depth);
  EXPECT_EQ(v.err(), "");

  const TRect kept = v.box[sbhit_thumb];
  v.sliderwidth = 40;
  v.SetBounds(10, 10, 40, 80);
  EXPECT_EQ(v.err(), "d1 -42 80");
  EXPECT_EQ(v.box[sbhit_thumb], kept);
  EXPECT_EQ(os.procnames.size(), depth);

  THscrollBar2 h(main.get());
  h.SetBounds(10, 400, 40, h.sliderwidth);
  h.setPos(30);
  EXPECT_EQ(h.box[sbhit_down], TRect{});
}

// A logarithmic bar answers the value it was given, the minimum 1 included
// (whose logarithm is 0).
TEST_F(Scroll2, logarithmicPositions) {
  TVscrollBar2 v(main.get());
  v.logarithmic = true;
  v.SetBounds(10, 10, v.sliderwidth, 300);
  v.setRange(1, 1000, 0);
  for (double x : {1.0, 10.0, 999.0, 1000.0}) {
    SCOPED_TRACE(x);
    v.setPos(x);
    EXPECT_NEAR(v.getPos(), x, 1e-9);
  }
  v.setPos(100);
  const int32_t top100 = v.box[sbhit_thumb].top;
  v.setPos(10);
  EXPECT_GT(v.box[sbhit_thumb].top, top100); // not reversed: larger values higher
}

// ---------------------------------------------------------------------------

// Content lower than the container hides the bar (unless always shown) and
// gives the panel the full width; taller content shows it. updateSize takes
// the lowest child and answers whether the bar's enabled state changed.
TEST_F(Scroll2, containerShowsItsBarWhenNeeded) {
  TVscrollControl2 s(main.get());
  s.SetBounds(10, 10, 200, 150);
  const int32_t sw = os.gp(16);
  s.alwaysShowScroll = false;
  EXPECT_TRUE(s.updateSize(8)); // no children: the margin alone
  EXPECT_EQ(s.max(), 8);
  EXPECT_FALSE(s.scrollBarVisible());
  EXPECT_FALSE(s.fscroll->Visible());
  EXPECT_EQ(s.innerWidth(), 200);
  EXPECT_EQ(s.fpanel->Height(), 150);
  EXPECT_EQ(s.getPos(), 0);

  auto* low = new TZQcontrol(s.fpanel);
  low->SetBounds(0, 300, 50, 40);
  EXPECT_TRUE(s.updateSize(10));
  EXPECT_EQ(s.max(), 350);
  EXPECT_TRUE(s.scrollBarVisible());
  EXPECT_EQ(s.innerWidth(), 200 - sw);
  EXPECT_EQ(s.fscroll->Left(), 200 - sw);
  EXPECT_EQ(s.fscroll->Height(), 152);
  EXPECT_EQ(s.fpanel->Height(), 350);
  EXPECT_FALSE(s.updateSize(10));

  int scrolls = 0;
  s.onScroll = [&](void* sender) {
    EXPECT_EQ(sender, &s);
    ++scrolls;
  };
  s.setPos(120);
  EXPECT_EQ(s.getPos(), 120);
  EXPECT_EQ(s.fpanel->Top(), -120);
  s.setPos(1000);
  EXPECT_EQ(s.getPos(), 200); // content - page
  EXPECT_EQ(scrolls, 2);

  // A release over the panel reports the panel.
  void* clicked = nullptr;
  s.onClick = [&](void* sender) { clicked = sender; };
  s.fpanel->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(clicked, s.fpanel);

  // A click on the bar scrolls the panel too.
  s.setPos(0);
  clickBox(*s.fscroll, s.fscroll->box[sbhit_trackdown]);
  EXPECT_EQ(s.fpanel->Top(), -int32_t(s.getPos()));
  EXPECT_GT(s.getPos(), 0);
}

// Always shown over content that fits, the bar is drawn plain and the panel
// never moves down.
TEST_F(Scroll2, containerWithFittingContentDoesNotScroll) {
  TVscrollControl2 s(main.get());
  s.SetBounds(10, 10, 200, 150);
  s.setmax(100);
  EXPECT_TRUE(s.scrollBarVisible());
  s.setPos(30);
  EXPECT_EQ(s.fpanel->Top(), 0);
  EXPECT_EQ(s.getPos(), 0);

  // Painting hatches what the panel leaves visible, then calls onPostPaint once.
  int posts = 0;
  s.onPostPaint = [&](void*) { ++posts; };
  s.fpanel->Hide();
  Tbitmap bm(200, 150);
  s.Paint(bm.Canvas());
  EXPECT_EQ(posts, 1);
  int white = 0;
  for (int x = 0; x < 100; ++x) white += bm.Canvas().Pixel(x, 50) == 0xFFFFFF;
  EXPECT_LT(white, 100);
}

TEST_F(Scroll2, scrollIntoViewCentresWhatIsHidden) {
  TVscrollControl2 s(main.get());
  s.SetBounds(10, 10, 200, 100);
  TZQcontrol* kids[3];
  const int tops[3] = {10, 300, 950};
  for (int i = 0; i < 3; ++i) {
    kids[i] = new TZQcontrol(s.fpanel);
    kids[i]->SetBounds(0, tops[i], 50, 20);
  }
  s.updateSize(30); // content 1000
  int scrolls = 0;
  s.onScroll = [&](void*) { ++scrolls; };
  s.scrollIntoView(kids[0]); // wholly visible
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(s.getPos(), 0);
  s.scrollIntoView(kids[1]);
  EXPECT_EQ(s.getPos(), 300 - (100 - 20) / 2);
  EXPECT_EQ(s.fpanel->Top(), -260);
  s.scrollIntoView(kids[2]); // near the end
  EXPECT_EQ(s.getPos(), 1000 - 100);

  s.alwaysShowScroll = false;
  s.setmax(50);
  s.scrollIntoView(kids[1]);
  EXPECT_EQ(s.fpanel->Top(), 0);
}

// ---------------------------------------------------------------------------

// A wheel notch scrolls (content - height) / 20 pixels, at least 1; content
// that fits hides the bar and leaves the wheel to the parent.
TEST_F(Scroll2, canvasWheelSteps) {
  const struct {
    const char* id;
    int content, step;
  } cases[] = {{"wheel-1 1000 in 200", 1000, 40}, {"wheel-2 210 in 200", 210, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TVscrollCanvas v(main.get());
    v.SetBounds(10, 10, 300, 200);
    v.setHeight(c.content);
    EXPECT_EQ(v.vstep, c.step);
    EXPECT_TRUE(v.vscroll->Visible());
    EXPECT_EQ(v.canvaswidth(), 300 - v.vscroll->Width());
    wheelAt(*v.fpanel, -120);
    EXPECT_EQ(v.topy(), c.step);
    EXPECT_EQ(v.fpanel->Top(), -c.step);
    EXPECT_EQ(v.vscroll->Position(), c.step);
    wheelAt(*v.fpanel, 120);
    wheelAt(*v.fpanel, 120);
    EXPECT_EQ(v.topy(), 0);
  }
  TVscrollCanvas v(main.get());
  v.SetBounds(10, 10, 300, 200);
  v.setHeight(150);
  EXPECT_FALSE(v.vscroll->Visible());
  EXPECT_EQ(v.canvaswidth(), 300);
  EXPECT_EQ(v.canvasHeight(), 200);
  bool passedOn = false;
  main->onMouseWheel = [&](Tcontrol&, TShiftState, int32_t, TPoint, bool& handled) {
    passedOn = true;
    handled = true;
  };
  wheelAt(*v.fpanel, -120);
  EXPECT_TRUE(passedOn);
  EXPECT_EQ(v.topy(), 0);
  main->onMouseWheel = nullptr;

  // The bar's own scrolling stops at max - page.
  v.setHeight(1000);
  v.vscroll->Scroll(scBottom);
  EXPECT_EQ(v.topy(), 800);
}

// Every refresh gives its own onPaint later, none at once; a layout paints
// at once.
TEST_F(Scroll2, everyRefreshPaintsOnceLater) {
  TVscrollCanvas v(main.get());
  v.SetBounds(10, 10, 300, 200);
  kvui::pump();
  std::vector<Tcanvas*> seen;
  v.onPaint = [&](void* sender) {
    EXPECT_EQ(sender, &v);
    seen.push_back(v.canvas());
  };
  v.setHeight(1000);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0], nullptr);
  kvui::pumpUntil([] { return false; }, 100);
  seen.clear();

  v.refresh();
  v.refresh();
  v.refresh();
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(kvui::pumpUntil([&] { return seen.size() >= 3; }));
  kvui::pumpUntil([] { return false; }, 150);
  EXPECT_EQ(seen.size(), 3u);
}

// The owner draws in content coordinates: scrolled by 400, what it draws at
// 500 shows 100 pixels below the control's top.
TEST_F(Scroll2, canvasDrawsInContentCoordinates) {
  TVscrollCanvas v(main.get());
  v.SetBounds(10, 10, 300, 200);
  v.onPaint = [&](void*) {
    Tcanvas& c = *v.canvas();
    c.Brush.Style = bsSolid;
    c.Brush.Color = TColor(0xFFFFFF);
    c.FillRect(TRect{0, 0, v.canvaswidth(), v.canvasHeight()});
    c.Brush.Color = TColor(0x0000FF); // #FF0000
    c.FillRect(TRect{20, 500, 60, 510});
  };
  v.setHeight(1000);
  v.scrollTo(400);
  EXPECT_EQ(v.vscroll->Position(), 400);
  // the repaint at the new offset comes through the message queue
  kvui::pumpUntil([&] { return kvui::rgbAt(*main, 10 + 30, 10 + 105) == 0xFF0000u; }, 10000);
  EXPECT_EQ(kvui::rgbAt(*main, 10 + 30, 10 + 105), 0xFF0000u);
  EXPECT_EQ(kvui::rgbAt(*main, 10 + 30, 10 + 95), 0xFFFFFFu);

  // New content height keeps the offset where it fits, bar and panel alike.
  v.setHeight(1200);
  EXPECT_EQ(v.topy(), 400);
  EXPECT_EQ(v.vscroll->Position(), 400);
  EXPECT_EQ(v.fpanel->Top(), -400);
  v.setHeight(500);
  EXPECT_EQ(v.topy(), 300);
  EXPECT_EQ(v.vscroll->Position(), 300);
  EXPECT_EQ(v.fpanel->Top(), -300);

  // The mouse point is in content coordinates.
  int cursors = 0;
  v.onCursor = [&](void*) { ++cursors; };
  v.fpanel->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(15, 320));
  EXPECT_EQ(v.cursory(), 320);
  EXPECT_EQ(v.cursorx(), 15);
  EXPECT_EQ(cursors, 1);
}

// ---------------------------------------------------------------------------

TEST_F(Scroll2, childPanelHostsAndGivesBack) {
  auto* home = new TZQcontrol(main.get());
  home->SetBounds(0, 0, 400, 300);
  auto* table = new TZQcontrol(home);
  table->key = "Attributes";
  table->SetBounds(5, 5, 200, 100);
  TchildPanel p(main.get());
  EXPECT_FALSE(p.Visible());
  p.setwin(table);
  EXPECT_EQ(table->Parent(), &p);
  EXPECT_EQ(p.Width(), 202);
  EXPECT_EQ(p.Height(), 100 + p.capH + 2);
  EXPECT_EQ(table->Left(), 1);
  EXPECT_EQ(table->Top(), p.capH + 1);

  const TPoint at = main->ClientToScreen({300, 250});
  p.place(at.x, at.y);
  EXPECT_TRUE(p.Visible());
  EXPECT_EQ(p.Left(), 300);
  EXPECT_EQ(p.Top(), 250);
  EXPECT_EQ(main->Controls(main->ControlCount() - 1), &p);
  kvui::pump();
  EXPECT_EQ(kvui::rgbAt(*main, 300, 260), 0x0000FFu); // the frame
  EXPECT_EQ(kvui::rgbAt(*main, 305, 251), 0x3C5080u); // selColour #3C5080

  // Without onclose the control stays in the hidden panel.
  p.hide();
  EXPECT_FALSE(p.Visible());
  EXPECT_EQ(table->Parent(), &p);

  // With onclose (through the close cross) it is back, hidden, before the
  // handler runs; the handler may clear onclose.
  p.place(at.x, at.y);
  int closes = 0;
  p.onclose = [&](void* sender) {
    p.onclose = nullptr;
    EXPECT_EQ(sender, table);
    EXPECT_EQ(table->Parent(), home);
    EXPECT_FALSE(table->Visible());
    ++closes;
  };
  const TRect x = p.closeBox();
  sc2Click(p, x.right - 4, x.top + 4);
  EXPECT_FALSE(p.Visible());
  EXPECT_EQ(table->Parent(), home);
  EXPECT_EQ(p.win(), nullptr);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(kvui::pumpUntil([&] { return closes == 1; }));
  kvui::pumpUntil([] { return false; }, 60);
  EXPECT_EQ(closes, 1);

  // Closed at once (as at exit, when no message follows): the handler runs
  // before hide returns, with the control back home.
  p.setwin(table);
  p.place(at.x, at.y);
  p.onclose = [&](void* sender) {
    EXPECT_EQ(sender, table);
    EXPECT_EQ(table->Parent(), home);
    ++closes;
  };
  p.hide(true);
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(p.Visible());
  p.onclose = nullptr;

  // Taken in again, the control given back hidden shows with the panel;
  // another control in its place gives it back.
  p.setwin(table);
  p.place(at.x, at.y);
  EXPECT_TRUE(table->Visible());
  auto* other = new TZQcontrol(home);
  other->SetBounds(0, 0, 80, 40);
  p.setwin(other);
  EXPECT_EQ(table->Parent(), home);
  EXPECT_FALSE(table->Visible());
  EXPECT_EQ(p.Width(), 82);
}

// Freeing the panel gives its control back; a control or a former parent
// freed in the meantime is not touched.
TEST_F(Scroll2, childPanelFreedAfterWhatItHeld) {
  {
    auto* home = new TZQcontrol(main.get());
    auto* c = new TZQcontrol(home);
    auto p = std::make_unique<TchildPanel>(main.get());
    p->setwin(c);
    p.reset();
    EXPECT_EQ(c->Parent(), home);
    EXPECT_FALSE(c->Visible());
    delete home;
  }
  {
    auto* home = new TZQcontrol(main.get());
    auto* c = new TZQcontrol(home);
    auto p = std::make_unique<TchildPanel>(main.get());
    p->setwin(c);
    delete home; // the former parent goes first
    p->hide();
    p.reset(); // the control is freed with the panel
  }
  {
    auto* home = new TZQcontrol(main.get());
    auto* c = new TZQcontrol(home);
    auto p = std::make_unique<TchildPanel>(main.get());
    p->setwin(c);
    delete c; // the hosted control goes first
    EXPECT_EQ(p->ControlCount(), 0);
    p.reset();
    delete home;
  }
}
