// The Passive layers panel: its rows follow the layer stack, dragging a row
// moves the layer (a table of drags), the sub-caption counts the layers, an
// invalid layer is drawn red, the first GeoPackage layer picks its view by
// its object count, and layers are added, hidden and removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/r_layerProps.h"
#include "app/r_passivePanel.h"
#include "coords/r_projectionBase.h"
#include "app/r_sideBar.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

class PassivePanelTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    proj = std::make_unique<Tproject>(&view, nullptr);
  }
  void TearDown() override {
    host.reset();
    proj.reset();
    kvpage::PageTest::TearDown();
  }

  // A panel on a form for a stack of `n` empty layers named L0, L1...
  TlayerPanel& makePanel(int n) {
    for (int i = 0; i < n; ++i) {
      const int32_t k = proj->layers->add();
      proj->layers->getLayer(k)->name = "L" + std::to_string(i);
    }
    host = std::make_unique<kvpage::PageHost>(
        [this](Tcontrol* owner) {
          auto* p = new TlayerPanel(owner);
          p->project = proj.get();
          p->links.changed = [this] { ++changes; };
          p->links.redraw = [this] { ++redraws; };
          p->links.error = [this](const std::string& e) { errors.push_back(e); };
          return p;
        },
        240, 300, "Layers");
    host->show(40, 40);
    TlayerPanel& p = host->pageAs<TlayerPanel>();
    p.update();
    kvpage::pump();
    return p;
  }

  // The stack's names, bottom first.
  std::string order() const {
    std::string s;
    for (int32_t i = 0; i < proj->layers->count(); ++i)
      s += (i ? " " : "") + proj->layers->getLayer(i)->name;
    return s;
  }

  // Presses on row `from`'s name, moves to row `to` at `dy` pixels down in
  // that row (or, with no target, to the form's point (5, 290)), releases.
  void drag(TlayerPanel& p, int from, int to, int dy) {
    Tform& f = host->form();
    const TRect a = p.a[size_t(from)]->FormRect();
    const int sx = a.left + 60, sy = a.top + a.height() / 2;
    kvui::move(f, sx, sy);
    kvui::button(f, sx, sy, true);
    kvpage::pump();
    int tx = 5, ty = 290;
    if (to >= 0) {
      const TRect b = p.a[size_t(to)]->FormRect();
      tx = b.left + 60;
      ty = b.top + dy;
    }
    kvui::move(f, (sx + tx) / 2, (sy + ty) / 2);
    kvui::move(f, tx, ty);
    kvpage::pump();
    kvui::button(f, tx, ty, false);
    kvpage::pump();
  }

  Tview view;
  std::unique_ptr<Tproject> proj;
  std::unique_ptr<kvpage::PageHost> host;
  int changes = 0, redraws = 0;
  std::vector<std::string> errors;
};

// Drags with the mouse: start row, target row (-1: released where no row
// is), the point in the target row, and the stack afterwards (bottom first).
TEST_F(PassivePanelTest, DraggingARowMovesItsLayer) {
  struct Case {
    const char* id;
    int layers, from, to;
    bool upperHalf;
    const char* order;
  };
  const Case cases[] = {
      {"0-onto-upper-1", 3, 0, 1, true, "L1 L2 L0"},
      {"0-onto-lower-1", 3, 0, 1, false, "L1 L0 L2"},
      {"1-onto-upper-0", 3, 1, 0, true, "L1 L0 L2"},
      {"3-onto-lower-0", 4, 3, 0, false, "L3 L0 L1 L2"},
      {"0-onto-upper-top", 3, 0, 2, true, "L1 L2 L0"},
      {"0-onto-lower-top", 3, 0, 2, false, "L1 L2 L0"},
      {"onto-itself", 3, 1, 1, true, "L0 L1 L2"},
      {"released-off-rows", 3, 0, -1, true, "L0 L1 L2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    host.reset();
    proj->layers->clear();
    changes = 0;
    TlayerPanel& p = makePanel(c.layers);
    const int rowH = p.a[0]->Height();
    drag(p, c.from, c.to, c.upperHalf ? 3 : rowH - 4);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(p.dropLayer, nullptr);
    // Every row shows the layer of its index again.
    for (size_t i = 0; i < p.a.size(); ++i)
      EXPECT_EQ(p.a[i]->layer(), proj->layers->getLayer(int32_t(i)));
    if (std::string(c.order) != "L0 L1 L2") {
      EXPECT_EQ(changes, 1);
    }
  }
}

// The side bar's Passive layers section gets this panel, whose update sets
// the sub-caption; the list is hidden without layers.
TEST_F(PassivePanelTest, SideBarSectionShowsTheLayerCount) {
  host = std::make_unique<kvpage::PageHost>(
      [this](Tcontrol* owner) { return new TsidePanel(owner, proj.get(), nullptr, TsideHooks{}); },
      260, 600, "Bar");
  host->show(40, 40);
  auto& bar = host->pageAs<TsidePanel>();
  bar.open(side_layers);
  kvpage::pump();
  auto* lp = dynamic_cast<TlayerPanel*>(bar.layerPanel.get());
  ASSERT_NE(lp, nullptr);
  TsideItem* s = bar.find(side_layers);
  EXPECT_EQ(s->subCaption(), "");
  EXPECT_FALSE(lp->listPanel->Visible());
  EXPECT_EQ(lp->Height(), lp->sidemenu->naturalHeight());

  proj->layers->add();
  lp->update();
  EXPECT_EQ(s->subCaption(), "1 " + osText().wd("general", "layer"));
  EXPECT_EQ(s->subCaption(), "1 layer");
  proj->layers->add();
  proj->layers->add();
  lp->update();
  EXPECT_EQ(s->subCaption(), "3 layers");
  EXPECT_TRUE(lp->listPanel->Visible());
  EXPECT_EQ(lp->a.size(), 3u);
  // The top layer's row is the first one down.
  EXPECT_LT(lp->a[2]->Top(), lp->a[0]->Top());
}

// In the side bar the panel opens the real layer properties editor on the
// clicked row's layer, beside the bar, and a second click hides it.
TEST_F(PassivePanelTest, SideBarRowOpensTheLayerPropertiesEditor) {
  host = std::make_unique<kvpage::PageHost>(
      [this](Tcontrol* owner) { return new TsidePanel(owner, proj.get(), nullptr, TsideHooks{}); },
      260, 600, "Bar");
  host->show(40, 40);
  auto& bar = host->pageAs<TsidePanel>();
  proj->layers->add();
  proj->layers->add();
  bar.open(side_layers);
  kvpage::pump();
  auto* lp = dynamic_cast<TlayerPanel*>(bar.layerPanel.get());
  ASSERT_NE(lp, nullptr);
  lp->update();
  ASSERT_EQ(lp->a.size(), 2u);
  EXPECT_EQ(lp->links.editorLayer(), nullptr);
  TlayerItem& row = *lp->a[1];
  const TRect r = row.FormRect();
  const int my = r.top + r.height() / 2;
  kvui::move(host->form(), r.left + 60, my);
  kvui::click(host->form(), r.left + 60, my);
  kvpage::pump();
  EXPECT_EQ(lp->links.editorLayer(), proj->layers->getLayer(1));
  TlayerEdit* editor = nullptr;
  for (int32_t i = 0; i < host->form().ControlCount(); ++i)
    if (auto* e = dynamic_cast<TlayerEdit*>(host->form().Controls(i))) editor = e;
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->Visible());
  EXPECT_EQ(editor->layer(), proj->layers->getLayer(1));

  kvui::click(host->form(), r.left + 60, my);
  kvpage::pump();
  EXPECT_EQ(lp->links.editorLayer(), nullptr);
  EXPECT_FALSE(editor->Visible());
}

// An invalid layer's name is drawn red on a pink mark; a valid one has no red.
TEST_F(PassivePanelTest, InvalidLayerIsDrawnRed) {
  TlayerPanel& p = makePanel(2);
  proj->layers->getLayer(0)->name = "Missing files";
  proj->layers->getLayer(0)->valid = false;
  proj->layers->getLayer(1)->name = "Present files";
  p.update();
  const auto reds = [](TlayerItem& row, int x1, int x2) {
    TdibSection dib(row.Width(), row.Height(), 32);
    Tcanvas c(&dib);
    row.Paint(c);
    int red = 0, pink = 0;
    for (int y = 0; y < row.Height(); ++y) {
      const uint8_t* line = dib.bits() + dib.rowBytes() * (row.Height() - 1 - y);
      for (int x = x1; x < x2; ++x) {
        const uint8_t b = line[4 * x], g = line[4 * x + 1], r = line[4 * x + 2];
        if (r > 220 && g < 60 && b < 60) ++red;
        if (r > 220 && g > 100 && g < 150 && b > 100 && b < 150) ++pink;
      }
    }
    return std::pair<int, int>(red, pink);
  };
  const int w = p.a[0]->Width();
  const auto [badRed, badPinkName] = reds(*p.a[0], osScreen().gp(32), w - osScreen().gp(34));
  const auto [badRedMark, badPink] = reds(*p.a[0], 0, osScreen().gp(16));
  const auto [goodRed, goodPink] = reds(*p.a[1], 0, w);
  EXPECT_GT(badRed, 20) << "name in red";
  EXPECT_GT(badPink, 20) << "pink visibility square";
  EXPECT_EQ(goodRed, 0);
  (void)badPinkName;
  (void)badRedMark;
  (void)goodPink;
  // Its visibility zone is no zone: a click there leaves it shown.
  EXPECT_EQ(p.a[0]->hitAt(8, p.a[0]->Height() / 2), 0);
  EXPECT_EQ(p.a[1]->hitAt(8, p.a[1]->Height() / 2), 1);
}

// Points in a GeoPackage table through ogr2ogr.
std::string ppGpkg(const std::string& dir, const std::string& name, int points) {
  std::string js = R"({"type":"FeatureCollection","features":[)";
  for (int i = 0; i < points; ++i) {
    js += std::string(i ? "," : "") + R"({"type":"Feature","properties":{"n":)" +
          std::to_string(i) + R"(},"geometry":{"type":"Point","coordinates":[)" +
          std::to_string(400000 + (i % 50) * 100) + "," + std::to_string(200000 + (i / 50) * 100) +
          "]}}";
  }
  js += "]}";
  EXPECT_TRUE(kvtest::writeFile(dir + name + ".geojson", js));
  EXPECT_EQ(kvtest::runTool({"ogr2ogr", "-f", "GPKG", "-a_srs", "EPSG:27700", "-nln", "pts",
                             dir + name + ".gpkg", dir + name + ".geojson"})
                .exitCode,
            0);
  return dir + name + ".gpkg";
}

// Adding a GeoPackage table as the only layer: over 2,000 objects it is
// centred at 1:50,000, up to 2,000 it is zoomed to its extent.
TEST_F(PassivePanelTest, FirstGeoPackageLayerViewByObjectCount) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("pp-gpkg");
  struct Case {
    const char* id;
    int points;
    bool centred;
  };
  for (const Case& c : {Case{"2001", 2001, true}, Case{"2000", 2000, false}}) {
    SCOPED_TRACE(c.id);
    const std::string file = ppGpkg(dir, std::string("p") + c.id, c.points);
    host.reset();
    proj->layers->clear();
    changes = 0;
    TlayerPanel& p = makePanel(0);
    double vx = 0, vy = 0, vs = 0;
    int boxes = 0;
    p.links.setView = [&](double x, double y, double s) { vx = x, vy = y, vs = s; };
    p.links.zoomToBox = [&](double, double, double, double) { ++boxes; };
    p.links.pick = [&](int32_t, int32_t, const std::string& group, int32_t type, bool save,
                       bool multi, std::string& f, std::string& table) {
      EXPECT_EQ(group, "layers");
      EXPECT_EQ(type, 211);
      EXPECT_FALSE(save);
      EXPECT_FALSE(multi);
      f = file;
      table = "pts";
      return true;
    };
    p.command(lp_rowFiles, 311, nullptr, 0, 0);
    ASSERT_EQ(proj->layers->count(), 1);
    ASSERT_EQ(p.a.size(), 1u);
    EXPECT_EQ(proj->layers->getLayer(0)->ftype, 211);
    if (c.centred) {
      EXPECT_DOUBLE_EQ(vs, 50000);
      EXPECT_DOUBLE_EQ(vx, 400000 + 49 * 100 / 2.0);
      EXPECT_DOUBLE_EQ(vy, 200000 + 40 * 100 / 2.0);
      EXPECT_EQ(boxes, 0);
    } else {
      EXPECT_DOUBLE_EQ(vs, 0);
      EXPECT_EQ(boxes, 1);
    }
    EXPECT_EQ(changes, 1);
  }
}

// Added from a file, hidden by a click on its mark, shown again from its
// menu, moved up from its menu (its row then selected), removed from its menu;
// a file that cannot become a layer is refused and changes nothing.
TEST_F(PassivePanelTest, LayersAddedHiddenRemoved) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string file = ppGpkg(kvtest::freshDir("pp-life"), "few", 3);
  TlayerPanel& p = makePanel(1);
  std::string picked = file;
  p.links.pick = [&](int32_t, int32_t, const std::string&, int32_t, bool, bool, std::string& f,
                     std::string& table) {
    f = picked;
    table = "pts";
    return true;
  };
  p.command(lp_rowFiles, 311, nullptr, 0, 0);
  ASSERT_EQ(proj->layers->count(), 2);
  ASSERT_EQ(p.a.size(), 2u);
  Tlayer* added = proj->layers->getLayer(1);
  EXPECT_EQ(p.a[1]->layer(), added);
  kvpage::pump();

  // A click on the visibility mark hides the layer.
  const TRect r = p.a[1]->FormRect();
  kvui::move(host->form(), r.left + 8, r.top + r.height() / 2);
  kvui::click(host->form(), r.left + 8, r.top + r.height() / 2);
  kvpage::pump();
  EXPECT_TRUE(added->fhidden);
  EXPECT_GE(redraws, 2);

  // The row menu: show again, then move down (the row follows its layer).
  const auto menu = [&](int row, int32_t id) {
    p.a[size_t(row)]->buildMenu();
    TmenuItem3* item = p.a[size_t(row)]->root->find(id);
    ASSERT_NE(item, nullptr) << id;
    p.doMenu(item);
  };
  menu(1, lpm_hide);
  EXPECT_FALSE(added->fhidden);
  // Snapping: the quick menu flips a ticked entry's value, then the panel
  // renames the entry.
  p.a[1]->buildMenu();
  TmenuItem3* snap = p.a[1]->root->find(lpm_snap);
  ASSERT_NE(snap, nullptr);
  ASSERT_EQ(snap->boolValue, &added->snapAble);
  EXPECT_EQ(snap->caption, "layer can be snapped to");
  *snap->boolValue = false;
  p.doMenu(snap);
  EXPECT_FALSE(added->snapAble);
  EXPECT_EQ(snap->caption, "layer can not be snapped to");
  // A choice delivered after the rows were rebuilt (its menu freed) is
  // dropped without touching the freed entry.
  p.a[1]->buildMenu();
  TmenuItem3* gone = p.a[1]->root->find(lpm_remove);
  p.update();
  p.doMenu(gone);
  EXPECT_EQ(proj->layers->count(), 2);
  // An extract that cannot be written is reported.
  picked = kvtest::freshDir("pp-ex") + "no such folder/x.dra";
  menu(1, lpm_extract);
  ASSERT_EQ(errors.size(), 1u);
  menu(1, lpm_down);
  EXPECT_EQ(proj->layers->getLayer(0), added);
  p.doClick(added);
  EXPECT_TRUE(p.a[0]->selected());
  EXPECT_FALSE(p.a[1]->selected());
  menu(0, lpm_remove);
  EXPECT_EQ(proj->layers->count(), 1);
  EXPECT_EQ(order(), "L0");
  EXPECT_EQ(p.a.size(), 1u);

  // Refused: the stack and rows stay.
  picked = kvtest::freshDir("pp-bad") + "bad.wms";
  ASSERT_TRUE(kvtest::writeFile(picked, "[wms]\nurl=http://example.invalid/\n"));
  p.command(lp_rowFiles, 266, nullptr, 0, 0);
  EXPECT_EQ(proj->layers->count(), 1);
  EXPECT_EQ(p.a.size(), 1u);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "this is not a Korvane WMS file");
}

// Snapping flips from the row menu and the entry's caption follows; the top
// row offers no "move layer up" and the bottom no "move layer down".
TEST_F(PassivePanelTest, RowMenuFollowsTheLayer) {
  TlayerPanel& p = makePanel(2);
  p.a[1]->buildMenu();
  EXPECT_EQ(p.a[1]->root->find(lpm_up), nullptr);
  EXPECT_NE(p.a[1]->root->find(lpm_down), nullptr);
  p.a[0]->buildMenu();
  EXPECT_NE(p.a[0]->root->find(lpm_up), nullptr);
  EXPECT_EQ(p.a[0]->root->find(lpm_down), nullptr);
  // The library row is there only while the UK features are on; the web
  // base maps are offered.
  EXPECT_EQ(p.sidemenu->find(lp_rowLibrary) != nullptr, getProjection().UKenabled());
  TmenuItem3* osm = p.sidemenu->find(lp_rowFiles)->menu->find(lp_osm);
  ASSERT_NE(osm, nullptr);
  EXPECT_TRUE(osm->enabled);
}

// A click on a row's name opens the layer editor for its layer and selects
// the row; a second click closes it, and for 1000 ms resting on the arrow
// opens no row menu.
TEST_F(PassivePanelTest, NameClickOpensAndClosesTheEditor) {
  TlayerPanel& p = makePanel(2);
  Tlayer* shown = nullptr;
  int opened = 0, closed = 0;
  uint32_t tick = 50000;
  p.links.editorLayer = [&] { return shown; };
  p.links.openEditor = [&](TlayerItem& r, int32_t, int32_t) {
    shown = r.layer();
    ++opened;
  };
  p.links.closeEditor = [&] {
    shown = nullptr;
    ++closed;
  };
  p.links.hideEditor = [&] { shown = nullptr; };
  p.links.tickCount = [&] { return tick; };
  TlayerItem& row = *p.a[1];
  const TRect r = row.FormRect();
  const int my = r.top + r.height() / 2;
  kvui::move(host->form(), r.left + 60, my);
  kvui::click(host->form(), r.left + 60, my);
  kvpage::pump();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(shown, proj->layers->getLayer(1));
  EXPECT_TRUE(row.selected());
  EXPECT_FALSE(p.a[0]->selected());

  kvui::click(host->form(), r.left + 60, my);
  kvpage::pump();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(shown, nullptr);
  EXPECT_FALSE(row.selected());
  EXPECT_EQ(row.lastHidden, tick);

  // The arrow zone: no hover timer within the second, one after it.
  const int ax = r.left + row.Width() - 6;
  kvui::move(host->form(), ax, my);
  kvpage::pump();
  EXPECT_EQ(row.timer, nullptr);
  tick += 1001;
  kvui::move(host->form(), ax - 1, my);
  kvpage::pump();
  EXPECT_NE(row.timer, nullptr);
  // Resting there opens the row menu, whose choice reaches the panel.
  ASSERT_TRUE(kvui::pumpUntil([&] { return row.qm != nullptr; }));
  TmenuItem3* hide = row.root->find(lpm_hide);
  ASSERT_NE(hide, nullptr);
  EXPECT_EQ(hide->caption, "hide this layer");
  row.qm->onMenuClick(nullptr, hide);
  EXPECT_TRUE(proj->layers->getLayer(1)->fhidden);
  EXPECT_EQ(row.qm, nullptr);
}

// Recent entries: a GeoPackage entry adds its table and records the bare
// file; a missing file is only reported; bitmap tiles of two extensions are
// refused.
TEST_F(PassivePanelTest, RecentEntriesAndRefusedTiles) {
  KV_NEED_TOOL("ogr2ogr");
  createRecent();
  const std::string dir = kvtest::freshDir("pp-recent");
  const std::string file = ppGpkg(dir, "rec", 3);
  TlayerPanel& p = makePanel(0);
  std::vector<std::string> notices;
  p.links.notice = [&](const std::string& t) { notices.push_back(t); };
  TmenuItem3 entry;
  entry.hint = file + " [pts]";
  p.command(lp_rowFiles, lp_recent, &entry, 0, 0);
  ASSERT_EQ(proj->layers->count(), 1);
  EXPECT_EQ(proj->layers->getLayer(0)->ftype, 211);
  EXPECT_EQ(proj->layers->getLayer(0)->a[0]->ftable, "pts");
  const TStrings& group = recent->getGroup("layers");
  ASSERT_FALSE(group.empty());
  EXPECT_EQ(group.front(), file);

  entry.hint = dir + "gone.shp";
  p.command(lp_rowFiles, lp_recent, &entry, 0, 0);
  EXPECT_EQ(proj->layers->count(), 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], osText().wd("general", "file not found") + ": \"" + dir + "gone.shp\"");

  p.links.pick = [&](int32_t, int32_t, const std::string&, int32_t, bool, bool multi,
                     std::string& f, std::string&) {
    EXPECT_TRUE(multi);
    f = dir + "|a.tif|b.jpg";
    return true;
  };
  p.command(lp_rowFiles, lp_bitmapTiles, nullptr, 0, 0);
  EXPECT_EQ(proj->layers->count(), 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "You may not select files of different types in the same layer");
  freeRecent();
}

TEST(PassivePanelCaptions, RecentEntries) {
  struct Case {
    const char* entry;
    const char* caption;
  };
  for (const Case& c : {Case{"/d/a.shp", "/d/a.shp"}, Case{"/d/|shp", "/d/ - shp"},
                        Case{"/d/|a.tif|b.tif", "/d/ - tif various"}}) {
    EXPECT_EQ(TlayerPanel::recentCaption(c.entry), c.caption) << c.entry;
  }
}

} // namespace
