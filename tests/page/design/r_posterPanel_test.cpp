// The poster sheets panel driven through its mouse handlers: the sheets of
// a page larger than the paper, numbered row by row; clicks toggle them and
// the hints and the print button follow; the selected sheets print as one
// PDF job each per copy, and a refused job ends the printing.
#include "page/design/r_posterPanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/r_base.h"
#include "page/model/r_furniture.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

struct PosterFixture {
  Tfurniture page;
  std::unique_ptr<Tform> form;
  TposterPanel* panel = nullptr;
  Tbutton *all = nullptr, *none = nullptr, *print = nullptr;
  PosterFixture(double w, double h) {
    createOs();
    Application().Initialize();
    os.setTempDir(kvtest::freshDir("poster-panel-tmp")); // the jobs' folders, the test's own
    page.root->fwidth = w;
    page.root->fheight = h;
    Tpageitem* b = page.root->getItem(page.root->add(t_blank));
    b->leftmm = 20;
    b->topmm = 20;
    b->fwidth = w - 40;
    b->fheight = h - 40;
    b->colour = 0x3080E0;
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 300, 300);
    panel = new TposterPanel(form.get());
    all = new Tbutton(form.get());
    none = new Tbutton(form.get());
    print = new Tbutton(form.get());
    panel->allBut = all;
    panel->noneBut = none;
    panel->printBut = print;
    panel->root = page.root.get();
    panel->furniture = &page;
    panel->SetBounds(0, 0, 260, 200);
    panel->update();
  }
  // Clicks the centre of a sheet's own area.
  TPoint centre(int32_t i) const {
    const paneRec s = panel->pd.getItem(i);
    const TRect& b = panel->box;
    return TPoint{b.left + int32_t((s.left + s.right) / 2 * panel->ppmm),
                  b.top + int32_t((page.root->fheight - (s.top + s.bottom) / 2) * panel->ppmm)};
  }
  void click(int32_t i) {
    const TPoint p = centre(i);
    panel->doMouseMove(p.x, p.y);
    panel->doMouseDown(p.x, p.y);
  }
};

} // namespace

TEST(PosterPanel, SheetsNumberedRowByRowAndChosenByClicks) {
  PosterFixture f(297, 420);
  TposterPanel& p = *f.panel;
  ASSERT_EQ(p.pd.count(), 4) << p.pd.message;
  const struct { int32_t col, row; } grid[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.pd.getItem(i).colnum, grid[i].col);
    EXPECT_EQ(p.pd.getItem(i).rownum, grid[i].row);
    EXPECT_TRUE(p.pd.getSel(i));
    EXPECT_EQ(p.sheetAt(f.centre(i).x, f.centre(i).y), i);
  }
  EXPECT_FALSE(f.all->enabled());
  EXPECT_EQ(f.print->caption(), "Print all 4 sheets");
  const TPoint c3 = f.centre(2);
  p.doMouseMove(c3.x, c3.y);
  EXPECT_EQ(p.hintText, "click to de-select sheet 3");
  f.click(0);
  f.click(1);
  EXPECT_FALSE(p.pd.getSel(0));
  EXPECT_FALSE(p.pd.getSel(1));
  EXPECT_TRUE(f.all->enabled());
  EXPECT_EQ(f.print->caption(), "Print selected sheets");
  EXPECT_TRUE(f.print->enabled());
  const TPoint c1 = f.centre(0);
  p.doMouseMove(c1.x + 1, c1.y);
  EXPECT_EQ(p.hintText, "click to select sheet 1");
  // Outside the page nothing changes.
  p.doMouseDown(1, 1);
  EXPECT_EQ(p.pd.getSelCount(), 2);
  p.deselectAll();
  EXPECT_FALSE(f.print->enabled());
  EXPECT_FALSE(f.none->enabled());
  p.selectAll();
  EXPECT_EQ(f.print->caption(), "Print all 4 sheets");
}

// Three copies of two selected sheets are six one-page PDF jobs of the
// paper's size; a job the printer refuses ends the printing there.
TEST(PosterPanel, CopiesOfSelectedSheetsAreJobsAndARefusalStops) {
  KV_NEED_TOOL("pdfinfo");
  PosterFixture f(297, 420);
  TposterPanel& p = *f.panel;
  f.click(0);
  f.click(3);
  ASSERT_EQ(p.pd.getSelCount(), 2);
  std::vector<std::string> pages;
  std::string why;
  ASSERT_TRUE(p.printSelected(
      3, 100, 600,
      [&](const std::string& pdf, std::string&) {
        pages.push_back(kvtest::runTool({"pdfinfo", pdf}).out);
        return true;
      },
      why))
      << why;
  ASSERT_EQ(pages.size(), 6u);
  for (const std::string& info : pages)
    EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;
  int32_t sent = 0;
  EXPECT_FALSE(p.printSelected(
      3, 100, 600,
      [&](const std::string&, std::string& e) {
        if (++sent < 3) return true;
        e = "The printer or class is not accepting jobs";
        return false;
      },
      why));
  EXPECT_EQ(sent, 3);
  EXPECT_EQ(why, "The printer or class is not accepting jobs");
  for (const auto& e : std::filesystem::directory_iterator(os.tempdir()))
    EXPECT_NE(e.path().filename().string().rfind("korvane-print-", 0), 0u) << e.path();
}
