// End to end on a real X server: a small host form of buttons, edit boxes
// and memos runs in a child process under xvfb-run and is driven with
// xdotool; the desktop's clipboard is read and filled with xclip.
#include <atomic>
#include <memory>
#include <thread>

#include "platform/shell/sh_folders.h"
#include "platform/vcl/menus.h"
#include "tests/ui/controls/ui_util.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

// Runs a tool on its own thread while the message loop keeps running, so
// that the program can answer the desktop (clipboard requests) meanwhile.
kvtest::ToolResult runPumping(const std::vector<std::string>& args) {
  kvtest::ToolResult r;
  std::atomic<bool> done{false};
  std::thread t([&] {
    r = kvtest::runTool(args);
    done = true;
  });
  kvui::pumpUntil([&] { return done.load(); }, 15000);
  t.join();
  return r;
}

bool xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return runPumping(args).exitCode == 0;
}

class RealX : public kvui::UiTest {
protected:
  void SetUp() override {
    if (!kvui::onX11()) GTEST_SKIP() << "needs an X server";
    kvui::UiTest::SetUp();
  }
};

} // namespace

TEST(Xvfb, ToolkitOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("xclip");
  EXPECT_TRUE(kvui::runRealXChild("RealX.*", 2));
}

TEST_F(RealX, buttonsEditsAndTheClipboard) {
  Tform f;
  auto* b = new TZQbutton(&f);
  b->autoSize = false;
  b->SetBounds(20, 20, 100, 24);
  int clicks = 0;
  b->onClick = [&](void*) { ++clicks; };
  auto* e = new Tedit(&f);
  e->SetBounds(20, 60, 200, e->Height());
  auto* m = new Tmemo(&f);
  m->SetBounds(20, 120, 200, 80);
  showForm(f, 400, 300);
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing(); }));

  // A press dragged off the button still clicks it.
  ASSERT_TRUE(xdo({"mousemove", "70", "32"}));
  ASSERT_TRUE(xdo({"mousedown", "1"}));
  ASSERT_TRUE(xdo({"mousemove", "300", "260"}));
  ASSERT_TRUE(xdo({"mouseup", "1"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return clicks == 1; }));

  // Typed text with letters outside ASCII shows in the edit box.
  ASSERT_TRUE(xdo({"mousemove", "60", "70", "click", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return e->Focused(); }));
  // The letters outside the server's map (ü, ß, the en dash) get keys of
  // their own first: xdotool would lend each a key for the moment of typing,
  // and a program under load reads the lent key's map after it was given
  // back. One letter at a time, each seen before the next, a lost one typed
  // again (a wrong letter still fails).
  ASSERT_TRUE(kvui::xMapKeysyms({0x00fc, 0x00df, 0x0aa9}));
  kvui::settle();
  for (const std::string letter : {"G", "r", "ü", "ß", "e", "–"}) {
    const std::string before = e->Text();
    bool seen = false;
    for (int attempt = 0; attempt < 3 && !seen; ++attempt) {
      ASSERT_TRUE(xdo({"type", letter}));
      seen = kvui::pumpUntil([&] { return e->Text() != before; }, 3000);
    }
    ASSERT_EQ(e->Text(), before + letter);
  }
  EXPECT_EQ(e->Text(), "Grüße–");
  kvui::pump();
  int ink = 0;
  for (int y = 62; y < 58 + e->Height(); ++y)
    for (int x = 24; x < 120; ++x) ink += kvui::rgbAt(f, x, y) < 0x404040;
  EXPECT_GT(ink, 20);

  // Shift+Home selects it and Ctrl+C puts it on the desktop's clipboard.
  ASSERT_TRUE(xdo({"key", "shift+Home"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return e->SelLength() == 6; }));
  ASSERT_TRUE(xdo({"key", "ctrl+c"}));
  kvui::pump();
  const auto out = runPumping({"xclip", "-o", "-selection", "clipboard"});
  EXPECT_EQ(out.out, "Grüße–");

  // Text another program put on the clipboard pastes into a memo.
  ASSERT_EQ(runPumping(
                {"sh", "-c", "printf 'from xclip' | xclip -i -selection clipboard >/dev/null 2>&1"})
                .exitCode,
            0);
  ASSERT_TRUE(xdo({"mousemove", "60", "140", "click", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return m->Focused(); }));
  ASSERT_TRUE(xdo({"key", "ctrl+v"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return m->Text() == "from xclip"; })) << m->Text();
}

TEST_F(RealX, comboRowsAndMenuLeaves) {
  Tform f;
  auto* c = new TComboBox(&f);
  c->SetBounds(20, 20, 150, 22);
  for (int i = 0; i < 5; ++i) c->Add("row " + std::to_string(i), i);
  showForm(f, 400, 300);
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing(); }));
  auto centre = [](const TRect& r) {
    return std::vector<std::string>{"mousemove", std::to_string((r.left + r.right) / 2),
                                    std::to_string((r.top + r.bottom) / 2)};
  };

  // A row clicked in the drop-down is chosen.
  ASSERT_TRUE(xdo({"mousemove", "60", "30", "click", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return c->DroppedDown(); }));
  const TRect row2 = c->List()->ItemRect(2);
  const TPoint at = c->List()->ClientToScreen({(row2.left + row2.right) / 2, row2.top + 3});
  ASSERT_TRUE(xdo({"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return !c->DroppedDown(); }));
  EXPECT_EQ(c->ItemIndex(), 2);

  // A leaf two levels down answers its id; a click elsewhere answers 0.
  TPopupMenu menu;
  menu.Items.Add("First", 1);
  TMenuItem* more = menu.Items.Add("More");
  more->Add("Alpha", 20);
  TMenuItem* deeper = more->Add("Deeper");
  deeper->Add("Leaf", 301);
  bool walked = false;
  menu.onPopup = [&](TPopupMenu& m) {
    Application().CallLater(50, [&] {
      auto go = centre(m.ItemScreenRect(0, 1));
      if (!xdo(go) || !kvui::pumpUntil([&] { return m.LevelWindow(1) != nullptr; })) return;
      go = centre(m.ItemScreenRect(1, 1));
      if (!xdo(go) || !kvui::pumpUntil([&] { return m.LevelWindow(2) != nullptr; })) return;
      go = centre(m.ItemScreenRect(2, 0));
      go.push_back("click");
      go.push_back("1");
      walked = xdo(go);
    });
  };
  EXPECT_EQ(menu.Track(100, 100), 301);
  EXPECT_TRUE(walked);
  menu.onPopup = [&](TPopupMenu&) {
    Application().CallLater(50, [&] { xdo({"mousemove", "380", "280", "click", "1"}); });
  };
  int downs = 0;
  f.onMouseDown = [&](Tcontrol&, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };
  EXPECT_EQ(menu.Track(100, 100), 0);
  kvui::settle();
  EXPECT_EQ(downs, 0);
}
