// Control and form base classes: trace suffixes, error texts, progress,
// painting with and without background, the hand cursor and takeMouse.
#include "foundation/r_base.h"
#include "ui/controls/r_zqControls.h"
#include "foundation/r_progress.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct ZQControls : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

class TviewPanel : public TZQcontrol {
public:
  const char* moduleName() const override { return "r_view"; }
};
// The trace names a worker by its class name alone, namespaces left out.
namespace worker {
class TlineMan : public TzqObject {};
} // namespace worker
class Tgazetteer : public TzqForm {
public:
  const char* moduleName() const override { return "r_gaz"; }
};

} // namespace

TEST_F(ZQControls, traceSuffixesOfControlsWorkersAndForms) {
  TviewPanel panel;
  worker::TlineMan engine;
  Tgazetteer form;
  panel.setproc("doPaint");
  engine.setproc("intersect");
  engine.seterr("a");
  EXPECT_EQ(os.getProc(), "r_view.TviewPanel.doPaint []]:TlineMan.intersect [[a]");
  engine.setproc("");
  form.setproc("find");
  EXPECT_EQ(os.getProc(), "r_view.TviewPanel.doPaint []]:r_gaz.Tgazetteer.find");
  // the panel's next step drops the form's unended entry
  panel.seterr("b");
  EXPECT_EQ(os.getProc(), "r_view.TviewPanel.doPaint [b]]");
  panel.setproc("");
  panel.seterr("lost");
  EXPECT_EQ(panel.err(), "r_view.TviewPanel.lost");
  EXPECT_EQ(os.err, "r_view.TviewPanel.lost");
}

TEST_F(ZQControls, progressOfControls) {
  TZQcontrol c;
  EXPECT_EQ(c.finishPC, 100);
  // Counts the environment's reports.
  struct Tsink : TprogressSink {
    int relayed = 0;
    std::string begin(const std::string& what) override { return what; }
    void percent(double) override {}
    void end() override {}
    bool cancelRequested() override { return false; }
    void percentAlone(int32_t) override { ++relayed; }
  } sink;
  const int& relayed = sink.relayed;
  setProgressSink(&sink);
  c.startPc = 40;
  c.finishPC = 60;
  c.setPercent(50);
  EXPECT_EQ(c.percent(), 50); // 40 + 50% of 20
  EXPECT_EQ(relayed, 0);      // a control without onPercent reports nowhere
  void* seen = nullptr;
  c.onPercent = [&](void* s) { seen = s; };
  os.minPercent = 0;
  os.maxPercent = 50;
  os.doPercent(&c);
  EXPECT_EQ(os.percent(), 25);
  EXPECT_EQ(relayed, 2); // os's own setpercent, then the relay
  EXPECT_EQ(seen, static_cast<void*>(&os));
  setProgressSink(nullptr);
}

TEST_F(ZQControls, paintFillsBackgroundOnlyWhenAsked) {
  TdibSection bm(20, 10, 32);
  Tdc dc;
  dc.SelectBitmap(&bm);
  Tcanvas canvas(&dc);
  canvas.Brush.Color = 0x0000FF;
  canvas.FillRect({0, 0, 20, 10});
  TZQcontrol c;
  c.SetBounds(0, 0, 20, 10);
  TZQcontrol child(&c);
  child.SetBounds(5, 0, 5, 10);
  int post = 0;
  c.onPostPaint = [&](void*) { ++post; };
  c.Paint(canvas);
  EXPECT_EQ(bm.pixel(1, 1), TColorRef(0x0000FF)); // nothing erased
  EXPECT_EQ(canvas.Font.Name, os.fontname());
  c.withBackground = true;
  c.colour = 0x00FF00;
  c.Paint(canvas);
  EXPECT_EQ(bm.pixel(1, 1), TColorRef(0x00FF00));
  EXPECT_EQ(bm.pixel(6, 1), TColorRef(0x0000FF)); // the child's area is left alone
  EXPECT_EQ(post, 2);
}

TEST_F(ZQControls, handCursorAndTakeMouse) {
  TZQcontrol c;
  c.sethand(true);
  EXPECT_EQ(c.Cursor(), crHandPoint);
  c.sethand(false);
  EXPECT_EQ(c.Cursor(), crDefault);
  int handlers = 0;
  c.onMouseDown = [&](Tcontrol&, TMouseButton, TShiftState, int32_t, int32_t) { ++handlers; };
  c.onClick = [&](Tcontrol&) { ++handlers; };
  c.takeMouse();
  EXPECT_EQ(handlers, 0);
  EXPECT_TRUE(c.onMouseDown && c.onClick); // restored
}

TEST_F(ZQControls, formFreesItsTimer) {
  auto f = std::make_unique<TzqForm>();
  f->timer = std::make_unique<Ttimer>();
  f.reset();
  std::unique_ptr<Ttimer> t = std::make_unique<Ttimer>();
  os.unassignTimer(t);
  EXPECT_EQ(t, nullptr);
}
