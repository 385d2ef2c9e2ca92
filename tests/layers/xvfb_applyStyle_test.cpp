// The apply-style dialog on a real X server: its tabs for polygons and
// points, a click on the "points" tab (xdotool under xvfb-run) switching the
// list, and a click on the close cross ending it with Cancel; its picture is
// compared with a golden. The style library's list is stood in for.
#include <thread>

#include "drawing/r_Data.h"
#include "foundation/r_os_screen.h"
#include "layers/ui/r_applyStyle.h"
#include "layers/r_styleChoice.h"
#include "styles/r_microStyle.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

// One style per kind; the list's control is a plain white panel.
class XasList : public TstylePickList {
public:
  explicit XasList(Tcontrol* owner) : box(new TZQcontrol(owner)) {
    box->SetColor(TColorRef(0xFFFFFF));
    style.UserStyleNum = 5;
    style.name = "Oak";
  }
  Tcontrol* control() override { return box; }
  void setKind(int32_t k) override { kind = k; }
  int32_t index() const override { return at; }
  void setIndex(int32_t i) override { at = i; }
  TmicroLibraryItem* current() override { return at == 0 ? &style : nullptr; }
  bool getwith(int32_t) override { return false; }
  void switchFilter() override {}
  TZQcontrol* box;
  TmicroLibraryItem style;
  int32_t kind = 0, at = -1;
};

} // namespace

class RealXApplyStyle : public kvpage::PageTest {
protected:
  void SetUp() override {
    if (!kvpage::onRealX()) GTEST_SKIP() << "needs an X server";
    kvpage::PageTest::SetUp();
    makeStylePickList = [this](Tcontrol* owner, TmicroStyle*) {
      auto l = std::make_unique<XasList>(owner);
      list = l.get();
      return std::unique_ptr<TstylePickList>(std::move(l));
    };
  }
  void TearDown() override {
    makeStylePickList = nullptr;
    kvpage::PageTest::TearDown();
  }
  XasList* list = nullptr;
};

TEST(XvfbApplyStyle, DialogOnARealXServer) {
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvpage::passesUnderXvfb("RealXApplyStyle.*", 1));
}

TEST_F(RealXApplyStyle, tabsAndCloseCross) {
  TgobArray g;
  g.add(o_point, Txyvalues{{0, 0}});
  g.add(o_polyGon, Txyvalues{{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  TstyleChoice sc;
  sc.option = style_stylenumber;
  // A style set with styles of both kinds: the list shows for each tab.
  TmicroStyle engine{""};
  engine.library().add(o_point);
  engine.library().add(o_polyGon);
  TapplyStyle2 d;
  d.SetBounds(0, 0, osScreen().gp(350), osScreen().gp(300));
  d.setSc(&sc);
  d.setms(&engine);
  d.setG(&g);
  ASSERT_NE(d.tabs, nullptr);

  // The dialog runs modally: a timer, which keeps firing in its loop, takes
  // the steps and sends the person's clicks from a thread.
  int step = 0;
  bool golden = false, sawPoints = false, enabledByPick = false;
  std::thread person;
  const auto clickAt = [&](TPoint s) {
    if (person.joinable()) person.join();
    person = std::thread([s] {
      kvtest::runTool({"xdotool", "mousemove", std::to_string(s.x), std::to_string(s.y), "sleep",
                       "0.2", "click", "1"});
    });
  };
  Ttimer timer;
  timer.SetInterval(300);
  timer.SetOnTimer([&](Ttimer& t) {
    if (!d.Showing()) return;
    if (step == 0) {
      golden = kvpage::matchesGolden(d, "apply_style_polygons_points");
      Ttab* points = d.tabs->gettab(1);
      if (!points) return;
      clickAt(d.tabs->ClientToScreen({(points->tabbox.left + points->tabbox.right) / 2,
                                      (points->tabbox.top + points->tabbox.bottom) / 2}));
      step = 1;
    } else if (step == 1 && list->kind == o_point) {
      sawPoints = true;
      list->at = 0;
      if (list->onChange) list->onChange();
      enabledByPick = d.okbut->ffenabled;
      clickAt(d.ClientToScreen(
          {(d.closeBox.left + d.closeBox.right) / 2, (d.closeBox.top + d.closeBox.bottom) / 2}));
      step = 2;
      t.SetEnabled(false);
    }
  });
  timer.SetEnabled(true);
  EXPECT_EQ(d.execute(100, 100), mrCancel);
  timer.SetEnabled(false);
  if (person.joinable()) person.join();
  EXPECT_TRUE(golden);
  EXPECT_TRUE(sawPoints);
  EXPECT_TRUE(enabledByPick);
  EXPECT_EQ(d.p[2], &list->style);
  EXPECT_EQ(g.getItem(0)->getcol(col_stylenum), "0"); // not applied
}
