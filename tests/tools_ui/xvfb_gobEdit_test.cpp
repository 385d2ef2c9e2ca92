// The object edit panel in a real window on an X server, used as a person
// uses it: shown for a new point and compared with its golden screenshot,
// then typed into on its caption and geometry tabs with xdotool, and closed
// with its close cross.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "platform/shell/sh_folders.h"
#include "storage/r_settings.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_captionEdit.h"
#include "tools_ui/r_gobEdit.h"
#include "tools_ui/r_pointEdit.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"

using namespace korvane;

namespace {

bool xgeOnRealX() {
  const char* d = std::getenv("KV_UI_DRIVER");
  return d && std::string(d) == "x11";
}

// One xdotool command, with messages handled while it runs.
bool xgeXdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  kvtest::ToolResult r;
  std::atomic<bool> done{false};
  std::thread t([&] {
    r = kvtest::runTool(args);
    done = true;
  });
  kvui::pumpUntil([&] { return done.load(); }, 15000);
  t.join();
  kvui::pumpUntil([] { return false; }, 60);
  return r.exitCode == 0;
}

bool xgeClick(const Tcontrol& c, int x, int y) {
  const TPoint s = c.ClientToScreen({x, y});
  return xgeXdo({"mousemove", std::to_string(s.x), std::to_string(s.y)}) && xgeXdo({"click", "1"});
}

// Screenshot of the form against tests/tools_ui/ref/<name>.png: at most
// maxPixels differ by more than 10 %. KV_UPDATE_GOLDENS=1 rewrites the golden.
::testing::AssertionResult xgeMatchesGolden(const Tform& f, const std::string& name,
                                            long maxPixels) {
  const unsigned long win = kvui::x11WindowOf(f);
  if (!win) return ::testing::AssertionFailure() << "the form has no X window";
  Application().ProcessMessages();
  kvui::pumpUntil([] { return false; }, 100);
  const std::string shot = kvtest::freshDir("shot") + name + ".png";
  const kvtest::ToolResult imp = kvtest::runTool({"import", "-window", std::to_string(win), shot});
  if (imp.exitCode != 0) return ::testing::AssertionFailure() << "import: " << imp.err;
  const std::string golden = kvtest::sourceDir() + "tests/tools_ui/ref/" + name + ".png";
  const char* update = std::getenv("KV_UPDATE_GOLDENS");
  if (update && std::string(update) == "1") {
    std::error_code ec;
    std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  if (!std::filesystem::exists(golden))
    return ::testing::AssertionFailure() << "no golden " << golden;
  const kvtest::ToolResult cmp =
      kvtest::runTool({"compare", "-metric", "AE", "-fuzz", "10%", shot, golden, "null:"});
  if (cmp.exitCode == 2 || cmp.err.empty())
    return ::testing::AssertionFailure() << "compare failed: " << cmp.err;
  const long differing = std::atol(cmp.err.c_str());
  if (differing <= maxPixels) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ (screenshot " << shot << ")";
}

class RealXGobEdit : public kvui::VclTest {
protected:
  void SetUp() override {
    if (!xgeOnRealX()) GTEST_SKIP() << "needs an X server";
    kvui::VclTest::SetUp();
  }
  void TearDown() override {
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
  }
};

} // namespace

TEST(XvfbGobEdit, PanelOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  std::vector<std::string> args = {"xvfb-run",
                                   "-a",
                                   "-s",
                                   "-screen 0 1280x1024x24",
                                   "env",
                                   "KV_UI_DRIVER=x11",
                                   kvtest::xChildSanitizerOptions()};
  if (const char* u = std::getenv("KV_UPDATE_GOLDENS"))
    args.push_back(std::string("KV_UPDATE_GOLDENS=") + u);
  args.push_back(platform::programPath());
  args.push_back("--gtest_filter=RealXGobEdit.*");
  const kvtest::ToolResult r = kvtest::runTool(args);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out << r.err;
}

TEST_F(RealXGobEdit, NewPointEditedOnItsTabsAndClosed) {
  r_settings::settings().writeInt("preferences", "edit panel", gbe_caption);
  TgobArray g;
  Tgob* p = g.getItem(g.add(o_point, Txyvalues{{350000, 420000}}));
  int deletes = 0, changes = 0;
  Tform form;
  form.SetCaption("Edit");
  auto* panel = new TgobEdit(&form, nullptr);
  panel->SetBounds(0, 0, 300, 520);
  panel->styleOption = 1;
  panel->isNew = true;
  panel->onChange = [&](void*) { ++changes; };
  panel->onDelete = [&](void*) {
    g.delete_(int32_t(p->index));
    ++deletes;
  };
  panel->setGob(p);
  form.SetBounds(40, 40, 300, 520);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  kvui::pumpUntil([] { return false; }, 600); // past the quiet time after the load
  EXPECT_TRUE(xgeMatchesGolden(form, "gobedit_new_point", 200));

  // The caption typed into the caption tab's box.
  ASSERT_NE(panel->ce, nullptr);
  ASSERT_TRUE(xgeClick(*panel->ce->memo, 20, 10));
  ASSERT_TRUE(xgeXdo({"type", "--delay", "20", "Hill"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return p->caption() == "Hill"; }));
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->changed; }));
  EXPECT_GT(changes, 0);

  // The geometry tab: a typed X moves the point; a word in Y changes nothing.
  TsideItem* geo = panel->side->find(gbe_geometry);
  ASSERT_NE(geo, nullptr);
  ASSERT_TRUE(xgeClick(*geo, 40, geo->capHt / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->pe && panel->pe->Visible(); }));
  ASSERT_TRUE(xgeClick(*panel->pe->xedit, 10, 10));
  ASSERT_TRUE(xgeXdo({"key", "ctrl+a"}));
  ASSERT_TRUE(xgeXdo({"type", "--delay", "20", "351000.5"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return p->xy[0][0].x == 351000.5; }));
  ASSERT_TRUE(xgeClick(*panel->pe->yedit, 10, 10));
  ASSERT_TRUE(xgeXdo({"key", "ctrl+a"}));
  ASSERT_TRUE(xgeXdo({"type", "--delay", "20", "north"}));
  kvui::pumpUntil([] { return false; }, 700);
  EXPECT_DOUBLE_EQ(p->xy[0][0].y, 420000);
  EXPECT_TRUE(xgeMatchesGolden(form, "gobedit_geometry", 200));

  // The close cross deletes a new object.
  const TRect cross = panel->closeBox;
  ASSERT_TRUE(xgeClick(*panel, (cross.left + cross.right) / 2, (cross.top + cross.bottom) / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return deletes == 1; }));
  EXPECT_EQ(panel->gob(), nullptr);
  form.SetVisible(false);
  Application().ProcessMessages();
}
