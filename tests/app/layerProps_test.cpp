// The layer properties editor: which tabs each kind of layer gets and which
// tab it lands on, renaming through the name edit (the opener's row is
// repainted at once), the attributes tab's stretch, and closing with a
// pending change (one redraw).
#include <gtest/gtest.h>

#include <algorithm>

#include "app/r_layerProps.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_shp.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_filetypes.h"
#include "layers/r_layer.h"
#include "layers/ui/r_layerPageFiles.h"
#include "layers/ui/r_layerPageMask.h"
#include "layers/ui/r_layerPageStyle.h"
#include "layers/r_layers_stack.h"
#include "tests/common/kvtest.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

class LayerPropsTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 900, 640);
    form->Show();
    kvpage::pump();
    dir = kvtest::freshDir("layer-props");
  }
  void TearDown() override {
    form.reset();
    kvpage::PageTest::TearDown();
  }
  static void square(TgobArray& g) {
    g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    g.updateBounds();
  }
  std::string drawing(const std::string& name) {
    TgobArray g;
    square(g);
    TwriteDra w;
    EXPECT_TRUE(w.write(g, dir + name)) << w.err();
    return dir + name;
  }
  std::string shapefile(const std::string& name) {
    TgobArray g;
    square(g);
    EXPECT_TRUE(SaveVectorFile(g, dir + name));
    return dir + name;
  }
  TlayerEdit* editor() {
    auto* e = new TlayerEdit(form.get());
    e->SetBounds(10, 10, e->minwidth, e->minheight);
    e->hooks.parentSize = [this] { return TSize{form->ClientWidth(), form->ClientHeight()}; };
    return e;
  }
  std::unique_ptr<Tform> form;
  std::string dir;
};

std::vector<int32_t> enabledTabs(const TlayerEdit& e) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < e.tabStrip()->getcount(); ++i)
    if (e.tabStrip()->gettab(i)->enabled) ids.push_back(e.tabStrip()->gettab(i)->id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

} // namespace

// Each kind of layer, bound after another layer left `lastTab` on a tab:
// the tabs enabled, the tab selected, the name edit shown and the files
// tab's caption.
TEST_F(LayerPropsTest, TabsEnabledByLayerKind) {
  struct Case {
    const char* id;
    std::function<void(Tlayer&)> make;
    int32_t lastTab; // the tab chosen on a drawing layer first
    std::vector<int32_t> enabled;
    int32_t selected;
    bool nameShown;
    std::string filesCaption;
  };
  const std::vector<Case> cases = {
      {"live layer",
       [&](Tlayer& l) {
         ASSERT_GE(l.add(drawing("live.dra")), 0);
         l.fIsLive = true;
       },
       ltab_styles,
       {ltab_styles, ltab_labels, ltab_attributes, ltab_link, ltab_report, ltab_liveOptions,
        ltab_siteMask},
       ltab_styles,
       false,
       "Files"},
      {"shapefile of two files",
       [&](Tlayer& l) {
         ASSERT_GE(l.add(shapefile("a.shp")), 0);
         ASSERT_GE(l.add(shapefile("b.shp")), 0);
       },
       ltab_click,
       {ltab_visibility, ltab_styles, ltab_files, ltab_labels},
       ltab_styles,
       true,
       "SHP Files"},
      {"missing files",
       [&](Tlayer& l) {
         ASSERT_GE(l.add(drawing("gone.dra")), 0);
         l.valid = false;
       },
       ltab_styles,
       {ltab_files},
       ltab_files,
       true,
       "Files"},
      {"WMS layer",
       [&](Tlayer& l) {
         l.ftype = file_wms;
         l.fileClass = osFileTypes().FileClass(file_wms);
       },
       ltab_styles,
       {ltab_visibility, ltab_files},
       ltab_visibility,
       true,
       "WMS Files"},
      {"library layer 12",
       [&](Tlayer& l) { l.predefined = 12; },
       ltab_styles,
       {ltab_visibility},
       ltab_visibility,
       true,
       "Files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TlayerEdit* e = editor();
    Tlayer first, layer;
    ASSERT_GE(first.add(drawing("first.dra")), 0);
    e->setlayer(&first);
    e->tabStrip()->setSel(e->tabStrip()->getIDtab(c.lastTab));
    ASSERT_EQ(e->currentTab()->id, c.lastTab);
    c.make(layer);
    e->setlayer(&layer);
    std::vector<int32_t> want = c.enabled;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(enabledTabs(*e), want);
    EXPECT_EQ(e->currentTab()->id, c.selected);
    EXPECT_EQ(e->tabStrip()->selectedTab()->id, c.selected);
    EXPECT_NE(e->page(c.selected), nullptr);
    EXPECT_EQ(e->nameEdit()->Visible(), c.nameShown);
    Ttab* files = e->tabStrip()->getIDtab(ltab_files);
    EXPECT_EQ(e->tabStrip()->getname(e->tabStrip()->indexOf(files)), c.filesCaption);
    EXPECT_EQ(e->Height(), c.selected == ltab_click ? 400 : e->minheight);
    delete e;
  }
}

// The name typed into the edit renames the layer and repaints its row at
// once; binding another layer fills the edit without renaming anything.
TEST_F(LayerPropsTest, RenameRepaintsTheRow) {
  Tlayers layers;
  layers.add(drawing("roads.dra"));
  layers.add(drawing("rivers.dra"));
  ASSERT_EQ(layers.getcount(), 2);
  TlayerEdit* e = editor();
  std::vector<std::string> repainted;
  e->hooks.rowChanged = [&](Tlayer* l) { repainted.push_back(l->name); };
  EXPECT_FALSE(openLayerEditor(*e, layers, 2));
  ASSERT_TRUE(openLayerEditor(*e, layers, 1));
  EXPECT_TRUE(e->Visible());
  EXPECT_FALSE(e->isHidden);
  EXPECT_EQ(e->nameEdit()->text(), layers.getLayer(1)->name);
  EXPECT_TRUE(repainted.empty());

  form->SetActiveControl(e->nameEdit());
  e->nameEdit()->SelectAll();
  kvui::text(*form, "Main rivers");
  kvpage::pump();
  EXPECT_EQ(layers.getLayer(1)->name, "Main rivers");
  ASSERT_FALSE(repainted.empty());
  EXPECT_EQ(repainted.back(), "Main rivers");

  repainted.clear();
  ASSERT_TRUE(openLayerEditor(*e, layers, 0));
  EXPECT_EQ(e->nameEdit()->text(), layers.getLayer(0)->name);
  EXPECT_TRUE(repainted.empty());
  EXPECT_EQ(layers.getLayer(1)->name, "Main rivers");
}

// "Attributes" stretches the editor to the Map tab's right and bottom less
// 8 and 20; another tab gives back the normal size. A change enables
// "Refresh map"; closing then redraws the map once and hides the editor
// through the opener.
TEST_F(LayerPropsTest, AttributesStretchAndCloseWithPendingChange) {
  Tlayer layer;
  ASSERT_GE(layer.add(drawing("parcels.dra")), 0);
  TlayerEdit* e = editor();
  int redraws = 0, hides = 0, rows = 0;
  e->hooks.redraw = [&] { ++redraws; };
  e->hooks.onHide = [&](TlayerEdit& ed) {
    ++hides;
    ed.Hide();
    ed.isHidden = true;
  };
  e->hooks.rowChanged = [&](Tlayer*) { ++rows; };
  e->setlayer(&layer);
  EXPECT_FALSE(e->showTab(ltab_report)) << "disabled for a passive layer";
  EXPECT_EQ(e->currentTab()->id, ltab_styles);
  ASSERT_TRUE(e->showTab(ltab_attributes));
  EXPECT_NE(e->page(ltab_attributes), nullptr);
  EXPECT_EQ(e->Width(), form->ClientWidth() - e->Left() - 8);
  EXPECT_EQ(e->Height(), form->ClientHeight() - e->Top() - 20);
  e->tabStrip()->setSel(e->tabStrip()->getIDtab(ltab_labels));
  EXPECT_EQ(e->Width(), e->minwidth);
  EXPECT_EQ(e->Height(), e->minheight);

  // The button looks as it answers: grey and deaf to clicks until a change.
  EXPECT_FALSE(e->refreshButton()->Enabled());
  EXPECT_FALSE(e->refreshButton()->enabled());
  e->doChanged(e->page(ltab_labels));
  EXPECT_TRUE(e->refreshButton()->Enabled());
  EXPECT_TRUE(e->refreshButton()->enabled());
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(redraws, 0);
  e->doClick(e);
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(redraws, 1);
  EXPECT_FALSE(e->refreshButton()->Enabled());
  EXPECT_FALSE(e->refreshButton()->enabled());
  e->doClick(e);
  EXPECT_EQ(redraws, 1);
  delete e;
}

// The live layer: a grid spacing change redraws at once, another option
// only enables "Refresh map"; each change schedules the undo store's minor
// snapshot instead of repainting a row. The site mask's clip button is
// disabled while the live layer is empty.
TEST_F(LayerPropsTest, LiveLayerOptionsAndSiteMask) {
  Tlayer live;
  ASSERT_GE(live.add(drawing("live.dra")), 0);
  live.fIsLive = true;
  struct NoMask : TsiteMask {
    void loadFromFile(const std::string&) override {}
    void clearMask() override {}
    void refreshClip() override {}
  } mask;
  bool empty = true;
  int redraws = 0, minor = 0, rows = 0;
  TlayerEdit* e = editor();
  e->hooks.redraw = [&] { ++redraws; };
  e->hooks.liveChangedMinor = [&] { ++minor; };
  e->hooks.rowChanged = [&](Tlayer*) { ++rows; };
  e->hooks.siteMask = [&] { return &mask; };
  e->hooks.liveEmpty = [&] { return empty; };
  e->hooks.clipLive = [] { return true; };
  int buffers = 0;
  std::vector<std::string> zooms;
  e->hooks.resizeOverlapBuffer = [&] { ++buffers; };
  e->hooks.zoomToMask = [&](TsiteMask& m) { zooms.push_back(m.fclipfile); };
  e->setlayer(&live);

  e->tabStrip()->setSel(e->tabStrip()->getIDtab(ltab_liveOptions));
  auto* options = static_cast<ToptionsPage*>(e->page(ltab_liveOptions));
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->livelayer, &live);
  e->doChanged(options);
  EXPECT_TRUE(e->refreshButton()->Enabled());
  EXPECT_EQ(redraws, 0);
  e->doChanged(options->stepBox);
  EXPECT_EQ(redraws, 1);
  EXPECT_FALSE(e->refreshButton()->Enabled());
  EXPECT_EQ(minor, 2);
  EXPECT_EQ(rows, 0);
  // Every option change of the live layer reaches the tool manager's
  // overlap tint, so that turning it off does too.
  EXPECT_EQ(buffers, 2);
  live.showOverlaps = true;
  e->doChanged(options);
  EXPECT_EQ(buffers, 3);

  e->tabStrip()->setSel(e->tabStrip()->getIDtab(ltab_siteMask));
  auto* maskPage = static_cast<TeditMaskPage*>(e->page(ltab_siteMask));
  ASSERT_NE(maskPage, nullptr);
  EXPECT_FALSE(maskPage->clipBut->Enabled());
  empty = false;
  e->reenter();
  EXPECT_TRUE(maskPage->clipBut->Enabled());

  // A mask file chosen while the project is empty frames the map on it;
  // with live objects it does not.
  e->doChanged(maskPage);
  EXPECT_TRUE(zooms.empty()) << "no mask file";
  mask.fclipfile = dir + "site.dra";
  e->doChanged(maskPage);
  EXPECT_TRUE(zooms.empty()) << "the live layer holds objects";
  empty = true;
  e->doChanged(maskPage);
  EXPECT_EQ(zooms, (std::vector<std::string>{dir + "site.dra"}));
  delete e;
}

// The style page's requests: a style set change of a passive layer reaches
// nobody, of the live layer the drawing manager's seam; "edit the style
// file" hides the editor and opens the style-set editor's seam.
TEST_F(LayerPropsTest, StyleSetSeams) {
  Tlayer passive, live;
  ASSERT_GE(passive.add(drawing("roads.dra")), 0);
  ASSERT_GE(live.add(drawing("live.dra")), 0);
  live.fIsLive = true;
  std::vector<Tlayer*> changed, edited;
  int choices = 0;
  TlayerEdit* e = editor();
  e->hooks.styleSetChanged = [&](Tlayer* l) { changed.push_back(l); };
  e->hooks.styleSetEdit = [&](Tlayer* l) { edited.push_back(l); };
  e->hooks.styleChoice = [&] { ++choices; };
  e->setlayer(&passive);
  e->Show();
  auto* page = static_cast<TstylePage2*>(e->page(ltab_styles));
  ASSERT_NE(page, nullptr);
  page->onStyleSetChange(&passive);
  EXPECT_TRUE(changed.empty());
  EXPECT_FALSE(page->onStyleChoice) << "only the live layer follows style choices";
  e->setlayer(&live);
  page->onStyleSetChange(&live);
  EXPECT_EQ(changed, (std::vector<Tlayer*>{&live}));
  ASSERT_TRUE(page->onStyleChoice);
  page->onStyleChoice(page);
  EXPECT_EQ(choices, 1);
  page->onStyleSetEdit(&live);
  EXPECT_EQ(edited, (std::vector<Tlayer*>{&live}));
  EXPECT_FALSE(e->Visible());
  EXPECT_TRUE(e->isHidden);
  delete e;
}
