// End to end on a real X server, driven with xdotool and watched with
// ImageMagick's import: the busy window animates while the main thread loops
// on wait(percent), Escape ends the loop through getabort and a key typed
// meanwhile still reaches an edit box; pop-up menus answer the item clicked
// or chosen by keys and false when dismissed; the wheel over a closed combo
// box changes nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "foundation/r_base.h"
#include "platform/shell/sh_folders.h"
#include "platform/vcl/menus.h"
#include "tests/ui/controls/ui_util.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_wait2.h"

using namespace korvane;

namespace {

// Runs a program and waits for it; its exit code, -1 when it cannot start.
// posix_spawn runs no allocator code in the child, so a busy window's
// painting thread holding a lock at that moment cannot stall it (a forked
// child of a threaded process under the sanitizers can).
int spawnWait(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program on its own thread while the message loop keeps running.
int runWhilePumping(const std::vector<std::string>& args) {
  std::atomic<int> code{-1};
  std::atomic<bool> done{false};
  std::thread t([&] {
    code = spawnWait(args);
    done = true;
  });
  kvui::pumpUntil([&] { return done.load(); }, 15000);
  t.join();
  return code;
}

bool xdoPumping(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return runWhilePumping(args) == 0;
}

std::vector<std::string> moveTo(TPoint p) {
  return {"mousemove", std::to_string(p.x), std::to_string(p.y)};
}

TPoint centre(const TRect& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The raw RGB bytes of a screen rectangle; empty when import fails.
std::string grab(const TRect& r) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string file = std::string(tmp ? tmp : "/tmp") + "/kv_grab.rgb";
  const std::string geometry = std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
                               std::to_string(r.left) + "+" + std::to_string(r.top);
  if (spawnWait({"import", "-window", "root", "-crop", geometry, "+repage", "rgb:" + file}) != 0)
    return {};
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RealX2 : public kvui::MainFormTest {
protected:
  void SetUp() override {
    if (!kvui::onX11()) GTEST_SKIP() << "needs an X server";
    kvui::MainFormTest::SetUp();
    setProgressSink(&busyWindowSink()); // Escape through the busy window, as in the program
  }
  void TearDown() override {
    if (!kvui::onX11()) return;
    setProgressSink(nullptr);
    waitFree();
    kvui::MainFormTest::TearDown();
  }
};

} // namespace

TEST(Xvfb2, BusyWindowMenusAndCombosOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  EXPECT_TRUE(kvui::runRealXChild("RealX2.*", 3));
}

TEST_F(RealX2, busyWindowAnimatesAndEscapeEndsTheLoop) {
  auto* e = new Tedit(main.get());
  e->SetBounds(20, 400, 200, e->Height());
  kvui::pump();
  ASSERT_TRUE(kvui::pumpUntil([&] { return main->Showing(); }));
  ASSERT_TRUE(xdoPumping({"mousemove", "60", std::to_string(400 + e->Height() / 2), "click", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return e->Focused(); }));

  wait("Importing", 40.0);
  ASSERT_NE(ww, nullptr);
  const TPoint o = ww->ClientToScreen({0, 0});
  const TRect box{o.x, o.y, o.x + ww->Width(), o.y + ww->Height()};
  EXPECT_GE(box.width(), 400);
  EXPECT_GE(box.height(), 90);

  // Another thread watches the screen and types while the main thread is
  // busy: it only reports progress and polls for Escape.
  std::string shotA, shotB;
  std::atomic<bool> helperDone{false};
  std::thread helper([&] {
    // The first picture once the window is painted (more than one colour),
    // then pictures until one differs: no fixed wait, however slow the machine.
    const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    auto painted = [](const std::string& s) {
      for (size_t i = 3; i + 2 < s.size(); i += 3)
        if (s.compare(i, 3, s, 0, 3) != 0) return true;
      return false;
    };
    while (!painted(shotA) && std::chrono::steady_clock::now() < give) shotA = grab(box);
    do shotB = grab(box);
    while (shotB == shotA && std::chrono::steady_clock::now() < give);
    // xdotool exits once the server has the keys, so the letter comes before Escape.
    spawnWait({"xdotool", "type", "--delay", "30", "q"});
    spawnWait({"xdotool", "key", "Escape"});
    helperDone = true;
  });
  os.setabort(false);
  bool aborted = false;
  double percent = 40;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    wait(percent);
    if (os.getabort()) {
      aborted = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    percent = std::min(percent + 0.05, 99.0);
  }
  helper.join();
  EXPECT_TRUE(helperDone);
  EXPECT_TRUE(aborted) << "Escape ends the loop through getabort";
  ASSERT_FALSE(shotA.empty());
  ASSERT_EQ(shotA.size(), shotB.size());
  EXPECT_NE(shotA, shotB) << "the dots move while the main thread is busy";
  waitFree();
  os.setabort(false);
  EXPECT_TRUE(kvui::pumpUntil([&] { return e->Text() == "q"; })) << e->Text();
}

TEST_F(RealX2, menuItemsChosenAndDismissed) {
  TpopUpMenu3 pm(main.get());
  pm.add("Open", 11);
  pm.add("Save", 12);
  TmenuItem3* more = pm.add("More", 13);
  more->add("Leaf", 301);
  kvui::pump();
  ASSERT_TRUE(kvui::pumpUntil([&] { return main->Showing(); }));
  const uint64_t guard = Application().CallLater(10000, [&] {
    if (pm.menu) pm.menu->Dismiss();
  });

  // menu-1: a click on a row answers its id.
  pm.onPopup = [&](void*) {
    Application().CallLater(50, [&] {
      auto go = moveTo(centre(pm.menu->ItemScreenRect(0, 1)));
      go.push_back("click");
      go.push_back("1");
      xdoPumping(go);
    });
  };
  EXPECT_TRUE(pm.PopUp(100, 100));
  EXPECT_EQ(pm.result, 12);
  ASSERT_NE(pm.selected(), nullptr);
  EXPECT_EQ(pm.selected()->caption, "Save");

  // menu-2: the keys walk into the sub-menu and choose its leaf.
  pm.onPopup = [&](void*) {
    Application().CallLater(50, [&] {
      xdoPumping(moveTo({700, 500}));
      xdoPumping({"key", "--delay", "80", "Down", "Down", "Down", "Right", "Return"});
    });
  };
  EXPECT_TRUE(pm.PopUp(100, 100));
  EXPECT_EQ(pm.result, 301);

  // menu-3: a click elsewhere answers false and goes no further.
  pm.absorbAfterClick = true;
  int downs = 0, ups = 0;
  main->onMouseDown = [&](Tcontrol&, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };
  main->onMouseUp = [&](Tcontrol&, TMouseButton, TShiftState, int32_t, int32_t) { ++ups; };
  pm.onPopup = [&](void*) {
    Application().CallLater(50, [&] {
      auto go = moveTo({600, 450});
      go.push_back("click");
      go.push_back("1");
      xdoPumping(go);
    });
  };
  EXPECT_FALSE(pm.PopUp(100, 100));
  EXPECT_EQ(pm.selected(), nullptr);
  kvui::settle();
  EXPECT_EQ(downs, 0);
  EXPECT_EQ(ups, 0);
  Application().CancelCall(guard);
}

TEST_F(RealX2, wheelOverAClosedComboChangesNothing) {
  auto* c = new TcomboBox(main.get());
  c->SetBounds(40, 40, 180, c->Height());
  for (int i = 0; i < 20; ++i) c->add("row " + std::to_string(i), i);
  c->setIndex(5);
  int clicks = 0;
  c->onClick = [&](void*) { ++clicks; };
  kvui::pump();
  ASSERT_TRUE(kvui::pumpUntil([&] { return main->Showing(); }));
  const TPoint p = c->ClientToScreen({60, c->Height() / 2});
  ASSERT_TRUE(xdoPumping({"mousemove", std::to_string(p.x), std::to_string(p.y), "click",
                          "--repeat", "3", "5", "click", "--repeat", "2", "4"}));
  kvui::settle();
  EXPECT_EQ(c->getIndex(), 5);
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(clicks, 0);
}
