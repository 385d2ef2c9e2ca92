// The print panel over a printer access of the test's own (the program's
// printer access over CUPS is not built yet, so the panel is reached only
// as a component): qualities, poster mode, the trim and overlap refusals,
// copies of selected sheets as jobs and a refused job's message.
#include "page/design/r_printPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "page/design/r_posterPanel.h"
#include "page/model/r_furniture.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_sidePanel.h"

using namespace korvane;

namespace {

struct PrintFixture {
  Tfurniture page;
  std::unique_ptr<Tform> form;
  TsideBar* bar = nullptr; // a child of the form
  TprintPanel* panel = nullptr;
  bool landscape = false;
  std::vector<std::string> jobs;
  std::string refuse; // the printer's message for every job; empty: accepted
  PrintFixture(double w, double h, int32_t storedDpi = 200) {
    createOs();
    Application().Initialize();
    os.setTempDir(kvtest::freshDir("print-panel-tmp")); // the jobs' folders, the test's own
    messageMode = TmessageMode::headless;
    settings().writeInteger("preferences", "dpi", storedDpi);
    page.root->fwidth = w;
    page.root->fheight = h;
    TprintPanel::getPrinter = [this](TprinterInfo& p) {
      p.name = "test-a4";
      p.paperName = landscape ? "A4 (landscape)" : "A4 (portrait)";
      p.paperWidth = landscape ? 297 : 210;
      p.paperHeight = landscape ? 210 : 297;
      p.dpi = 600;
      p.landscape = landscape;
      return true;
    };
    TprintPanel::setLandscape = [this](bool l) { landscape = l; };
    TprintPanel::sendJob = [this](const std::string& pdf, std::string& why) {
      if (!refuse.empty()) {
        why = refuse;
        return false;
      }
      jobs.push_back(pdf);
      return true;
    };
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 300, 700);
    bar = new TsideBar(form.get());
    TsideItem* s = bar->add("Print", 4);
    panel = new TprintPanel(form.get());
    panel->furniture = &page;
    panel->root = page.root.get();
    panel->SetBounds(0, 0, 280, panel->Height());
    panel->si = s;
    panel->refreshDpi();
  }
  ~PrintFixture() {
    TprintPanel::getPrinter = nullptr;
    TprintPanel::setLandscape = nullptr;
    TprintPanel::sendJob = nullptr;
    messageMode = TmessageMode::automatic;
  }
};

} // namespace

TEST(PrintPanel, QualitiesAndPosterModeFollowThePrinter) {
  PrintFixture f(210, 297, 1200);
  EXPECT_EQ(f.panel->dpiBox->getbartext(), "150|200|300|450|600|");
  EXPECT_EQ(f.panel->dpi, 150);
  EXPECT_FALSE(f.panel->fposterMode);
  f.panel->landBox->setchecked(true);
  f.panel->doClick(f.panel->landBox);
  EXPECT_TRUE(f.landscape);
  EXPECT_TRUE(f.panel->fposterMode);
  ASSERT_NE(f.panel->posterPanel, nullptr);
}

TEST(PrintPanel, TrimAndOverlapTextsAreRefusedAsTyped) {
  PrintFixture f(297, 420);
  ASSERT_TRUE(f.panel->fposterMode);
  EXPECT_EQ(f.panel->posterPanel->pd.count(), 4);
  const struct {
    const char* id;
    bool trim;
    const char* text;
    bool taken;
  } cases[] = {
      {"trim-3", true, "3", true},          {"trim--1", true, "-1", false},
      {"trim-200", true, "200", false},     {"trim-nan", true, "nan", false},
      {"overlap-inf", false, "inf", false}, {"overlap-1e308", false, "1e308", false},
      {"overlap-empty", false, "", false},  {"overlap-8", false, "8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tedit* e = c.trim ? f.panel->trimEdit : f.panel->overLapEdit;
    const double before = c.trim ? f.page.trimMM : f.page.overlapMM;
    e->setText(c.text);
    f.panel->doClick(e);
    EXPECT_EQ(f.panel->lastMessage.empty(), c.taken) << f.panel->lastMessage;
    const double after = c.trim ? f.page.trimMM : f.page.overlapMM;
    if (c.taken)
      EXPECT_EQ(after, std::stod(c.text));
    else
      EXPECT_EQ(after, before);
    EXPECT_EQ(e->text(), os.DoubleToStrUK(after, 2));
    EXPECT_GE(f.panel->posterPanel->pd.count(), 2);
  }
}

TEST(PrintPanel, CopiesOfSelectedSheetsAndARefusedJob) {
  PrintFixture f(420, 297);
  f.landscape = true; // the Page tab sets landscape for a page wider than high
  f.panel->refreshDpi();
  ASSERT_TRUE(f.panel->fposterMode);
  TposterPanel& p = *f.panel->posterPanel;
  ASSERT_EQ(p.pd.count(), 4);
  p.pd.setSel(1, false);
  p.pd.setSel(2, false);
  f.panel->copiesBox->setselid(3);
  f.panel->doClick(f.panel->copiesBox);
  EXPECT_EQ(f.panel->copies, 3);
  EXPECT_TRUE(f.panel->print());
  EXPECT_EQ(f.jobs.size(), 6u);
  f.jobs.clear();
  f.refuse = "The printer or class is not accepting jobs";
  EXPECT_FALSE(f.panel->print());
  EXPECT_TRUE(f.jobs.empty());
  EXPECT_NE(f.panel->lastMessage.find("not accepting jobs"), std::string::npos);
  // One A4 page on A4 paper: one job per copy.
  PrintFixture g(210, 297);
  g.panel->copiesBox->setselid(2);
  g.panel->doClick(g.panel->copiesBox);
  EXPECT_TRUE(g.panel->print());
  EXPECT_EQ(g.jobs.size(), 2u);
}
