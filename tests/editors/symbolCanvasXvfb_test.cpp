// The symbol editing canvas on a real X server: a person draws and edits a
// symbol with the pointer (xdotool under xvfb-run, as in the control
// toolkit's real-window tests), and each change is read back through the
// symbol's definition text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drawing/r_DataSymbols.h"
#include "editors/r_symbolEdit.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

class RealXSymbolCanvas : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    saved = std::move(customSymbols);
    customSymbols = std::make_unique<TcustomSymbols>();
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 760, 480);
    bar = new TeditCtrl2(form.get());
    bar->SetBounds(0, 0, 240, 452);
    editor = new TsymbolEditor(form.get());
    editor->ms = engine.get();
    bar->setCanvas(editor);
    editor->SetBounds(300, 0, 452, 452);
    form->Show();
    Application().SetMainForm(form.get());
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    kvui::settle();
    symbol.name = "drawn";
    editor->setelements(&symbol);
    kvui::settle();
  }
  void TearDown() override {
    kvui::RealXTest::TearDown();
    form.reset();
    engine.reset();
    if (saved) customSymbols = std::move(saved);
  }
  // The screen point of a symbol-unit point.
  TPoint screen(double x, double y) {
    const TPoint p = editor->toPixel(x, y);
    return editor->ClientToScreen({1 + p.x, 1 + p.y});
  }
  bool moveTo(TPoint p) {
    return kvui::xdo({"mousemove", std::to_string(p.x), std::to_string(p.y)});
  }
  bool clickAt(TPoint p, int button = 1) {
    return moveTo(p) && kvui::xdo({"click", std::to_string(button)});
  }
  // Hovers at `from` (so the edit tool finds what lies there), presses,
  // moves through `via` and releases at the last point.
  bool drag(TPoint from, std::initializer_list<TPoint> via) {
    if (!moveTo({from.x + 1, from.y}) || !moveTo(from) || !kvui::xdo({"mousedown", "1"}))
      return false;
    for (TPoint p : via)
      if (!moveTo(p)) return false;
    return kvui::xdo({"mouseup", "1"});
  }
  // The symbol as its definition reads back.
  std::string reread() {
    TsymbolElements back;
    back.setdef(symbol.getdef());
    return back.getdef();
  }
  std::unique_ptr<TcustomSymbols> saved;
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
  TeditCtrl2* bar = nullptr;
  TsymbolEditor* editor = nullptr;
  TsymbolElements symbol;
};

} // namespace

TEST(XvfbSymbolCanvas, DrawnAndEditedWithThePointer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXSymbolCanvas.*", 2));
}

// The point tool's star, a polygon of three clicks and a right click, a
// circle drag too short to count, and the insertion point's centre box.
TEST_F(RealXSymbolCanvas, toolsMakeTheirElements) {
  bar->setTool(1);
  ASSERT_TRUE(clickAt(screen(20, 30)));
  ASSERT_EQ(symbol.getcount(), 1);
  EXPECT_EQ(symbol.getitem(0)->symbol, 7);
  EXPECT_DOUBLE_EQ(symbol.getitem(0)->radius, 50);
  EXPECT_DOUBLE_EQ(bar->sizeBox->getpos(), 50);
  ASSERT_NE(bar->sy, nullptr);
  EXPECT_EQ(bar->widBox->Visible(), bar->sy->getHasLines());
  bar->setTool(6);
  for (TPoint p : {screen(-60, -60), screen(60, -60), screen(0, 60)}) ASSERT_TRUE(clickAt(p));
  ASSERT_TRUE(clickAt(screen(0, 0), 3));
  ASSERT_EQ(symbol.getcount(), 2);
  const TelementRec& poly = *symbol.getitem(1);
  ASSERT_EQ(poly.xy.size(), 4u);
  EXPECT_EQ(poly.xy.back(), poly.xy.front());
  EXPECT_NEAR(poly.xy[1].x, 60, editor->mpp());
  // A circle drag of 4 pixels adds nothing.
  bar->setTool(24);
  const TPoint c = screen(0, 0);
  ASSERT_TRUE(moveTo(c) && kvui::xdo({"mousedown", "1"}) && moveTo({c.x + 4, c.y + 4}) &&
              kvui::xdo({"mouseup", "1"}));
  EXPECT_EQ(symbol.getcount(), 2);
  bar->setTool(98);
  ASSERT_TRUE(clickAt({c.x + 2, c.y - 3}));
  EXPECT_EQ(symbol.insertx, 0);
  EXPECT_EQ(symbol.inserty, 0);
  EXPECT_EQ(reread(), symbol.getdef());
}

// A middle vertex dragged onto its neighbour is deleted on release; a drag
// on a stretch inserts one vertex; an ellipse moves by its centre.
TEST_F(RealXSymbolCanvas, verticesAndElementsFollowDrags) {
  TelementRec& line = *symbol.getitem(symbol.add());
  line.obType = 2;
  line.linewidth = 4;
  line.xy = {{-80, 80}, {0, 80}, {80, 80}};
  TelementRec& ell = *symbol.getitem(symbol.add());
  ell.obType = 27;
  ell.cx = -40;
  ell.cy = -20;
  ell.width = 50;
  ell.height = 30;
  ell.fillColour = 0xFF00;
  editor->redraw();
  bar->setTool(99);
  ASSERT_TRUE(drag(screen(0, 80), {screen(40, 80), screen(78, 80)}));
  EXPECT_EQ(line.xy.size(), 2u);
  EXPECT_FALSE(editor->dropVertex);
  ASSERT_TRUE(drag(screen(-40, 80), {screen(-40, 60), screen(-30, 40)}));
  ASSERT_EQ(line.xy.size(), 3u);
  EXPECT_NEAR(line.xy[1].x, -30, 2 * editor->mpp());
  EXPECT_NEAR(line.xy[1].y, 40, 2 * editor->mpp());
  ASSERT_TRUE(drag(screen(-40, -20), {screen(-30, -30), screen(-20, -40)}));
  EXPECT_NEAR(ell.cx, -20, 2 * editor->mpp());
  EXPECT_NEAR(ell.cy, -40, 2 * editor->mpp());
  EXPECT_EQ(reread(), symbol.getdef());
}
