// End to end on a real X server: a person saves into a folder clicked in the
// tree by typing a name, and deletes a file, driven with xdotool in a child
// process under xvfb-run.
#include <filesystem>
#include <functional>
#include <memory>

#include "foundation/r_fileTypes.h"
#include "platform/shell/sh_folders.h"
#include "tests/ui/controls/file_test_util.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/controls/r_edit_file.h"

using namespace korvane;

namespace {

// xdotool only talks to the X server, never waits for this program, so it
// runs on the main thread (no fork from a second thread) and the program
// handles the events it made afterwards.
bool xdoFile(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  const bool ok = kvtest::runTool(args).exitCode == 0;
  kvui::pump();
  return ok;
}

// Moves the pointer to a point of a control and clicks there.
bool clickAt(const Tcontrol& c, int32_t x, int32_t y) {
  const TPoint p = c.ClientToScreen({x, y});
  return xdoFile({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
}

class RealXFile : public kvui::UiTest {
protected:
  void SetUp() override {
    if (!kvui::onX11()) GTEST_SKIP() << "needs an X server";
    kvui::UiTest::SetUp();
  }
  void TearDown() override {
    if (kvui::onX11()) kvui::UiTest::TearDown();
  }
};

} // namespace

TEST(XvfbFile, fileDialogOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXFile.*", 1));
}

TEST_F(RealXFile, saveIntoAClickedFolderByTypingAndDeleteAsksFirst) {
  const std::string d = kvtest::freshDir("xsave");
  kvui::makeFixture(d, {{"maps/victim.dra", 4}, {"maps/keep.dra", 4}});
  kvui::GroupStore store;
  store.folders["plans"] = d;
  TfilePicker p(nullptr);
  bSet dra;
  dra.set(file_dra);
  p.setF(dra);

  // Save: open the start folder's node, click "maps", type "plan", OK.
  bool steps = false;
  std::string at; // the step that failed
  Application().CallLater(200, [&] {
    struct CancelOnFail {
      TfilePicker& p;
      bool& ok;
      ~CancelOnFail() {
        if (!ok) p.dlg->cancel();
      }
    } guard{p, steps};
    if (!kvui::pumpUntil([&] { return p.Showing() && p.dv && p.dv->selected; })) {
      at = "step 1";
      return;
    }
    kvui::settle();
    TdirNode* start = p.dv->selected;
    TRect r = p.dv->nodeRect(start);
    // A click that never reached the tree (seen once in a loaded sanitizer
    // run) is made again while the node stays closed.
    bool opened = false;
    for (int k = 0; k < 4 && !opened && !start->expanded; ++k) {
      if (!clickAt(*p.dv, start->level() * 16 + 8, (r.top + r.bottom) / 2)) {
        at = "step 2";
        return;
      }
      opened = kvui::pumpUntil([&] { return p.dv->find(start, "maps") != nullptr; }, 5000);
    }
    if (!opened && !kvui::pumpUntil([&] { return p.dv->find(start, "maps") != nullptr; })) {
      at = std::string("step 3 (") + (start->expanded ? "open" : "closed") + ")";
      return;
    }
    TdirNode* maps = p.dv->find(start, "maps");
    r = p.dv->nodeRect(maps);
    if (!clickAt(*p.dv, maps->level() * 16 + 40, (r.top + r.bottom) / 2)) {
      at = "step 4";
      return;
    }
    if (!kvui::pumpUntil([&] { return p.path() == d + "maps/"; })) {
      at = "step 5";
      return;
    }
    if (!clickAt(*p.edit, 10, p.edit->Height() / 2)) {
      at = "step 6";
      return;
    }
    if (!kvui::pumpUntil([&] { return p.edit->Focused(); })) {
      at = "step 7";
      return;
    }
    if (!xdoFile({"type", "--delay", "30", "plan"})) {
      at = "step 8";
      return;
    }
    if (!kvui::pumpUntil([&] { return p.okBut->enabled(); })) {
      at = "step 9";
      return;
    }
    steps = clickAt(*p.okBut, p.okBut->Width() / 2, p.okBut->Height() / 2);
    steps = steps && kvui::pumpUntil([&] { return p.dlg->ModalResult() != mrNone; });
  });
  EXPECT_TRUE(p.save("plans"));
  EXPECT_TRUE(steps) << at;
  EXPECT_EQ(p.filename(), d + "maps/plan.dra");
  EXPECT_EQ(store.folders["plans"], d + "maps/");

  // Delete: the toolkit's question pops up while the file is still there,
  // and "Yes" is clicked on it.
  // The answer looks for the question from timer calls and never waits for
  // it in a loop of its own: the question's modal loop, started by a click
  // handled inside such a wait, would never give the wait back.
  std::vector<std::string> asked;
  bool presentWhenAsked = false;
  const auto live = std::make_shared<bool>(true);
  struct EndAnswers {
    std::shared_ptr<bool> live;
    ~EndAnswers() { *live = false; }
  } endAnswers{live};
  int looks = 0;
  std::function<void()> answerYes;
  answerYes = [&, live] {
    if (!*live) return;
    auto* pop = dynamic_cast<TpopMessage2*>(Application().ActiveForm());
    if (!pop || !pop->Showing()) {
      if (++looks < 600) Application().CallLater(50, answerYes);
      return;
    }
    kvui::settle();
    asked.push_back(pop->caption);
    presentWhenAsked = std::filesystem::exists(d + "maps/victim.dra");
    clickAt(*pop->okbut, pop->okbut->Width() / 2, pop->okbut->Height() / 2);
  };
  steps = false;
  Application().CallLater(200, [&] {
    struct CancelOnFail {
      TfilePicker& p;
      bool& ok;
      ~CancelOnFail() {
        if (!ok) p.dlg->cancel();
      }
    } guard{p, steps};
    if (!kvui::pumpUntil([&] { return p.Showing() && p.dl && p.dl->count() > 0; })) {
      at = "step 10";
      return;
    }
    kvui::settle();
    const int32_t row = p.dl->findCaption("victim.dra");
    if (row < 0) return;
    const TRect r = p.dl->rowRect(row);
    if (!clickAt(*p.dl, 30, (r.top + r.bottom) / 2)) {
      at = "step 11";
      return;
    }
    if (!kvui::pumpUntil([&] { return p.delBut->enabled(); })) {
      at = "step 12";
      return;
    }
    Application().CallLater(300, answerYes);
    if (!clickAt(*p.delBut, 12, 10)) {
      at = "step 13";
      return;
    }
    if (!kvui::pumpUntil([&] { return p.dl->findCaption("victim.dra") < 0; })) {
      at = "step 14";
      return;
    }
    steps = clickAt(*p.dlg->cancelBut, 10, 10);
  });
  EXPECT_FALSE(p.open("plans"));
  EXPECT_TRUE(steps) << at;
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("victim.dra"), std::string::npos);
  EXPECT_TRUE(presentWhenAsked);
  EXPECT_FALSE(std::filesystem::exists(d + "maps/victim.dra"));
  EXPECT_TRUE(std::filesystem::exists(d + "maps/keep.dra"));
}
