// The visibility page: controls shown per layer kind, the bottom layer's
// opacity folded into its intensity, hidden and monochrome layers, the mask
// labels and file choice, scale edits with their reset crosses (WMS layers
// falling back to the server's range), and "Copy to live layer".
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "layers/r_layer.h"
#include "layers/r_layerMask.h"
#include "layers/ui/r_layerPageVis.h"
#include "layers/r_layers_stack.h"
#include "tests/common/kvtest.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

// The page with its mouse handler reachable.
struct VisPage : TvisPage {
  using TvisPage::MouseMove;
  using TvisPage::TvisPage;
};

class VisPageTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 640, 420);
    form->Show();
    kvpage::pump();
    stack = std::make_unique<Tlayers>();
    stack->add();
    stack->add();
    bottom = stack->getLayer(0);
    top = stack->getLayer(1);
    page = new VisPage(form.get());
    page->SetBounds(0, 0, 640, 420);
    page->layers = stack.get();
    page->onChange = [this](void* sender) {
      ++changes;
      EXPECT_EQ(sender, page);
    };
  }
  void TearDown() override {
    wmsScaleRange = nullptr;
    delete page;
    stack.reset();
    form.reset();
    kvpage::PageTest::TearDown();
  }
  static void kind(Tlayer* l, int32_t ftype, int32_t fileClass) {
    l->ftype = ftype;
    l->fileClass = fileClass;
  }
  // Types into an edit as the user does: the change follows once typing pauses.
  void type(Tedit* e, const std::string& text) {
    const int32_t before = changes;
    e->setText(text);
    e->ForceChange();
    EXPECT_TRUE(kvui::pumpUntil([&] { return changes > before; }));
  }
  static std::unique_ptr<TgobArray> squares(int32_t n) {
    auto g = std::make_unique<TgobArray>();
    for (int32_t i = 0; i < n; ++i)
      g->add(o_polyGon,
             Txyvalues{{0.0 + 10 * i, 0}, {5.0 + 10 * i, 0}, {5.0 + 10 * i, 5}, {0.0 + 10 * i, 0}});
    return g;
  }
  std::unique_ptr<Tform> form;
  std::unique_ptr<Tlayers> stack;
  Tlayer* bottom = nullptr;
  Tlayer* top = nullptr;
  VisPage* page = nullptr;
  int32_t changes = 0;
};

} // namespace

TEST_F(VisPageTest, ControlsShownForEachKindOfLayer) {
  const struct {
    const char* id;
    int32_t ftype, fileClass;
    bool vectorBoxes, rasterBoxes, copy;
  } cases[] = {
      {"kind-1 drawing file", file_dra, file_class_vector, true, false, true},
      {"kind-2 shapefile", file_shp, file_class_vector, true, false, true},
      {"kind-3 geopackage", file_gpkg, file_class_vector, true, false, true},
      {"kind-4 image", file_jpeg, file_class_bitmap, false, true, false},
      {"kind-5 wms", file_wms, file_class_bitmap, false, true, false},
      {"kind-6 ecw tiles", file_ecw, file_class_bitmap, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tlayer layer;
    kind(&layer, c.ftype, c.fileClass);
    VisPage p(form.get());
    p.setLayer(&layer);
    EXPECT_EQ(p.vertexBox->Visible(), c.vectorBoxes);
    EXPECT_EQ(p.boundBox->Visible(), c.vectorBoxes);
    EXPECT_EQ(p.tranBox->Visible(), c.rasterBoxes);
    EXPECT_EQ(p.intensityBox->Visible(), c.rasterBoxes);
    EXPECT_EQ(p.outIntensityBox->Visible(), c.rasterBoxes);
    EXPECT_EQ(p.copyBut->Visible(), c.copy);
    EXPECT_TRUE(p.opacityBox->Visible());
    EXPECT_TRUE(p.hideBox->Visible());
  }
  // The live layer has no "Hide layer".
  Tlayer live;
  live.fIsLive = true;
  kind(&live, file_dra, file_class_vector);
  VisPage p(form.get());
  p.setLayer(&live);
  EXPECT_FALSE(p.hideBox->Visible());
}

TEST_F(VisPageTest, BottomLayerFoldsOpacityIntoIntensity) {
  for (Tlayer* l : {bottom, top}) {
    kind(l, file_jpeg, file_class_bitmap);
    l->mask->m.opacity = 50;
    l->mask->m.intensity = 80;
    l->mask->m.outerOpacity = 50;
    l->mask->m.outerIntensity = 60;
  }
  page->setLayer(top);
  EXPECT_EQ(top->mask->m.opacity, 50);
  EXPECT_TRUE(page->opacityBox->enabled());

  VisPage p(form.get());
  p.layers = stack.get();
  p.setLayer(bottom);
  EXPECT_EQ(bottom->mask->m.opacity, 100);
  EXPECT_EQ(bottom->mask->m.intensity, 40);
  EXPECT_EQ(bottom->mask->m.outerOpacity, 100);
  EXPECT_EQ(bottom->mask->m.outerIntensity, 30);
  EXPECT_EQ(p.intensityBox->getPosi(), 40);
  EXPECT_EQ(p.opacityBox->getPosi(), 100);
  EXPECT_FALSE(p.opacityBox->enabled());
  EXPECT_FALSE(p.outOpacityBox->enabled());
}

TEST_F(VisPageTest, HiddenLayerDisablesItsControls) {
  kind(top, file_dra, file_class_vector);
  top->mask->setPolys(squares(1));
  top->fhidden = true;
  page->setLayer(top);
  EXPECT_TRUE(page->hideBox->checked());
  for (bool on : {page->inEdit->enabled(), page->outEdit->enabled(), page->opacityBox->enabled(),
                  page->greyBox->enabled(), page->monoBut->enabled(), page->tranBox->enabled(),
                  page->vertexBox->enabled(), page->boundBox->enabled(),
                  page->outOpacityBox->enabled(), page->outGreyBox->enabled()})
    EXPECT_FALSE(on);

  // Unhiding: the vector layer's boxes and the outside-mask controls return;
  // the intensity stays off for a vector layer and the tint follows grey.
  page->hideBox->setchecked(false);
  page->doClick(page->hideBox);
  EXPECT_FALSE(top->fhidden);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(page->inEdit->enabled());
  EXPECT_TRUE(page->vertexBox->enabled());
  EXPECT_TRUE(page->boundBox->enabled());
  EXPECT_TRUE(page->opacityBox->enabled());
  EXPECT_TRUE(page->outOpacityBox->enabled());
  EXPECT_FALSE(page->intensityBox->enabled());
  EXPECT_FALSE(page->outIntensityBox->enabled());
  EXPECT_FALSE(page->monoBut->enabled());
  page->greyBox->setchecked(true);
  page->doClick(page->greyBox);
  EXPECT_TRUE(top->mask->m.grey);
  EXPECT_TRUE(page->monoBut->enabled());
}

TEST_F(VisPageTest, MonochromeLayerAndMaskLabels) {
  kind(top, file_tif, file_class_bitmap);
  top->fMonochrome = true;
  page->setLayer(top);
  EXPECT_FALSE(page->greyBox->Visible());
  EXPECT_FALSE(page->outGreyBox->Visible());
  EXPECT_EQ(page->monoBut->caption(), "Monochrome colour");
  EXPECT_EQ(page->outMonoBut->caption(), "Monochrome colour outside mask");
  EXPECT_TRUE(page->monoBut->enabled());
  EXPECT_FALSE(page->outMonoBut->enabled()); // no mask polygons
  EXPECT_EQ(page->intensityLabel(), "image intensity");
  EXPECT_EQ(page->opacityLabel(), "image opacity");
  EXPECT_EQ(page->greyLabel(), "draw in greyscale");
  EXPECT_FALSE(page->outIntensityBox->enabled());

  top->mask->setPolys(squares(1));
  EXPECT_EQ(page->opacityLabel(), "image opacity inside mask polygon");
  top->mask->setPolys(squares(2));
  EXPECT_EQ(page->greyLabel(), "draw in greyscale inside mask polygons");
  page->reenter();
  EXPECT_TRUE(page->outMonoBut->enabled());
  EXPECT_TRUE(page->outIntensityBox->enabled());

  // A chosen tint is stored at once.
  page->monoBut->setcoli(0x00FF00);
  page->doClick(page->monoBut);
  EXPECT_EQ(top->mask->m.monoColour, 0x00FF00);
}

TEST_F(VisPageTest, ScaleEditsAndResetCrosses) {
  kind(top, file_dra, file_class_vector);
  page->setLayer(top);
  page->layout();
  EXPECT_EQ(page->inEdit->text(), "0");
  EXPECT_EQ(page->outEdit->text(), "1000000000");
  auto over = [this](const TRect& r) {
    page->MouseMove(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return page->hit;
  };
  EXPECT_EQ(over(page->inBox), -1);
  EXPECT_EQ(over(page->outBox), -1);

  type(page->inEdit, "5000");
  EXPECT_EQ(top->dropIn, 5000);
  type(page->inEdit, "five");
  EXPECT_EQ(top->dropIn, 5000); // no number: unchanged, still reported
  type(page->outEdit, "-3");
  EXPECT_EQ(top->dropOut, -3); // no bounds are applied
  EXPECT_EQ(changes, 3);

  // The red reset cross shows while the scale is away from its default.
  auto redIn = [this](const TRect& r) {
    page->Invalidate();
    kvpage::pump();
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) {
        const TColorRef c = form->BackBuffer().pixel(x, y);
        n += (c & 0xFF) > 180 && ((c >> 8) & 0xFF) < 90 && ((c >> 16) & 0xFF) < 90;
      }
    return n;
  };
  EXPECT_GT(redIn(page->inBox), 5);
  EXPECT_GT(redIn(page->outBox), 5);

  EXPECT_EQ(over(page->inBox), 1);
  page->doClick(page);
  EXPECT_EQ(top->dropIn, 0);
  EXPECT_EQ(page->inEdit->text(), "0");
  EXPECT_EQ(page->hit, -1);
  EXPECT_EQ(over(page->outBox), 2);
  page->doClick(page);
  EXPECT_EQ(top->dropOut, 1e9);
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(redIn(page->inBox), 0);
  EXPECT_EQ(redIn(page->outBox), 0);
  // A click on the page away from a cross changes nothing.
  page->doClick(page);
  EXPECT_EQ(changes, 5);
}

TEST_F(VisPageTest, WmsLayerFallsBackToTheServersRange) {
  wmsScaleRange = [](Tlayer&, double& in, double& out) {
    in = 1000;
    out = 500000;
    return true;
  };
  kind(top, file_wms, file_class_bitmap);
  top->dropIn = 2000;
  top->dropOut = 400000;
  page->setLayer(top);
  type(page->inEdit, "1500.5");
  EXPECT_EQ(top->dropIn, 1000);
  EXPECT_EQ(page->inEdit->text(), "1000");
  type(page->inEdit, "3000");
  EXPECT_EQ(top->dropIn, 3000);
  type(page->outEdit, "600000");
  EXPECT_EQ(top->dropOut, 500000);
  EXPECT_EQ(page->outEdit->text(), "500000");
  type(page->outEdit, "90000");
  page->layout();
  page->MouseMove(0, page->inBox.left + 2, page->inBox.top + 2);
  page->doClick(page);
  EXPECT_EQ(top->dropIn, 1000);
  page->MouseMove(0, page->outBox.left + 2, page->outBox.top + 2);
  page->doClick(page);
  EXPECT_EQ(top->dropOut, 500000);
}

TEST_F(VisPageTest, MaskFileChosenAndCleared) {
  kind(top, file_dra, file_class_vector);
  const std::string dir = kvtest::freshDir("vis-mask");
  TwriteDra w;
  ASSERT_TRUE(w.write(*squares(2), dir + "mask.dra")) << w.err();
  page->setLayer(top);
  EXPECT_FALSE(page->maskBut->withclear);
  EXPECT_FALSE(page->outOpacityBox->enabled());

  page->maskBut->setFilename(dir + "mask.dra");
  page->doClick(page->maskBut);
  ASSERT_TRUE(top->mask->polys());
  EXPECT_EQ(top->mask->polys()->count(), 2);
  EXPECT_EQ(top->mask->filename(), dir + "mask.dra");
  EXPECT_TRUE(page->maskBut->withclear);
  EXPECT_TRUE(page->outOpacityBox->enabled());

  page->maskBut->setFilename("");
  page->doClick(page->maskBut);
  EXPECT_FALSE(top->mask->polys());
  EXPECT_FALSE(page->maskBut->withclear);
  EXPECT_FALSE(page->outOpacityBox->enabled());
  EXPECT_EQ(changes, 2);
}

TEST_F(VisPageTest, SwitchesWriteTheLayer) {
  kind(top, file_dra, file_class_vector);
  top->styleChoice = std::make_unique<TstyleChoice>();
  page->setLayer(top);
  EXPECT_FALSE(page->vertexBox->checked());
  EXPECT_TRUE(page->boundBox->checked());
  page->vertexBox->setchecked(true);
  page->doClick(page->vertexBox);
  page->boundBox->setchecked(false);
  page->doClick(page->boundBox);
  EXPECT_TRUE(top->styleChoice->showVertices);
  EXPECT_FALSE(top->styleChoice->showBoundaries);
  page->opacityBox->setPos(35);
  page->doClick(page->opacityBox);
  EXPECT_EQ(top->mask->m.opacity, 35);

  int32_t command = 0;
  Tlayer* moved = nullptr;
  page->onCopyToLive = [&](int32_t c, Tlayer* l) {
    command = c;
    moved = l;
  };
  page->doClick(page->copyBut);
  EXPECT_EQ(command, cm_movelayertolive);
  EXPECT_EQ(moved, top);
  EXPECT_EQ(changes, 4);

  // A second setLayer with the same layer keeps what is shown.
  page->opacityBox->setPos(70);
  page->setLayer(top);
  EXPECT_EQ(page->opacityBox->getPosi(), 70);
}
