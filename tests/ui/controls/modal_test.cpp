// TmodalControl (placement inside the main window, the close cross, the
// count of open pop-ups, the wheel swap), TZQdlg (event order, layout of its
// buttons and of the hosted control) and TVscrollControl (hiding its bar,
// the wheel over children).
#include <memory>

#include "foundation/r_base.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class Modal : public kvui::MainFormTest {};

} // namespace

TEST_F(Modal, popUpsEndInsideTheMainWindow) {
  const int32_t w = os.gp(300), h = os.gp(60);
  const struct {
    const char* id;
    int x, y;
    TPoint at;
  } cases[] = {
      {"place-1 free", 100, 100, {100, 100}},
      {"place-2 bottom right", 790, 590, {800 - w - 24, 600 - h - 24}},
      {"place-3 right only", 700, 50, {800 - w - 24, 50}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    TmodalControl m;
    EXPECT_EQ(m.placeAt(t.x, t.y), t.at);
    TRect seen;
    Application().CallLater(20, [&] {
      seen = m.BoundsRect();
      m.okbut->Perform(WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
      m.okbut->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    });
    int oks = 0;
    m.onOk = [&](void*) { ++oks; };
    EXPECT_EQ(m.execute(t.x, t.y), mrOk);
    EXPECT_EQ(seen.left, t.at.x);
    EXPECT_EQ(seen.top, t.at.y);
    EXPECT_EQ(oks, 1);
  }
  // At a rectangle whose left edge would push it past the right edge: 4 px inside.
  TmodalControl r;
  TRect seen;
  Application().CallLater(20, [&] {
    seen = r.BoundsRect();
    r.SetModalResult(mrCancel);
  });
  EXPECT_FALSE(r.execute(TRect{700, 100, 760, 120}));
  EXPECT_EQ(seen.left, 800 - w - 4);
}

TEST_F(Modal, closeCrossCancelsWithoutOk) {
  TmodalControl m;
  m.withClose = true;
  int oks = 0;
  m.onOk = [&](void*) { ++oks; };
  Application().CallLater(20, [&] {
    const TPoint p{m.closeBox.left + 4, m.closeBox.top + 4};
    kvui::move(m, p.x, p.y);
    kvui::button(m, p.x, p.y, true);
    kvui::button(m, p.x, p.y, false);
  });
  EXPECT_EQ(m.execute(10, 10), mrCancel);
  EXPECT_EQ(oks, 0);
  EXPECT_EQ(m.hit, 1);
}

TEST_F(Modal, countAndWheelEvent) {
  EXPECT_EQ(modalControlCount, 0);
  bool sentinelCalled = false;
  os.onMouseWheel = [&](TzqObject*) { sentinelCalled = true; };
  {
    TmodalControl outer;
    int inner = -1;
    Application().CallLater(20, [&] {
      TmodalControl in;
      Application().CallLater(20, [&] {
        inner = modalControlCount;
        in.SetModalResult(mrCancel);
      });
      in.execute(50, 50);
      outer.SetModalResult(mrCancel);
    });
    outer.execute(10, 10); // without onMouseWheel2: os's wheel event stays
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(modalControlCount, 1); // closed, not yet freed
    ASSERT_TRUE(os.onMouseWheel);
    os.onMouseWheel(nullptr);
    EXPECT_TRUE(sentinelCalled);
    // With onMouseWheel2 it is swapped for the run and put back.
    bool own = false;
    outer.onMouseWheel2 = [&](void*) { own = true; };
    Application().CallLater(20, [&] {
      os.onMouseWheel(nullptr);
      outer.SetModalResult(mrCancel);
    });
    sentinelCalled = false;
    outer.execute(10, 10);
    EXPECT_TRUE(own);
    EXPECT_FALSE(sentinelCalled);
  }
  EXPECT_EQ(modalControlCount, 0);
  os.onMouseWheel = nullptr;
}

TEST_F(Modal, dialogEventsInOrder) {
  const struct {
    const char* id;
    bool ok;
    const char* log;
  } cases[] = {{"dlg-1 ok", true, "pre finish result "}, {"dlg-2 cancel", false, "finish "}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    TZQdlg d;
    auto* c = new Tcontrol(nullptr);
    c->SetBounds(0, 0, 60, 40);
    std::string log;
    d.onPreResult = [&](void*) { log += "pre "; };
    d.onFinish = [&](void* s) { log += s == c ? "finish " : "finish? "; };
    d.onResult = [&](void* s) { log += s == c ? "result " : "result? "; };
    int32_t clientWidth = 0;
    Application().CallLater(20, [&] {
      clientWidth = d.ClientWidth();
      Tbutton* b = t.ok ? d.okbut : d.cancelBut;
      const TPoint p = b->ClientToScreen({3, 3});
      const TPoint q = d.ScreenToClient(p);
      kvui::click(d, q.x, q.y);
    });
    EXPECT_EQ(d.showModal(TRect{100, 100, 200, 200}, c), t.ok ? mrOk : mrCancel);
    EXPECT_EQ(log, t.log);
    EXPECT_EQ(clientWidth, 102);     // narrower than minwidth: 100 + 2
    EXPECT_EQ(c->Parent(), nullptr); // released after the run
    delete c;
  }
}

TEST_F(Modal, dialogButtonsShowOnlyWithCaptions) {
  TZQdlg d;
  d.yesBut->setCaption("Yes");
  d.SetBounds(0, 0, 400, 200);
  d.reSize();
  EXPECT_TRUE(d.yesBut->Visible());
  EXPECT_FALSE(d.noBut->Visible());
  EXPECT_FALSE(d.retryBut->Visible());
  EXPECT_EQ(d.yesBut->Left(), os.gp(4));
  EXPECT_EQ(d.okbut->Left() + d.okbut->Width(), d.ClientWidth() - os.gp(4));
  EXPECT_EQ(d.cancelBut->Left() + d.cancelBut->Width(), d.okbut->Left() - os.gp(4));
}

TEST_F(Modal, scrollContainer) {
  Tform f;
  auto* v = new TVscrollControl(&f);
  v->SetBounds(0, 0, 200, 100);
  auto* a = new TZQcontrol(v);
  a->SetBounds(0, 0, 100, 40);
  v->UpdateSize();
  EXPECT_FALSE(v->vscroll->Visible());
  EXPECT_EQ(v->innerwidth(), 200);
  auto* b = new TZQcontrol(v);
  b->SetBounds(0, 300, 100, 40);
  v->UpdateSize();
  ASSERT_TRUE(v->vscroll->Visible());
  EXPECT_EQ(v->innerwidth(), 200 - v->vscroll->Width());
  const int32_t content = 340 + 8;
  EXPECT_EQ(v->vstep, (content - 100) / 20);
  showForm(f, 200, 100);
  // A notch towards the user over a child scrolls the container by vstep.
  kvui::wheel(f, 20, 20, -1);
  kvui::pump();
  EXPECT_EQ(v->vscroll->Position(), v->vstep);
  EXPECT_EQ(b->Top(), 300 - v->vstep);
  for (int i = 0; i < 40; ++i) kvui::wheel(f, 20, 20, -1);
  kvui::pump();
  EXPECT_EQ(v->vscroll->Position(), content - 100);
  EXPECT_EQ(b->Top(), 300 - (content - 100));
}
