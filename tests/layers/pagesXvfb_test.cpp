// The layer pages in real windows on an X server: each page shown for layers
// of each kind and compared with its golden screenshot, then driven with
// xdotool; what the input changed is read back from the settings group the
// layer then writes (or from the mask the site-mask page edits).
#include <gtest/gtest.h>

#include <cstdlib>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "layers/r_clickAction.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layerMask.h"
#include "layers/ui/r_layerPageData.h"
#include "layers/ui/r_layerPageFiles.h"
#include "layers/ui/r_layerPageLabel.h"
#include "layers/ui/r_layerPageMask.h"
#include "layers/ui/r_layerPageStyle.h"
#include "layers/ui/r_layerPageVis.h"
#include "layers/r_layers_stack.h"
#include "storage/r_File.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

class RealXLayerPages : public kvpage::PageTest {
protected:
  void SetUp() override {
    if (!kvpage::onRealX()) GTEST_SKIP() << "needs an X server";
    kvpage::PageTest::SetUp();
    dir = kvtest::freshDir("x-pages");
  }
  std::string drawing(const std::string& name, const std::vector<std::string>& cols = {}) {
    TgobArray g;
    for (const std::string& c : cols) g.addColumn(c, "", ftString);
    g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    g.updateBounds();
    TwriteDra w;
    EXPECT_TRUE(w.write(g, dir + name)) << w.err();
    return dir + name;
  }
  // Clicks the middle of a control.
  static bool clickOn(const Tcontrol& c) {
    return kvpage::xdoClick(c, c.Width() / 2, c.Height() / 2);
  }
  // Clicks the mark of a check box.
  static bool tick(const Tcontrol& c) { return kvpage::xdoClick(c, 6, c.Height() / 2); }
  // Drops a combo box down and clicks a row of its list.
  static bool comboRow(TcomboBox& box, int32_t row) {
    if (!clickOn(box)) return false;
    if (!kvui::pumpUntil([&] { return box.DroppedDown() && box.List(); })) return false;
    return kvpage::xdoClick(*box.List(), 20, row * box.ItemHeight() + box.ItemHeight() / 2);
  }
  // Clicks a row of a list.
  static bool listRow(const TlistBox& l, int32_t row) {
    const TRect r = l.ItemRect(row);
    return kvpage::xdoClick(l, r.left + 10, (r.top + r.bottom) / 2);
  }
  static bool has(Tlayer& layer, const std::string& line) {
    return kvpage::layerGroup(layer).find(line) != std::string::npos;
  }
  std::string dir;
};

// What a layer of one kind needs to show on the visibility page.
struct XKind {
  const char* name;
  int32_t ftype, fileClass;
};

} // namespace

TEST(XvfbLayerPages, PagesOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvpage::passesUnderXvfb("RealXLayerPages.*", 8));
}

TEST_F(RealXLayerPages, VisibilityPageForEachKind) {
  const XKind kinds[] = {{"drawing", file_dra, file_class_vector},
                         {"image", file_jpeg, file_class_bitmap},
                         {"wms", file_wms, file_class_bitmap}};
  for (const XKind& k : kinds) {
    SCOPED_TRACE(k.name);
    Tlayers stack;
    stack.add();
    Tlayer& layer = *stack.getLayer(stack.add());
    if (k.ftype == file_dra) {
      ASSERT_GE(layer.add(drawing("roads.dra")), 0);
    }
    layer.ftype = k.ftype;
    layer.fileClass = k.fileClass;
    layer.name = k.name;
    kvpage::PageHost host([](Tcontrol* o) { return new TvisPage(o); }, 560, 300);
    auto& page = host.pageAs<TvisPage>();
    page.layers = &stack;
    page.setLayer(&layer);
    host.show(40, 40);
    EXPECT_TRUE(kvpage::matchesGolden(host.form(), std::string("vis_") + k.name, 60));

    ASSERT_TRUE(tick(*page.hideBox));
    ASSERT_TRUE(kvui::pumpUntil([&] { return layer.hidden(); }));
    EXPECT_NE(kvpage::layerGroup(layer).find("hidden=yes"), std::string::npos);
    ASSERT_TRUE(tick(*page.hideBox));
    ASSERT_TRUE(kvui::pumpUntil([&] { return !layer.hidden(); }));

    ASSERT_TRUE(clickOn(*page.outEdit));
    ASSERT_TRUE(kvpage::xdoKey("ctrl+a"));
    ASSERT_TRUE(kvpage::xdoType("250000"));
    ASSERT_TRUE(kvui::pumpUntil([&] { return layer.dropOut == 250000; }));
    EXPECT_NE(kvpage::layerGroup(layer).find("drop out=250000"), std::string::npos)
        << kvpage::layerGroup(layer);
  }
}

TEST_F(RealXLayerPages, FilesPageReordersFiles) {
  Tlayer layer;
  for (const char* n : {"a.dra", "b.dra", "c.dra"}) ASSERT_GE(layer.add(drawing(n)), 0);
  kvpage::PageHost host([](Tcontrol* o) { return new TfilesPage(o); }, 420, 240);
  auto& page = host.pageAs<TfilesPage>();
  page.setLayer(&layer);
  host.show(40, 40);
  const TRect row = page.fList->ItemRect(2);
  ASSERT_TRUE(kvpage::xdoClick(*page.fList, row.left + 10, (row.top + row.bottom) / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page.upBut->enabled(); }));
  ASSERT_TRUE(clickOn(*page.upBut));
  ASSERT_TRUE(clickOn(*page.upBut));
  ASSERT_TRUE(kvui::pumpUntil(
      [&] { return osFiles().ExtractFileName(layer.getItem(0)->filename()) == "c.dra"; }));
  const std::string g = kvpage::layerGroup(layer);
  EXPECT_LT(g.find("c.dra"), g.find("a.dra")) << g;

  // The run's folder shows on the page, so the golden is of a layer whose
  // files are missing: their names alone, no buttons.
  Tlayer missing;
  missing.valid = false;
  missing.missingFiles = std::make_unique<TStrings>(TStrings{"/maps/a.dra", "/maps/b.dra"});
  kvpage::PageHost host2([](Tcontrol* o) { return new TfilesPage(o); }, 420, 240);
  host2.pageAs<TfilesPage>().setLayer(&missing);
  host2.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host2.form(), "files_missing", 60));
}

TEST_F(RealXLayerPages, OptionsPageSetsTheGrid) {
  Tlayers stack;
  Tlayer live;
  live.fIsLive = true;
  live.showGrid = true;
  kvpage::PageHost host([](Tcontrol* o) { return new ToptionsPage(o); }, 480, 200);
  auto& page = host.pageAs<ToptionsPage>();
  page.livelayer = &live;
  page.layers = &stack;
  page.load();
  host.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host.form(), "options_live", 60));
  ASSERT_TRUE(comboRow(*page.stepBox, 3)); // "2.5 km"
  ASSERT_TRUE(kvui::pumpUntil([&] { return live.showgridstep == 2500; }));
  ASSERT_TRUE(tick(*page.gridBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !live.showGrid; }));
  EXPECT_FALSE(page.stepBox->Enabled());
  ASSERT_TRUE(tick(*page.centreBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return live.showCentre; }));
}

TEST_F(RealXLayerPages, MaskPageSwitchesTheBoundary) {
  struct XMask : TsiteMask {
    TgobArray g;
    void loadFromFile(const std::string&) override {}
    void clearMask() override {}
    void refreshClip() override {}
  } mask;
  mask.g.add(o_polyGon, Txyvalues{{0, 0}, {100, 0}, {100, 250}, {0, 250}, {0, 0}});
  mask.g.updateBounds();
  mask.fclipG = &mask.g;
  mask.fclipfile = "/maps/site.dra";
  mask.fclipArea = 25000;
  kvpage::PageHost host([](Tcontrol* o) { return new TeditMaskPage(o); }, 560, 300);
  auto& page = host.pageAs<TeditMaskPage>();
  page.setMeta(&mask);
  host.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host.form(), "mask_site", 60));
  ASSERT_TRUE(tick(*page.bShowBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return mask.showBoundary; }));
  EXPECT_TRUE(page.BcolourBut->enabled());
}

TEST_F(RealXLayerPages, ClickPageChoosesAnAction) {
  Tlayer layer;
  ASSERT_GE(layer.add(drawing("sites.dra")), 0);
  ASSERT_TRUE(layer.clickChoice);
  kvpage::PageHost host([](Tcontrol* o) { return new TclickPage(o); }, 480, 300);
  auto& page = host.pageAs<TclickPage>();
  page.setLayer(&layer);
  host.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host.form(), "click_attributes", 60));
  ASSERT_TRUE(tick(*page.webBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.clickChoice->option == click_web; }));
  ASSERT_TRUE(clickOn(*page.webEdit));
  ASSERT_TRUE(kvpage::xdoType("https://example.org/<zq_id>"));
  ASSERT_TRUE(kvui::pumpUntil(
      [&] { return layer.clickChoice->commandLine == "https://example.org/<zq_id>"; }));
  EXPECT_NE(kvpage::layerGroup(layer).find("example.org"), std::string::npos)
      << kvpage::layerGroup(layer);
}

TEST_F(RealXLayerPages, DataLinkPageWithoutData) {
  Tlayer layer;
  ASSERT_GE(layer.add(drawing("parcels.dra")), 0);
  kvpage::PageHost host([](Tcontrol* o) { return new TdataLinkPage(o); }, 480, 300);
  auto& page = host.pageAs<TdataLinkPage>();
  page.setLayer(&layer);
  host.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host.form(), "datalink_empty", 60));
  EXPECT_FALSE(page.serialBox->enabled());
  EXPECT_FALSE(page.intList->Enabled());

  // A database of two tables: the second chosen from the list.
  KV_NEED_TOOL("sqlite3");
  const std::string db = dir + "owners.db";
  ASSERT_EQ(std::system(("sqlite3 '" + db +
                         "' \"create table owners(code text, owner text);"
                         " create table parcels(ref text, area real);\"")
                            .c_str()),
            0);
  layer.dataLink->setfname(db);
  ASSERT_TRUE(layer.dataLink->data) << layer.dataLink->err();
  layer.dataLink->setSerial(false);
  page.setLayer(&layer);
  ASSERT_TRUE(page.tableBox->Enabled());
  ASSERT_TRUE(comboRow(*page.tableBox, page.tableBox->IndexOf("parcels")));
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.dataLink->data->table() == "parcels"; }));
  EXPECT_EQ(layer.dataLink->externalField(), "ref");
}

TEST_F(RealXLayerPages, StylePageChoosesHowStylesAreAssigned) {
  Tlayers stack;
  stack.projectStyles = std::make_unique<TmicroStyle>("");
  Tlayer& layer = *stack.getLayer(stack.add());
  ASSERT_GE(layer.add(drawing("parcels.dra", {"kind", "age"})), 0);
  kvpage::PageHost host([](Tcontrol* o) { return new TstylePage2(o); }, 560, 280);
  auto& page = host.pageAs<TstylePage2>();
  page.setLayer(&layer);
  host.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host.form(), "style_drawing", 60));
  EXPECT_FALSE(page.tabs->enabled());

  ASSERT_TRUE(tick(*page.oneBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.styleChoice->option == style_one; }));
  EXPECT_TRUE(page.tabs->enabled());
  EXPECT_FALSE(page.defBox->checked());
  EXPECT_TRUE(has(layer, "style option=one style:0:1000000000:2000000000:3000000000"))
      << kvpage::layerGroup(layer);

  ASSERT_TRUE(tick(*page.numBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.styleChoice->option == style_datanum; }));
  ASSERT_TRUE(comboRow(*page.numCombo, 3));
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.styleChoice->fieldid == 1; }));
  EXPECT_EQ(page.nameCombo->ItemIndex(), 3);
  EXPECT_TRUE(has(layer, "style option=number by data:age")) << kvpage::layerGroup(layer);

  // A layer with a style file of its own: its name in the dotted box.
  Tlayer& other = *stack.getLayer(stack.add());
  ASSERT_GE(other.add(drawing("roads.dra")), 0);
  other.styleChoice->setFile("/maps/sets/roads.zqs");
  other.styleChoice->option = style_one;
  kvpage::PageHost host2([](Tcontrol* o) { return new TstylePage2(o); }, 560, 280);
  host2.pageAs<TstylePage2>().setLayer(&other);
  host2.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host2.form(), "style_file", 60));
}

TEST_F(RealXLayerPages, LabelPageSetsTheLabels) {
  Tlayer layer;
  ASSERT_GE(layer.add(drawing("parcels.dra", {"owner"})), 0);
  kvpage::PageHost host([](Tcontrol* o) { return new TlabelPage2(o); }, 640, 440);
  auto& page = host.pageAs<TlabelPage2>();
  page.isUK = true;
  page.setLayer(&layer);
  host.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host.form(), "label_drawing", 60));

  ASSERT_TRUE(listRow(*page.listBox, 2)); // "area"
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.styleChoice->labelOptions.size() == 1; }));
  ASSERT_TRUE(listRow(*page.listBox, 11)); // the 6-figure grid reference
  ASSERT_TRUE(kvui::pumpUntil([&] { return page.OSgapBox->Visible(); }));
  EXPECT_TRUE(has(layer, "label option=multiple:Ordnance Survey grid ref (6-figure)|area"))
      << kvpage::layerGroup(layer);

  ASSERT_TRUE(clickOn(*page.dropOutEdit));
  ASSERT_TRUE(kvpage::xdoKey("ctrl+a"));
  ASSERT_TRUE(kvpage::xdoType("50000"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.styleChoice->labelDropOut == 50000; }));
  EXPECT_TRUE(has(layer, "label drop out=50000")) << kvpage::layerGroup(layer);

  ASSERT_TRUE(comboRow(*page.backBox, 1)); // a circle for polygons
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.styleChoice->labelBackground == 2; }));
  EXPECT_TRUE(page.diaEdit->Visible());
  EXPECT_TRUE(has(layer, "label background=circle")) << kvpage::layerGroup(layer);
  EXPECT_TRUE(has(layer, "label option=Ordnance Survey grid ref (6-figure)\n"))
      << kvpage::layerGroup(layer);

  ASSERT_TRUE(tick(*page.HideBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !layer.styleChoice->labelVisible; }));
  EXPECT_FALSE(page.listBox->Enabled());
  EXPECT_FALSE(page.backBox->enabled());
  EXPECT_TRUE(has(layer, "label visible=no"));

  // The live layer: blue dots in place of "show when hidden".
  Tlayers stack;
  Tlayer& live = *stack.getLayer(stack.add());
  live.fIsLive = true;
  ASSERT_GE(live.add(drawing("live.dra")), 0);
  kvpage::PageHost host2([](Tcontrol* o) { return new TlabelPage2(o); }, 640, 440);
  auto& page2 = host2.pageAs<TlabelPage2>();
  page2.setLayer(&live);
  host2.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host2.form(), "label_live", 60));
  ASSERT_TRUE(tick(*page2.blueBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !live.styleChoice->withBlueDots; }));
  EXPECT_TRUE(has(live, "with blue dots=no")) << kvpage::layerGroup(live);
}
