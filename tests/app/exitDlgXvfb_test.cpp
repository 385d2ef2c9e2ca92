// The exit dialog in a real window on an X server, used as a person uses it:
// each button clicked with xdotool, and a failing save that keeps the dialog
// open with its message (compared with its golden screenshot) before the
// person preserves the work instead.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/r_exitDlg.h"
#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "platform/vcl/screen.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

class RealXExitDlg : public kvui::VclTest {
protected:
  void SetUp() override {
    if (!kvui::onRealX()) GTEST_SKIP() << "needs an X server";
    kvui::VclTest::SetUp();
  }
  void TearDown() override {
    project.reset();
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
  }
};

bool exitClickCentre(const TZQbutton& b) {
  return kvui::xClick(b, b.Width() / 2, b.Height() / 2);
}

} // namespace

TEST(XvfbExitDlg, ButtonsOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXExitDlg.*"));
}

TEST_F(RealXExitDlg, EachButtonAsClicked) {
  Tview view;
  view.box = TRect{0, 0, 400, 300};
  view.setppmm(4);
  view.setscale(10000);
  appState().instanceID = 1;
  const std::string dir = kvtest::freshDir("exitx");
  struct Case {
    const char* id;
    TZQbutton* TcloseBox::*button;
    bool failingSaveFirst;
    int32_t result;
    bool filesAfter; // the session files exist after the exit
  } cases[] = {
      {"click-1.1 cancel", &TcloseBox::cancelBut, false, exit_cancel, true},
      {"click-1.2 failing save, then preserve", &TcloseBox::tempBut, true, exit_keep, true},
      {"click-1.3 discard", &TcloseBox::noBut, false, exit_discard, false},
  };
  for (const Case& c : cases) {
    settings().writestring("preferences", "start project", "last");
    project = std::make_unique<Tproject>(&view, nullptr);
    project->live->liveG().clearObjects();
    project->live->liveG().add(o_point, Txyvalues{{351000, 421000}});
    settings().writestring("settings", "changed", "yes");
    // A file in a folder that cannot be made fails to save, with the same
    // message on every run.
    project->originalFileName = c.failingSaveFirst ? "/proc/korvane-exit/own.geo" : dir + "own.geo";

    bool clicked = false, stayed = false, placed = false;
    std::string message;
    const int32_t r = askExit(project.get(), [&](TcloseBox& box) {
      Application().Queue([&] {
        if (!kvui::pumpUntil([&] { return box.Showing(); })) return;
        kvui::pumpUntil([] { return false; }, 300);
        placed = box.Left() == (Screen().Width() - box.Width()) / 2 &&
                 box.Top() == (Screen().Height() - box.Height()) / 3;
        if (c.failingSaveFirst) {
          if (!exitClickCentre(*box.projBut)) return;
          kvui::pumpUntil([&] { return !box.message.empty(); });
          message = box.message;
          stayed = box.Showing() && box.ModalResult() == mrNone;
          EXPECT_TRUE(kvui::matchesGolden(box, "tests/app/ref/", "exitdlg_save_failed", 100));
        }
        clicked = exitClickCentre(*(box.*c.button));
      });
      return box.execute();
    });
    EXPECT_TRUE(clicked) << c.id;
    EXPECT_TRUE(placed) << c.id;
    EXPECT_EQ(r, c.result) << c.id;
    if (c.failingSaveFirst) {
      EXPECT_TRUE(stayed) << c.id;
      EXPECT_NE(message.find("could not be saved"), std::string::npos) << c.id << ": " << message;
    }
    if (r != exit_cancel) {
      project.reset();
      endSession(r);
      EXPECT_EQ(fs::exists(instanceFolder() + "current.geo"), c.filesAfter) << c.id;
      EXPECT_EQ(fs::exists(instanceFolder() + "current.livelayer"), c.filesAfter) << c.id;
    }
    project.reset();
  }
}
