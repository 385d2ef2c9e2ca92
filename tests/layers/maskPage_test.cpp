// The site-mask page: controls disabled without a mask file, a chosen and a
// cleared file, the boundary switch, widths and colours written into the
// mask, the area text and the preview.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "layers/ui/r_layerPageMask.h"
#include "platform/gdi/canvas.h"
#include "styles/r_styleCodes.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

// A mask whose files are made up: "big.dra" is a 500 m square, any other
// name cannot be read.
struct FakeMask : TsiteMask {
  TgobArray g;
  int32_t refreshes = 0;
  void loadFromFile(const std::string& filename) override {
    clearMask();
    if (filename.find("big.dra") == std::string::npos) return;
    g.add(o_polyGon, Txyvalues{{0, 0}, {500, 0}, {500, 500}, {0, 500}, {0, 0}});
    g.updateBounds();
    fclipG = &g;
    fclipfile = filename;
    fclipArea = 250000;
  }
  void clearMask() override {
    g.clear();
    fclipG = nullptr;
    fclipfile.clear();
    fclipArea = 0;
  }
  void refreshClip() override { ++refreshes; }
};

class MaskPageTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 520, 320);
    page = new TeditMaskPage(form.get());
    page->SetBounds(0, 0, 520, 320);
    page->onChanged = [this](void* s) {
      EXPECT_EQ(s, page);
      ++changes;
    };
    form->Show();
    kvpage::pump();
  }
  void TearDown() override {
    form.reset();
    kvpage::PageTest::TearDown();
  }
  void choose(const std::string& name) {
    page->openBut->setFilename(name);
    page->doClick(page->openBut);
  }
  // White pixels in the preview rectangle, as painted.
  int32_t whiteInPreview() {
    page->Invalidate();
    kvpage::pump();
    const TRect r = page->previewRect();
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; y += 2)
      for (int32_t x = r.left; x < r.right; x += 2)
        n += (form->BackBuffer().pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    return n;
  }
  std::vector<bool> valueControls() {
    return {page->activeBox->enabled(),      page->showBox->enabled(),
            page->bShowBox->enabled(),       page->intensitySlider->enabled(),
            page->colourBut->enabled(),      page->BcolourBut->enabled(),
            page->widEdit->enabled(),        page->BwidEdit->enabled(),
            page->BpercentSlider->enabled(), page->metresBox->enabled()};
  }
  std::unique_ptr<Tform> form;
  TeditMaskPage* page = nullptr;
  FakeMask mask;
  int32_t changes = 0;
};

} // namespace

TEST(MaskArea, WrittenInTheUnitOfItsSize) {
  const struct {
    const char* id;
    double m2;
    const char* text;
  } cases[] = {
      {"area-1 square metres", 9999.5, "9999.5 m\xC2\xB2"},
      {"area-2 hectares", 25000, "2.5 Ha"},
      {"area-3 just a hectare", 10000, "1 Ha"},
      {"area-4 square kilometres", 5000000, "5 Km\xC2\xB2"},
      {"area-5 two decimals", 1234.5678, "1234.57 m\xC2\xB2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(maskAreaText(c.m2), c.text);
  }
}

TEST_F(MaskPageTest, FileChosenEnablesTheMaskAndClearDisablesIt) {
  page->setMeta(&mask);
  for (bool on : valueControls()) EXPECT_FALSE(on);
  EXPECT_EQ(whiteInPreview(), 0);

  choose("/maps/unreadable.dra");
  for (bool on : valueControls()) EXPECT_FALSE(on);

  mask.showBoundary = true;
  choose("/maps/big.dra");
  EXPECT_EQ(mask.fclipfile, "/maps/big.dra");
  EXPECT_TRUE(page->activeBox->enabled());
  EXPECT_TRUE(page->showBox->enabled());
  EXPECT_TRUE(page->bShowBox->enabled());
  EXPECT_FALSE(page->intensitySlider->enabled()); // shading is off
  EXPECT_TRUE(page->BcolourBut->enabled());
  EXPECT_GT(whiteInPreview(), 100);

  page->showBox->setchecked(true);
  page->doClick(page->showBox);
  EXPECT_TRUE(mask.showclip);
  EXPECT_TRUE(page->intensitySlider->enabled());
  page->activeBox->setchecked(true);
  page->doClick(page->activeBox);
  EXPECT_TRUE(mask.active);
  EXPECT_EQ(mask.refreshes, 2);

  choose("");
  EXPECT_TRUE(mask.fclipfile.empty());
  for (bool on : valueControls()) EXPECT_FALSE(on);
  EXPECT_EQ(whiteInPreview(), 0);
  EXPECT_EQ(changes, 5);
}

TEST_F(MaskPageTest, BoundaryWidthsAndColours) {
  mask.loadFromFile("big.dra");
  mask.showBoundary = true;
  mask.boundaryMM = 0;
  page->setMeta(&mask);
  EXPECT_TRUE(page->colourBut->enabled());
  EXPECT_FALSE(page->BcolourBut->enabled()); // no boundary width

  page->bShowBox->setchecked(false);
  page->doClick(page->bShowBox);
  EXPECT_FALSE(mask.showBoundary);
  for (bool on :
       {page->BpercentSlider->enabled(), page->colourBut->enabled(), page->BcolourBut->enabled(),
        page->widEdit->enabled(), page->BwidEdit->enabled(), page->metresBox->enabled()})
    EXPECT_FALSE(on);
  page->bShowBox->setchecked(true);
  page->doClick(page->bShowBox);
  EXPECT_TRUE(page->BcolourBut->enabled());

  page->widEdit->setText("3.5");
  page->doClick(page->widEdit);
  page->BwidEdit->setText("wide");
  page->doClick(page->BwidEdit);
  EXPECT_DOUBLE_EQ(mask.bandMM, 3.5);
  EXPECT_DOUBLE_EQ(mask.boundaryMM, 0);
  page->BcolourBut->setcoli(0x0000FF);
  page->doClick(page->BcolourBut);
  EXPECT_EQ(mask.boundaryColour, 0x0000FF);
  page->colourBut->setcoli(0x00FF00);
  page->doClick(page->colourBut);
  EXPECT_EQ(mask.bandColour, 0x00FF00);
  page->metresBox->setchecked(true);
  page->doClick(page->metresBox);
  EXPECT_TRUE(mask.asMetres);
  page->BpercentSlider->setPos(30);
  page->doClick(page->BpercentSlider);
  EXPECT_EQ(mask.bandPercent, 30);

  int32_t clips = 0;
  page->onClipLive = [&](void* s) {
    EXPECT_EQ(s, page->clipBut);
    ++clips;
  };
  // The clip is the host's edit of the live drawing: no setting changed.
  page->doClick(page->clipBut);
  EXPECT_EQ(clips, 1);
  EXPECT_EQ(changes, 8);
}
