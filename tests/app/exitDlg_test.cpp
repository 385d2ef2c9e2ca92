// The exit dialog and session keeping: the dialog's buttons and height for
// each case, no dialog without changes, work kept for the next session,
// discarded session files, saving to the project's own file, and saves that
// fail or are not chosen keeping the dialog open.
#include "app/r_exitDlg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "drawing/r_Dra.h"
#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_view.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

class ExitSession : public kvui::VclTest {
protected:
  Tview view;

  void SetUp() override {
    kvui::VclTest::SetUp();
    appState().instanceID = 1;
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    startUpProject.clear();
    openProject("none");
  }
  void TearDown() override {
    projectWriteCheck = nullptr;
    project.reset();
    settings().writestring("settings", "changed", "no");
  }
  // A fresh run's project with "start project" set to `start`.
  void openProject(const std::string& start) {
    project.reset();
    settings().writestring("preferences", "start project", start);
    project = std::make_unique<Tproject>(&view, nullptr);
  }
  TgobArray& live() { return project->live->liveG(); }
  void addPoint(double x, double y) {
    live().add(o_point, Txyvalues{{x, y}});
    settings().writestring("settings", "changed", "yes");
  }
  // The dialog's run: a click on one button, as execute would end.
  static std::function<bool(TcloseBox&)> clicking(TZQbutton* TcloseBox::*button) {
    return [button](TcloseBox& box) {
      box.doClick(box.*button);
      return box.fresult == exit_keep || box.fresult == exit_discard;
    };
  }
  static std::string session() { return instanceFolder(); }
};

} // namespace

TEST_F(ExitSession, ButtonsAndHeight) {
  struct Case {
    const char* id;
    bool liveObject;
    bool uselast;
    int32_t height;
  } cases[] = {
      {"layout-1.1 empty live layer", false, false, 140},
      {"layout-1.2 empty live layer, start with last", false, true, 170},
      {"layout-1.3 live objects", true, false, 170},
      {"layout-1.4 live objects, start with last", true, true, 200},
  };
  for (const Case& c : cases) {
    live().clearObjects();
    if (c.liveObject) addPoint(350000, 420000);
    TcloseBox box(project.get());
    box.setUselastProject(c.uselast);
    EXPECT_EQ(box.livechanged, c.liveObject) << c.id;
    EXPECT_EQ(box.yesbut != nullptr, c.liveObject) << c.id;
    EXPECT_EQ(box.tempBut->Visible(), c.uselast) << c.id;
    EXPECT_EQ(box.Height(), osScreen().gp(c.height)) << c.id;
    EXPECT_EQ(box.Width(), box.w + osScreen().gp(40)) << c.id;
    // Centred, 24 high, from 40 down, 30 apart, in their order.
    std::vector<TZQbutton*> order = {box.projBut};
    if (box.yesbut) order.push_back(box.yesbut);
    if (c.uselast) order.push_back(box.tempBut);
    order.push_back(box.noBut);
    order.push_back(box.cancelBut);
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(order[i]->Top(), osScreen().gp(40) + int32_t(i) * osScreen().gp(30))
          << c.id << " button " << i;
      EXPECT_EQ(order[i]->Height(), osScreen().gp(24)) << c.id;
      EXPECT_EQ(order[i]->Width(), box.w) << c.id;
      EXPECT_EQ(order[i]->Left(), (box.ClientWidth() - box.w) / 2) << c.id;
    }
    EXPECT_LE(order.back()->Top() + order.back()->Height(), box.Height()) << c.id;
  }
}

TEST_F(ExitSession, NoChangesNoDialog) {
  settings().writestring("settings", "changed", "no");
  bool asked = false;
  EXPECT_EQ(askExit(project.get(), [&](TcloseBox&) { return asked = true; }), exit_keep);
  EXPECT_FALSE(asked);
  project.reset();
  endSession(exit_keep);
  // The session files are written all the same.
  EXPECT_TRUE(fs::exists(session() + "current.geo"));
}

TEST_F(ExitSession, CancelGoesBack) {
  addPoint(350000, 420000);
  EXPECT_EQ(askExit(project.get(), clicking(&TcloseBox::cancelBut)), exit_cancel);
  // A second close while the question is open asks nothing.
  int32_t inner = -1, dialogs = 0;
  EXPECT_EQ(askExit(project.get(),
                    [&](TcloseBox& box) {
                      ++dialogs;
                      inner = askExit(project.get(), [&](TcloseBox&) { return ++dialogs > 0; });
                      return clicking(&TcloseBox::tempBut)(box);
                    }),
            exit_keep);
  EXPECT_EQ(inner, exit_cancel);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(live().count(), 1);
}

TEST_F(ExitSession, PreserveBringsTheLiveLayerBack) {
  openProject("last");
  addPoint(351000, 421000);
  addPoint(352000, 422000);
  const int32_t r = askExit(project.get(), clicking(&TcloseBox::tempBut));
  ASSERT_EQ(r, exit_keep);
  project.reset();
  endSession(r);
  EXPECT_TRUE(fs::exists(session() + "current.geo"));
  EXPECT_TRUE(fs::exists(session() + "current.livelayer"));
  EXPECT_EQ(settings().readString("settings", "changed", ""), "no");

  openProject("last"); // the next start
  ASSERT_EQ(live().count(), 2);
  EXPECT_DOUBLE_EQ(live().getItem(0)->xy[0][0].x, 351000);
  EXPECT_DOUBLE_EQ(live().getItem(1)->xy[0][0].y, 422000);
}

TEST_F(ExitSession, DiscardDeletesTheSessionFiles) {
  openProject("last");
  addPoint(351000, 421000);
  const int32_t r = askExit(project.get(), clicking(&TcloseBox::noBut));
  ASSERT_EQ(r, exit_discard);
  project.reset();
  endSession(r);
  EXPECT_FALSE(fs::exists(session() + "current.geo"));
  EXPECT_FALSE(fs::exists(session() + "current.livelayer"));
  EXPECT_EQ(settings().readString("settings", "changed", ""), "no");
  openProject("last");
  EXPECT_EQ(live().count(), 0);
}

TEST_F(ExitSession, SaveProjectToItsOwnFileWithoutAQuestion) {
  const std::string dir = kvtest::freshDir("exitown");
  addPoint(351000, 421000);
  ASSERT_TRUE(project->saveAs(dir + "own.geo"));
  project->originalFileName = dir + "own.geo";
  fs::remove(dir + "own.livelayer");
  bool asked = false;
  TcloseBox box(project.get());
  box.pickSave = [&](int32_t, int32_t, const std::string&, int32_t) {
    asked = true;
    return std::string();
  };
  box.doClick(box.projBut);
  EXPECT_FALSE(asked);
  EXPECT_EQ(box.fresult, exit_keep);
  EXPECT_TRUE(fs::exists(dir + "own.livelayer"));
}

TEST_F(ExitSession, SaveButtonsCloseOnlyAfterASave) {
  const std::string dir = kvtest::freshDir("exitsave");
  addPoint(351000, 421000);
  struct Case {
    const char* id;
    bool ownFile;        // the project has a file of its own
    bool failWrite;      // every project write fails as a full disk would
    std::string project; // the picker's answer for the project file
    std::string drawing; // the picker's answer for the drawing file
    bool useLiveButton;
    int32_t result;      // 0: the dialog stays
    bool message;        // the dialog says why it stays
    const char* written; // a file the click must have written, or none
  } cases[] = {
      {"save-1.1 own file fails", true, true, "", "", false, 0, true, nullptr},
      {"save-1.2 picked file fails", false, true, dir + "p.geo", "", false, 0, true, nullptr},
      {"save-1.3 no project file chosen", false, false, "", "", false, 0, false, nullptr},
      {"save-1.4 project saved, no drawing chosen", false, false, dir + "q.geo", "", false, 0,
       false, "q.geo"},
      {"save-1.5 project and drawing saved", false, false, dir + "r.geo", dir + "r.dra", false,
       exit_keep, false, "r.dra"},
      {"save-1.6 live layer, none chosen", false, false, "", "", true, 0, false, nullptr},
      {"save-1.7 live layer into a missing folder", false, false, "", dir + "no/such/l.dra", true,
       0, true, nullptr},
      {"save-1.8 live layer saved", false, false, "", dir + "l.dra", true, exit_keep, false,
       "l.dra"},
  };
  for (const Case& c : cases) {
    project->originalFileName = c.ownFile ? dir + "own.geo" : std::string();
    projectWriteCheck = [&c](const std::string&) { return !c.failWrite; };
    TcloseBox box(project.get());
    box.setUselastProject(true);
    std::vector<std::string> groups;
    box.pickSave = [&](int32_t, int32_t, const std::string& group, int32_t) {
      groups.push_back(group);
      return group == "project" ? c.project : c.drawing;
    };
    const int32_t h = box.Height();
    box.doClick(c.useLiveButton ? box.yesbut : box.projBut);
    EXPECT_EQ(box.fresult, c.result) << c.id;
    EXPECT_EQ(box.ModalResult(), c.result) << c.id;
    EXPECT_EQ(!box.message.empty(), c.message) << c.id << ": " << box.message;
    if (c.message) {
      EXPECT_NE(box.message.find("could not be saved"), std::string::npos) << c.id;
      // Room for the message, wrapped to the dialog's width.
      ASSERT_FALSE(box.messageLines.empty()) << c.id;
      EXPECT_EQ(box.Height(), h + osScreen().gp(8 + 16 * int32_t(box.messageLines.size()))) << c.id;
      std::string joined;
      for (const std::string& l : box.messageLines) joined += l;
      EXPECT_EQ(joined, box.message) << c.id;
    }
    if (c.written) {
      EXPECT_TRUE(fs::exists(dir + c.written)) << c.id;
    }
  }
  // The dialog stays after a failure; the next successful save ends it.
  projectWriteCheck = [](const std::string&) { return false; };
  project->originalFileName = dir + "own.geo";
  TcloseBox box(project.get());
  box.doClick(box.projBut);
  ASSERT_FALSE(box.message.empty());
  projectWriteCheck = nullptr;
  box.doClick(box.projBut);
  EXPECT_EQ(box.fresult, exit_keep);
  EXPECT_TRUE(box.message.empty());
  EXPECT_TRUE(fs::exists(dir + "own.geo"));
}
