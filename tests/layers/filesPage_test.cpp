// The files, predefined and live-layer options pages: listing, reordering and
// removing a layer's files, choosing them anew (an empty choice keeps them),
// tile directories, library options per library code, and the live layer's
// grid and automatic id settings.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/ui/r_layerPageFiles.h"
#include "layers/r_layers_stack.h"
#include "platform/vcl/application.h"
#include "raster/r_imageMan.h"
#include "tests/common/kvtest.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

class FilesPageTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 500, 360);
    form->Show();
    kvpage::pump();
    dir = kvtest::freshDir("files-page");
  }
  void TearDown() override {
    predefinedOptionsOf = nullptr;
    UKdataPresent = nullptr;
    form.reset();
    kvpage::PageTest::TearDown();
  }
  std::string drawing(const std::string& name) {
    TgobArray g;
    g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    g.updateBounds();
    TwriteDra w;
    EXPECT_TRUE(w.write(g, dir + name)) << w.err();
    return dir + name;
  }
  // A layer of the drawing files, in this order.
  void layerOf(Tlayer& layer, std::initializer_list<const char*> names) {
    for (const char* n : names) ASSERT_GE(layer.add(drawing(n)), 0);
  }
  std::vector<std::string> rows(const TlistBox& l) {
    std::vector<std::string> r;
    for (int32_t i = 0; i < l.Count(); ++i) r.push_back(l.Strings(i));
    return r;
  }
  std::vector<std::string> files(const Tlayer& layer) {
    std::vector<std::string> r;
    for (int32_t i = 0; i < layer.getcount(); ++i)
      r.push_back(osFiles().ExtractFileName(layer.getItem(i)->filename()));
    return r;
  }
  std::unique_ptr<Tform> form;
  std::string dir;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(FilesPageTest, ListsReordersAndRemovesFiles) {
  Tlayer layer;
  layerOf(layer, {"a.dra", "b.dra", "c.dra"});
  auto* page = new TfilesPage(form.get());
  page->SetBounds(0, 0, 500, 360);
  int32_t changes = 0;
  page->onChange = [&](void*) { ++changes; };
  page->setLayer(&layer);
  EXPECT_EQ(rows(*page->fList), (Names{"a.dra", "b.dra", "c.dra"}));
  EXPECT_EQ(page->dir, dir);
  EXPECT_TRUE(page->changeBut->Visible());
  EXPECT_FALSE(page->upBut->enabled());
  EXPECT_FALSE(page->delBut->enabled());

  page->fList->SetItemIndex(2);
  page->doClick(page->fList);
  EXPECT_TRUE(page->upBut->enabled());
  EXPECT_FALSE(page->downBut->enabled());
  EXPECT_EQ(page->delBut->Hint(), "Remove \"c.dra\" from the layer");
  page->doClick(page->upBut);
  page->doClick(page->upBut);
  EXPECT_EQ(files(layer), (Names{"c.dra", "a.dra", "b.dra"}));
  EXPECT_EQ(rows(*page->fList), files(layer));
  EXPECT_EQ(page->fList->ItemIndex(), 0);
  page->doClick(page->downBut);
  EXPECT_EQ(files(layer), (Names{"a.dra", "c.dra", "b.dra"}));

  page->doClick(page->delBut);
  EXPECT_EQ(files(layer), (Names{"a.dra", "b.dra"}));
  EXPECT_EQ(page->fList->ItemIndex(), -1);
  EXPECT_FALSE(page->delBut->enabled());
  page->fList->SetItemIndex(0);
  page->doClick(page->delBut);
  EXPECT_EQ(files(layer), (Names{"b.dra"}));
  // The last file stays.
  page->fList->SetItemIndex(0);
  page->doClick(page->fList);
  EXPECT_FALSE(page->delBut->enabled());
  EXPECT_EQ(page->delBut->Hint(), "");
  page->doClick(page->delBut);
  EXPECT_EQ(files(layer), (Names{"b.dra"}));
  EXPECT_EQ(changes, 8);
}

TEST_F(FilesPageTest, ChooserTakesTheChosenFilesAndKeepsThemOnAnEmptyChoice) {
  Tlayer layer;
  layerOf(layer, {"a.dra", "b.dra"});
  drawing("c.dra");
  auto* page = new TfilesPage(form.get());
  page->SetBounds(0, 0, 500, 360);
  page->setLayer(&layer);

  // Runs the chooser; `act` sees it open, then OK is pressed.
  auto choose = [&](const std::function<void(TlistBox&)>& act) {
    Application().CallLater(20, [&] {
      ASSERT_TRUE(page->lb && page->dlg);
      act(*page->lb);
      page->dlg->ok();
    });
    page->doClick(page->changeBut);
    EXPECT_FALSE(page->lb);
  };
  choose([&](TlistBox& lb) {
    EXPECT_EQ(page->dlg->Caption(), "Choose files");
    EXPECT_TRUE(lb.MultiSelect());
    EXPECT_EQ(rows(lb), (Names{"a.dra", "b.dra", "c.dra"}));
    EXPECT_TRUE(lb.Selected(0));
    EXPECT_TRUE(lb.Selected(1));
    EXPECT_FALSE(lb.Selected(2));
    lb.SetSelected(0, false);
    lb.SetSelected(2, true);
  });
  EXPECT_EQ(files(layer), (Names{"b.dra", "c.dra"}));
  EXPECT_EQ(rows(*page->fList), (Names{"b.dra", "c.dra"}));

  // OK with nothing chosen leaves the layer its files.
  choose([](TlistBox& lb) { lb.ClearSelection(); });
  EXPECT_EQ(files(layer), (Names{"b.dra", "c.dra"}));
  EXPECT_EQ(rows(*page->fList), (Names{"b.dra", "c.dra"}));

  // A WMS layer chooses one file.
  layer.ftype = file_wms;
  choose([&](TlistBox& lb) {
    EXPECT_EQ(page->dlg->Caption(), "Choose file");
    EXPECT_FALSE(lb.MultiSelect());
    lb.SetItemIndex(-1);
  });
  EXPECT_EQ(layer.getcount(), 2);
}

TEST_F(FilesPageTest, TileDirectoryAndMissingFiles) {
  Tlayer tiles;
  tiles.imageDir = std::make_unique<TimageDir>(
      dir, std::vector<std::string>{"a=0,0,10,10,sub/t1.png", "b=10,0,20,10,t2.png"});
  auto* page = new TfilesPage(form.get());
  page->SetBounds(0, 0, 500, 360);
  page->setLayer(&tiles);
  ASSERT_EQ(page->fList->Count(), 2);
  EXPECT_EQ(rows(*page->fList), (Names{"sub/t1.png", "t2.png"}));
  for (Tbutton* b : {page->changeBut, page->upBut, page->downBut, page->delBut})
    EXPECT_FALSE(b->Visible());

  Tlayer missing;
  missing.valid = false;
  missing.missingFiles = std::make_unique<TStrings>(TStrings{"/maps/x.dra", "/maps/y.dra"});
  auto* p2 = new TfilesPage(form.get());
  p2->setLayer(&missing);
  EXPECT_EQ(rows(*p2->fList), (Names{"/maps/x.dra", "/maps/y.dra"}));
  EXPECT_FALSE(p2->changeBut->Visible());
}

TEST_F(FilesPageTest, PredefinedOptionsPerLibrary) {
  TpredefinedOptions opts;
  predefinedOptionsOf = [&](Tlayer&) { return &opts; };
  UKdataPresent = [](int32_t code) { return code == os_extra; };
  int32_t changes = 0;
  auto make = [&](int32_t code, Tlayer& l) {
    l.predefined = code;
    auto* p = new TpredefinedPage(form.get());
    p->onChange = [&](void*) { ++changes; };
    p->setLayer(&l);
    return p;
  };

  // Open Map without the forestry data: those switches shown disabled.
  Tlayer openMap;
  opts.withForest = true;
  TpredefinedPage* p = make(os_openmap, openMap);
  EXPECT_TRUE(p->extraBox->Visible() && p->extraBox->enabled());
  EXPECT_TRUE(p->forestBox->Visible() && !p->forestBox->enabled());
  EXPECT_TRUE(p->forestBox->checked());
  EXPECT_TRUE(p->roadsBox->Visible() && !p->roadsBox->enabled());
  EXPECT_FALSE(p->contourBox->Visible());
  EXPECT_FALSE(p->terBox->Visible());

  // Terrain: the spacing edit follows "show contours"; a comma is a decimal point.
  Tlayer terrain;
  opts.withContours = false;
  p = make(os_terrain, terrain);
  EXPECT_TRUE(p->contourBox->enabled());
  EXPECT_FALSE(p->contourEdit->enabled());
  p->contourBox->setchecked(true);
  p->doClick(p->contourBox);
  EXPECT_TRUE(opts.withContours);
  EXPECT_TRUE(p->contourEdit->enabled());
  p->contourEdit->setText("12,5");
  p->doClick(p->contourEdit);
  EXPECT_DOUBLE_EQ(opts.contourSpacing, 12.5);
  p->contourEdit->setText("twelve");
  p->doClick(p->contourEdit);
  EXPECT_DOUBLE_EQ(opts.contourSpacing, 12.5);

  // Online: the zoom slider in percent.
  Tlayer online;
  opts.zoomFactor = 1.5;
  p = make(os_online, online);
  EXPECT_TRUE(p->zoomBox->Visible());
  EXPECT_EQ(p->zoomBox->getPosi(), 150);
  p->zoomBox->setPos(75);
  p->doClick(p->zoomBox);
  EXPECT_DOUBLE_EQ(opts.zoomFactor, 0.75);
  EXPECT_EQ(changes, 4);

  // Master Map shows nothing.
  Tlayer master;
  p = make(os_mastermap, master);
  for (TcheckBox* b : {p->terBox, p->contourBox, p->shadeBox, p->extraBox, p->forestBox,
                       p->roadsBox, p->idBox, p->textBox})
    EXPECT_FALSE(b->Visible());
}

TEST_F(FilesPageTest, LiveLayerOptions) {
  Tlayers stack;
  Tlayer live;
  live.fIsLive = true;
  live.showGrid = true;
  live.showgridstep = 1000;
  live.autoId = false;
  live.autoIDnext = 12;
  auto* page = new ToptionsPage(form.get());
  page->livelayer = &live;
  page->layers = &stack;
  void* reported = nullptr;
  page->onChanged = [&](void* s) { reported = s; };
  page->SetBounds(0, 0, 500, 300);
  page->load();

  ASSERT_EQ(page->stepBox->Count(), 13);
  EXPECT_EQ(page->stepBox->Text(), "1 km");
  EXPECT_FALSE(page->prefixEdit->enabled());
  EXPECT_FALSE(page->serialEdit->enabled());
  EXPECT_EQ(page->serialEdit->text(), "12");

  page->stepBox->SetItemIndex(page->stepBox->IndexOf("2.5 km"));
  page->doClick(page->stepBox);
  EXPECT_EQ(live.showgridstep, 2500);
  EXPECT_EQ(reported, page->stepBox); // the host redraws the map at once

  page->gridBox->setchecked(false);
  page->doClick(page->gridBox);
  EXPECT_FALSE(live.showGrid);
  EXPECT_FALSE(page->stepBox->Enabled());
  EXPECT_FALSE(page->colourBut->enabled());
  EXPECT_FALSE(page->gridNumBox->enabled());

  page->autoBox->setchecked(true);
  page->doClick(page->autoBox);
  EXPECT_TRUE(live.autoId);
  EXPECT_TRUE(page->serialEdit->enabled());
  EXPECT_EQ(reported, page);
  page->serialEdit->setText("abc");
  page->doClick(page->serialEdit);
  EXPECT_EQ(live.autoIDnext, 12);
  page->serialEdit->setText("40");
  page->doClick(page->serialEdit);
  EXPECT_EQ(live.autoIDnext, 40);
  live.autoIDnext = 41;
  page->reenter();
  EXPECT_EQ(page->serialEdit->text(), "41");

  // A spacing no item has leaves the box as it was.
  live.showgridstep = 333;
  page->load();
  EXPECT_EQ(page->stepBox->Text(), "2.5 km");
}
