// The Passive layers panel in a real window on an X server: the bottom
// layer's row is pressed with the mouse, dragged onto the upper half of the
// row above and released there, which puts it above that layer (layer 0
// becomes layer 2); the window is then compared with its golden picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/r_passivePanel.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "platform/vcl/application.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

class RealXPassivePanel : public kvui::RealXTest {};

} // namespace

TEST(XvfbPassivePanel, PanelOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXPassivePanel.*"));
}

TEST_F(RealXPassivePanel, RowDraggedWithTheMouse) {
  settings().writestring("preferences", "start project", "none");
  Tview view;
  view.box = TRect{0, 0, 400, 300};
  view.setppmm(4);
  view.setscale(10000);
  Tproject proj(&view, nullptr);
  for (const char* name : {"Roads", "Rivers", "Woods"})
    proj.layers->getLayer(proj.layers->add())->name = name;
  proj.layers->getLayer(1)->fhidden = true;

  Tform form;
  form.SetCaption("Layers");
  auto* panel = new TlayerPanel(&form);
  panel->project = &proj;
  int changes = 0;
  panel->links.changed = [&] { ++changes; };
  panel->links.redraw = [] {};
  form.SetBounds(40, 40, 260, 160);
  panel->SetBounds(0, 0, 260, 160);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  panel->update();
  kvui::pumpUntil([] { return false; }, 300);

  // Press on the bottom row's name, move in steps onto the upper half of
  // the row above, release.
  TlayerItem& from = *panel->a[0];
  TlayerItem& onto = *panel->a[1];
  const TPoint a = from.ClientToScreen({80, from.Height() / 2});
  const TPoint b = onto.ClientToScreen({80, 3});
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(a.x), std::to_string(a.y)}));
  ASSERT_TRUE(kvui::xdo({"mousedown", "1"}));
  kvui::pumpUntil([&] { return from.dragging; }, 2000);
  ASSERT_TRUE(from.dragging);
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(a.x), std::to_string((a.y + b.y) / 2)}));
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(b.x), std::to_string(b.y)}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return from.overItem == &onto; }, 2000));
  ASSERT_TRUE(kvui::xdo({"mouseup", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return changes == 1; }, 3000));
  EXPECT_EQ(proj.layers->getLayer(0)->name, "Rivers");
  EXPECT_EQ(proj.layers->getLayer(1)->name, "Woods");
  EXPECT_EQ(proj.layers->getLayer(2)->name, "Roads");
  // Park the pointer off the rows so that no row is drawn as hovered.
  ASSERT_TRUE(kvui::xdo({"mousemove", "5", "5"}));
  kvui::pumpUntil([] { return false; }, 400);
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/app/ref/", "passive_dragged", 60));
  form.SetVisible(false);
  Application().ProcessMessages();
}
