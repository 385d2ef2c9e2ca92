// End to end on a real X server: a person clicks the tabs of a tab strip
// with the pointer (xdotool under xvfb-run, as in xvfb_test.cpp).
#include <atomic>
#include <thread>

#include "platform/shell/sh_folders.h"
#include "tests/ui/controls/ui_util.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

bool tabsXdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  kvtest::ToolResult r;
  std::atomic<bool> done{false};
  std::thread t([&] {
    r = kvtest::runTool(args);
    done = true;
  });
  kvui::pumpUntil([&] { return done.load(); }, 15000);
  t.join();
  return r.exitCode == 0;
}

class RealXTabs : public kvui::UiTest {
protected:
  void SetUp() override {
    if (!kvui::onX11()) GTEST_SKIP() << "needs an X server";
    kvui::UiTest::SetUp();
  }
};

} // namespace

TEST(XvfbTabs, TabsOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXTabs.*", 2));
}

// A left click selects a tab and shows its page; a right click selects
// nothing; hovering a tab with a caption shows the caption in a hint.
TEST_F(RealXTabs, clickingTabs) {
  Tform f;
  auto* s = new Ttabs(&f);
  s->SetBounds(10, 10, 380, 150);
  Ttab* a = s->add("Alpha");
  Ttab* b = s->add("Beta", "The second page", 2);
  Ttab* c = s->add("Gamma");
  auto* pa = new TZQcontrol(&f);
  auto* pb = new TZQcontrol(&f);
  a->setPage(pa);
  b->setPage(pb);
  int picked = 0;
  s->onTab = [&](void*) { ++picked; };
  showForm(f, 400, 200);
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing(); }));
  auto centre = [&](Ttab* t) {
    return s->ClientToScreen({(t->tabbox.left + t->tabbox.right) / 2, t->tabbox.top + 4});
  };

  const TPoint pbAt = centre(b);
  ASSERT_TRUE(tabsXdo({"mousemove", std::to_string(pbAt.x), std::to_string(pbAt.y)}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return s->hitTab() == b; }));
  EXPECT_TRUE(kvui::pumpUntil([&] { return s->hintBox() && s->hintBox()->Visible(); }));
  if (s->hintBox()) {
    EXPECT_EQ(s->hintBox()->caption, "The second page");
  }
  ASSERT_TRUE(tabsXdo({"click", "1"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return s->selectedTab() == b; }));
  EXPECT_TRUE(pb->Visible());
  EXPECT_FALSE(pa->Visible());
  EXPECT_EQ(picked, 1);

  const TPoint pcAt = centre(c);
  ASSERT_TRUE(tabsXdo({"mousemove", std::to_string(pcAt.x), std::to_string(pcAt.y)}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return s->hitTab() == c; }));
  ASSERT_TRUE(tabsXdo({"click", "3"}));
  kvui::settle();
  EXPECT_EQ(s->selectedTab(), b) << "a right click selects nothing";
  EXPECT_EQ(picked, 1);
}

// A click takes the tab under the pointer at the press, though the row was
// laid out afresh under a resting pointer: the tab last hovered is not the
// one clicked.
TEST_F(RealXTabs, aClickTakesTheTabUnderARestingPointer) {
  Tform f;
  auto* s = new Ttabs(&f);
  s->SetBounds(10, 10, 380, 150);
  Ttab* a = s->add("Alpha");
  Ttab* b = s->add("Beta");
  Ttab* c = s->add("Gamma");
  s->setSel(c);
  showForm(f, 400, 200);
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing(); }));
  const TPoint local{(b->tabbox.left + b->tabbox.right) / 2, b->tabbox.top + 4};
  const TPoint at = s->ClientToScreen(local);
  ASSERT_TRUE(tabsXdo({"mousemove", std::to_string(at.x), std::to_string(at.y)}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return s->hitTab() == b; }));
  // The first tab grows over the place where the second was.
  s->setname(0, "Alpha, a name long enough to reach past the second");
  s->redrawtabs();
  kvui::settle();
  ASSERT_EQ(s->tabAt(local.x, local.y), a);
  ASSERT_TRUE(tabsXdo({"click", "1"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return s->selectedTab() == a; }));
  EXPECT_NE(s->selectedTab(), b);
}
