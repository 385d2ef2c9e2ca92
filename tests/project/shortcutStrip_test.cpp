// The shortcut strip on the window layer's test desktop: its size follows
// the lines, the heading falls back to the short text, the row under the
// mouse gets the hint, and a pressed row runs only after the mouse handler.
#include <gtest/gtest.h>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/vcl/application.h"
#include "project/r_shortcut.h"
#include "project/ui/r_shortcutStrip.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

class ShortStrip : public kvui::VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 600, 400);
    strip = new TshortGroup(form.get());
    strip->shortMan = &man;
    man.shortCuts = &lines;
    man.onShortcut = [this](TzqObject*) { ran.push_back(man.pendingShort); };
    form->Show();
    Application().ProcessMessages();
  }
  void TearDown() override {
    form.reset();
    Application().ProcessMessages();
  }
  TStrings lines = {"Home|back to the start=return", "A much longer caption=save",
                    "Go=goto,1,2,2500"};
  TshortMan man;
  std::vector<int32_t> ran;
  std::unique_ptr<Tform> form;
  TshortGroup* strip = nullptr;
};

} // namespace

TEST_F(ShortStrip, LayoutHintsAndDelayedRun) {
  strip->setList(&lines);
  EXPECT_TRUE(strip->Visible());
  EXPECT_EQ(strip->Height(), 3 * strip->h + strip->capH + 1);
  EXPECT_GT(strip->Width(), osScreen().gp(40));

  // The row under the mouse carries its hint; the heading is not a row.
  strip->doMouseMove(5, strip->capH + 2);
  EXPECT_EQ(strip->hit, 0);
  EXPECT_EQ(strip->Hint(), "back to the start");
  strip->doMouseMove(5, strip->capH - 1);
  EXPECT_EQ(strip->hit, -1);
  strip->doMouseMove(5, strip->capH + 3 * strip->h + 1);
  EXPECT_EQ(strip->hit, -1);

  // A press hands the line over; it runs from the message loop, not inside
  // the mouse handler.
  strip->doMouseDown(5, strip->capH + strip->h + 3);
  EXPECT_EQ(man.pendingCommand, "A much longer caption=save");
  EXPECT_TRUE(ran.empty());
  ASSERT_TRUE(kvui::pumpUntil([&] { return !ran.empty(); }));
  EXPECT_EQ(ran, std::vector<int32_t>{short_save});
  // The same through a real press on the third row.
  kvui::click(*form, strip->Left() + 5, strip->Top() + strip->capH + 2 * strip->h + 3);
  ASSERT_TRUE(kvui::pumpUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran[1], short_goto);
  EXPECT_DOUBLE_EQ(man.pendingscale, 2500);

  // A narrow strip shows the short heading; an empty list hides the strip.
  TdibSection dib(1, 1, 32);
  Tcanvas c(&dib);
  EXPECT_EQ(strip->heading(c), "PROJECT SHORTCUTS");
  TStrings narrow = {"A=save"};
  strip->setList(&narrow);
  EXPECT_EQ(strip->heading(c), "SHORTCUTS");
  TStrings none;
  strip->setList(&none);
  EXPECT_FALSE(strip->Visible());
}
