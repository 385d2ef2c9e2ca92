// The layer properties editor in a real window on an X server, used as a
// person uses it: the "Labels" tab clicked in the strip, a new name typed
// into the name edit (the row is repainted as it is typed), and the close
// cross clicked, each state compared with its golden screenshot.
#include <gtest/gtest.h>

#include "app/r_layerProps.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "layers/r_layer.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

class RealXLayerProps : public kvui::RealXTest {};

} // namespace

TEST(XvfbLayerProps, EditorOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvui::runRealXChild("RealXLayerProps.*"));
}

TEST_F(RealXLayerProps, TabClickedNameTypedAndClosed) {
  const std::string file = kvtest::freshDir("xlayerprops") + "paths.dra";
  {
    TgobArray g;
    g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    g.updateBounds();
    TwriteDra w;
    ASSERT_TRUE(w.write(g, file)) << w.err();
  }
  Tlayer layer;
  ASSERT_GE(layer.add(file), 0);
  layer.name = "Paths";

  Tform form;
  form.SetCaption("Map");
  auto* e = new TlayerEdit(&form);
  std::vector<std::string> rows;
  int hides = 0;
  e->hooks.rowChanged = [&](Tlayer* l) { rows.push_back(l->name); };
  e->hooks.onHide = [&](TlayerEdit& ed) {
    ++hides;
    ed.Hide();
    ed.isHidden = true;
  };
  e->SetBounds(0, 0, e->minwidth, e->minheight);
  form.SetBounds(40, 40, e->minwidth, e->minheight);
  e->setlayer(&layer);
  e->Show();
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  kvui::pumpUntil([] { return false; }, 400);
  EXPECT_EQ(e->currentTab()->id, ltab_styles);
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/app/ref/", "layerprops_styles", 300));

  Ttabs& tabs = *e->tabStrip();
  const TRect box = tabs.getIDtab(ltab_labels)->tabbox;
  ASSERT_TRUE(kvui::xClick(tabs, (box.left + box.right) / 2, (box.top + box.bottom) / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return e->currentTab()->id == ltab_labels; }));
  EXPECT_NE(e->page(ltab_labels), nullptr);

  ASSERT_TRUE(kvui::xClick(*e->nameEdit(), 10, 10));
  ASSERT_TRUE(kvui::xdo({"key", "ctrl+a"}));
  ASSERT_TRUE(kvui::xdo({"type", "--delay", "20", "Footpaths"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.name == "Footpaths"; }));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), "Footpaths");
  kvui::pumpUntil([] { return false; }, 400);
  EXPECT_TRUE(kvui::matchesGolden(form, "tests/app/ref/", "layerprops_labels", 300));

  ASSERT_TRUE(kvui::xClick(*e, e->Width() - 12, 12));
  ASSERT_TRUE(kvui::pumpUntil([&] { return hides == 1; }));
  EXPECT_FALSE(e->Visible());
  form.SetVisible(false);
  Application().ProcessMessages();
}
