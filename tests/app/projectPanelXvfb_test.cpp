// The project panel in a real window on an X server, used as a person uses
// it: the pointer rests on "Create a new project" and clicks "Blank project",
// then rests on "Save this project", clicks "Save project as", types a name
// into the file dialog and clicks OK; the project file is then on disk.
#include <gtest/gtest.h>

#include <functional>

#include "app/r_projectPanel.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "platform/vcl/application.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

// Runs `step` once `ready` holds, looking again every 100 ms from a fresh
// delayed call: the file dialog runs its own modal loop, which these calls
// reach while a loop of the test would lie beneath it.
void ppxWhenReady(std::function<bool()> ready, std::function<void()> step,
                  std::function<void()> giveUp, int tries = 200) {
  Application().CallLater(100, [=] {
    if (ready())
      step();
    else if (tries <= 0)
      giveUp();
    else
      ppxWhenReady(ready, step, giveUp, tries - 1);
  });
}

class RealXProjectPanel : public kvui::VclTest {
protected:
  void SetUp() override {
    if (!kvui::onRealX()) GTEST_SKIP() << "needs an X server";
    kvui::VclTest::SetUp();
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    project = std::make_unique<Tproject>(&view, nullptr);
    createRecent();
    pickRecent.getrecent = [](const std::string& g) { return createRecent().getrecent(g); };
  }
  void TearDown() override {
    if (!kvui::onRealX()) return;
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
    project.reset();
    pickRecent = {};
    freeRecent();
  }
  // Rests the pointer on a side-menu row until its quick menu opens, then
  // clicks the entry with `caption`.
  void choose(Tsidemenuitem* row, const std::string& caption) {
    const TPoint at = row->ClientToScreen({40, 8});
    ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(at.x), std::to_string(at.y)}));
    ASSERT_TRUE(kvui::pumpUntil([&] { return row->qm != nullptr; })) << row->caption();
    Tquickmenuitem* hit = nullptr;
    for (Tquickmenuitem* q : row->qm->a)
      if (q->mi && q->mi->caption == caption) hit = q;
    ASSERT_NE(hit, nullptr) << caption;
    ASSERT_TRUE(kvui::xClick(*hit, 10, 8));
  }
  Tview view;
};

} // namespace

TEST(XvfbProjectPanel, PanelOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXProjectPanel.*"));
}

TEST_F(RealXProjectPanel, NewProjectThenSaveAsTypedName) {
  const std::string dir = kvtest::freshDir("xprojpanel");
  createRecent().setRecent("project", dir);
  project->title = "Old";
  Tform form;
  form.SetCaption("Project");
  auto* panel = new TprojectPanel(&form);
  panel->SetBounds(0, 0, 300, 520);
  int changes = 0;
  panel->onProjectChanged = [&](Tcontrol*) { ++changes; };
  std::vector<std::string> messages;
  panel->onMessage = [&](const std::string& m) { messages.push_back(m); };
  Tpick* picker = nullptr;
  panel->onPicker = [&](Tpick& made) { picker = &made; };
  form.SetBounds(40, 40, 300, 520);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  panel->reenter();
  kvui::pumpUntil([] { return false; }, 300);

  choose(panel->sideMenu->find(pp_rowNew), osText().wd("project", "Blank project"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return changes == 1; }, 5000)) << "blank project made";
  EXPECT_EQ(project->title, "");

  // The file dialog: the name typed into its name box, then OK.
  std::string at;
  ppxWhenReady([&] { return picker && picker->Showing() && picker->saveedit; },
               [&] {
                 at = "type the name";
                 Tedit* e = picker->saveedit;
                 if (!kvui::xClick(*e, e->Width() / 2, e->Height() / 2) ||
                     !kvui::xdo({"key", "ctrl+a"}) ||
                     !kvui::xdo({"type", "--delay", "20", "plan"}) ||
                     !kvui::pumpUntil([&] { return e->text() == "plan"; }))
                   return;
                 at = "click OK";
                 Tbutton* ok = picker->dlg->okbut;
                 if (!kvui::pumpUntil([&] { return ok->enabled(); }) ||
                     !kvui::xClick(*ok, ok->Width() / 2, ok->Height() / 2))
                   return;
                 at.clear();
               },
               [&] {
                 at = "the file dialog shows";
                 if (picker && picker->dlg) picker->dlg->cancel();
               });
  choose(panel->sideMenu->find(pp_rowSave), osText().wd("project", "Save project as"));
  ASSERT_TRUE(kvui::pumpUntil(
      [&] { return osFiles().FileExists(dir + "plan.geo") || !messages.empty(); }, 20000))
      << at;
  EXPECT_EQ(at, "");
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(project->fname, dir + "plan.geo");
  form.SetVisible(false);
  Application().ProcessMessages();
}
