// End to end on a real X server: a small host form of buttons, edit boxes
// and memos runs in a child process under xvfb-run and is driven with
// xdotool; the desktop's clipboard is read and filled with xclip.
#include <atomic>
#include <memory>
#include <thread>

#include "platform/shell/sh_folders.h"
#include "tests/ui/controls/ui_util.h"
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
  const std::string self = korvane::platform::programPath();
  ASSERT_FALSE(self.empty());
  const auto r = kvtest::runTool(
      {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "env", "KV_UI_DRIVER=x11",
       "LSAN_OPTIONS=suppressions=" + kvtest::sourceDir() + "tests/platform/vcl/lsan_x11.supp",
       self, "--gtest_filter=RealX.*"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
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
  ASSERT_TRUE(xdo({"type", "--delay", "30", "Grüße"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return e->Text() == "Grüße"; })) << e->Text();
  kvui::pump();
  int ink = 0;
  for (int y = 62; y < 58 + e->Height(); ++y)
    for (int x = 24; x < 120; ++x) ink += kvui::rgbAt(f, x, y) < 0x404040;
  EXPECT_GT(ink, 20);

  // Shift+Home selects it and Ctrl+C puts it on the desktop's clipboard.
  ASSERT_TRUE(xdo({"key", "shift+Home"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return e->SelLength() == 5; }));
  ASSERT_TRUE(xdo({"key", "ctrl+c"}));
  kvui::pump();
  const auto out = runPumping({"xclip", "-o", "-selection", "clipboard"});
  EXPECT_EQ(out.out, "Grüße");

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
