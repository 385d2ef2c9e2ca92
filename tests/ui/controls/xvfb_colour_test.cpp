// End to end on a real X server (xdotool under xvfb-run, as in
// xvfb_test.cpp): a colour button clicked, a palette cell clicked and OK
// pressed give the button that colour; a colour saved to a file through the
// chooser's button and loaded again is the same.
#include <atomic>
#include <thread>

#include "platform/shell/sh_folders.h"
#include "tests/ui/controls/file_test_util.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_edit_filebtn.h"

using namespace korvane;

namespace {

bool colourXdo(std::vector<std::string> args) {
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

// Moves the pointer to a control's client point and clicks there.
bool colourClickAt(const Tcontrol& c, int32_t x, int32_t y) {
  const TPoint s = c.ClientToScreen({x, y});
  return colourXdo({"mousemove", std::to_string(s.x), std::to_string(s.y)}) &&
         colourXdo({"click", "1"});
}

bool colourClick(const Tcontrol& c) {
  return colourClickAt(c, c.Width() / 2, c.Height() / 2);
}

// The centre of a palette cell in the chooser's client coordinates.
TPoint cellCentre(const TcolourPick& p, int32_t col, int32_t row) {
  const TRect& b = p.palBox;
  return {b.left + int32_t((col + 0.5) * (b.right - b.left) / 25),
          b.top + int32_t((row + 0.5) * (b.bottom - b.top) / 5)};
}

int32_t rgbOf(uint32_t hex) {
  return int32_t(((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16));
}

class RealXColour : public kvui::UiTest {
protected:
  void SetUp() override {
    if (!kvui::onX11()) GTEST_SKIP() << "needs an X server";
    kvui::UiTest::SetUp();
    keepQuestion = fileQuestion;
  }
  void TearDown() override {
    fileQuestion = keepQuestion;
    onColourPickShowing = nullptr;
    r_edit::onFileButtonShowing = nullptr;
    kvui::UiTest::TearDown();
  }
  std::function<bool(const std::string&)> keepQuestion;
};

} // namespace

TEST(XvfbColour, ColourChooserOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXColour.*", 2));
}

TEST_F(RealXColour, aPaletteCellAndOkGiveTheButtonThatColour) {
  Tform f;
  auto* b = new TcolourButton(&f);
  b->setCaption("Colour");
  b->setBounds(20, 20, 140, 24);
  int selects = 0;
  b->onSelect = [&](void*) { ++selects; };
  showForm(f, 400, 200);
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing(); }));
  bool cellTaken = false, okClicked = false;
  onColourPickShowing = [&](TcolourPick& p) {
    const HWND h = p.Handle();
    Application().CallLater(20, [&, h] {
      auto* pick = dynamic_cast<TcolourPick*>(Tcontrol::FromHandle(h));
      if (!pick) return;
      const TPoint c = cellCentre(*pick, 20, 0); // pure green
      if (!colourClickAt(*pick, c.x, c.y)) return;
      cellTaken = kvui::pumpUntil([&] { return pick->colour() == rgbOf(0x00FF00); });
      okClicked = colourClick(*pick->dlg->okbut);
    });
  };
  ASSERT_TRUE(colourClick(*b));
  ASSERT_TRUE(kvui::pumpUntil([&] { return selects == 1; }, 15000));
  EXPECT_TRUE(cellTaken);
  EXPECT_TRUE(okClicked);
  EXPECT_EQ(b->selectedColour, rgbOf(0x00FF00));
  EXPECT_EQ(b->selectedTint, 50) << "the intensity the button had";
}

TEST_F(RealXColour, aColourSavedToAFileAndLoadedAgainIsTheSame) {
  const std::string d = kvtest::freshDir("xcolour");
  kvui::GroupStore folders;
  folders.folders[colour_fileGroup] = d;
  fileQuestion = [](const std::string&) { return true; };
  Tform f;
  auto* b = new TcolourButton(&f);
  b->setCaption("Colour");
  b->setBounds(20, 20, 140, 24);
  b->setcolour(rgbOf(0x336699), 70);
  int selects = 0;
  b->onSelect = [&](void*) { ++selects; };
  showForm(f, 400, 200);
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing(); }));
  // The file dialog is given the name "mine" (to save) or has it chosen (to load).
  r_edit::onFileButtonShowing = [](TfilePicker& fp) {
    fp.edit->setText("mine");
    fp.click(fp.edit);
    fp.okClicked();
  };
  int32_t afterLoad = -2, intensityAfterLoad = -2;
  onColourPickShowing = [&](TcolourPick& p) {
    const HWND h = p.Handle();
    Application().CallLater(20, [&, h] {
      auto* pick = dynamic_cast<TcolourPick*>(Tcontrol::FromHandle(h));
      if (!pick || !colourClick(*pick->saveBut)) return;
      const TPoint c = cellCentre(*pick, 0, 4); // pure red, a different colour
      if (!colourClickAt(*pick, c.x, c.y)) return;
      kvui::pumpUntil([&] { return pick->colour() == rgbOf(0xFF0000); });
      if (!colourClick(*pick->openBut)) return;
      kvui::pumpUntil([&] { return pick->colour() == rgbOf(0x336699); });
      afterLoad = pick->colour();
      intensityAfterLoad = pick->intensity();
      colourClick(*pick->dlg->okbut);
    });
  };
  ASSERT_TRUE(colourClick(*b));
  ASSERT_TRUE(kvui::pumpUntil([&] { return selects == 1; }, 20000));
  EXPECT_EQ(afterLoad, rgbOf(0x336699));
  EXPECT_EQ(intensityAfterLoad, 70);
  EXPECT_EQ(b->selectedColour, rgbOf(0x336699));
  EXPECT_EQ(b->selectedTint, 70);
  int32_t c = 0, t = 0;
  ASSERT_TRUE(loadColourFile(d + "mine.ZQcolour", c, t));
  EXPECT_EQ(c, rgbOf(0x336699));
  EXPECT_EQ(t, 70);
}
