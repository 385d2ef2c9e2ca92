// End to end on a real X server: on a side page, the pointer rests on a side
// menu row, moves into its quick menu and sub-menu and clicks a leaf; the
// menu's owner receives the leaf's id and hint and every quick menu closes.
#include <atomic>
#include <thread>

#include "platform/shell/sh_folders.h"
#include "tests/ui/frame/frame_util.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

template <class F> bool sidePumpUntil(F done, int ms = 5000) {
  const uint32_t until = Application().TickCount() + uint32_t(ms);
  while (!done()) {
    if (Application().TickCount() > until) return false;
    Application().ProcessMessages();
    SDL_Delay(2);
  }
  return true;
}

bool sideXdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  kvtest::ToolResult r;
  std::atomic<bool> done{false};
  std::thread t([&] {
    r = kvtest::runTool(args);
    done = true;
  });
  sidePumpUntil([&] { return done.load(); }, 15000);
  t.join();
  // every event the tool made is taken in and handled
  kvui::settle();
  return r.exitCode == 0;
}

// Moves the real pointer to (x, y) of a control's client area.
bool sidePointAt(const Tcontrol* c, int x, int y) {
  const TPoint p = c->ClientToScreen({x, y});
  return sideXdo({"mousemove", std::to_string(p.x), std::to_string(p.y)});
}

class RealSide : public kvframe::FrameTest {
protected:
  void SetUp() override {
    if (!kvframe::onX11()) GTEST_SKIP() << "needs an X server";
    kvframe::FrameTest::SetUp();
  }
};

} // namespace

TEST(XvfbSide, SideMenuOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealSide.*", 1));
}

TEST_F(RealSide, RestHoverAndClickALeaf) {
  Tform form;
  form.SetBounds(0, 0, 700, 450);
  Application().SetMainForm(&form);
  auto* page = new TsidePage(&form);
  std::unique_ptr<Tsidemenu> panel;
  std::vector<std::pair<int64_t, std::string>> got;
  page->onNeedPanel = [&](Tcontrol* s) {
    panel = std::make_unique<Tsidemenu>(nullptr);
    panel->SetWidth(page->sidebar()->Width());
    panel->add("Create a new project", 1);
    Tsidemenuitem* row = panel->add("Open from a list", 2);
    TmenuItem3* two = row->menu->add("level two", 20);
    two->add("first leaf", 41)->hint = "first hint";
    two->add("the leaf", 42)->hint = "leaf hint";
    row->menu->add("plain", 21);
    panel->SetHeight(panel->naturalHeight());
    panel->onClick = [&](Tcontrol*) { got.push_back({panel->id(), panel->value()}); };
    static_cast<TsideItem*>(s)->setPanel(panel.get());
  };
  page->sidebar()->add("projects", 1);
  page->SetBounds(0, 0, 700, 450);
  page->sidebar()->setSel(page->sidebar()->getitem(0));
  form.Show();
  ASSERT_TRUE(sidePumpUntil([&] { return form.Showing(); }));
  kvframe::pump();
  ASSERT_NE(panel, nullptr);
  Tsidemenuitem* row = panel->getitem(1);

  ASSERT_TRUE(sidePointAt(row, 40, 8));
  ASSERT_TRUE(sidePumpUntil([&] { return row->qm != nullptr; })) << "rested on the row";
  Tquickmenuitem* two = nullptr;
  for (Tquickmenuitem* q : row->qm->a)
    if (q->mi->caption == "level two") two = q;
  ASSERT_NE(two, nullptr);
  ASSERT_TRUE(sidePointAt(two, 10, 8));
  ASSERT_TRUE(sidePumpUntil([&] { return two->qm != nullptr; })) << "sub-menu opened";
  Tquickmenuitem* leaf = nullptr;
  for (Tquickmenuitem* q : two->qm->a)
    if (q->mi->caption == "the leaf") leaf = q;
  ASSERT_NE(leaf, nullptr);
  ASSERT_TRUE(sidePointAt(leaf, 10, 8));
  ASSERT_TRUE(sideXdo({"click", "1"}));
  ASSERT_TRUE(sidePumpUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 42);
  EXPECT_EQ(got[0].second, "leaf hint");
  EXPECT_EQ(QuickMenuMonitor ? QuickMenuMonitor->count() : 0, 0);
  EXPECT_EQ(row->qm, nullptr);

  kvframe::pump();
  Application().SetMainForm(nullptr);
}
