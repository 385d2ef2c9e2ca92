// The print panel's "Landscape orientation" box and its paper line name one
// orientation: the printer's, also after the printer was turned elsewhere
// (the page turns the paper to itself) and the panel is entered again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/r_base.h"
#include "page/design/r_printPanel.h"
#include "page/model/r_furniture.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"

using namespace korvane;

TEST(PrintPanelOrientation, TheBoxFollowsThePrintersOrientation) {
  createOs();
  Application().Initialize();
  os.setTempDir(kvtest::freshDir("print-orientation-tmp"));
  bool landscape = false;
  TprintPanel::getPrinter = [&](TprinterInfo& p) {
    p.name = "test-a4";
    p.paperName = landscape ? "A4 (landscape)" : "A4 (portrait)";
    p.paperWidth = landscape ? 297 : 210;
    p.paperHeight = landscape ? 210 : 297;
    p.dpi = 600;
    p.landscape = landscape;
    return true;
  };
  TprintPanel::setLandscape = [&](bool l) { landscape = l; };
  struct Reset {
    ~Reset() {
      TprintPanel::getPrinter = nullptr;
      TprintPanel::setLandscape = nullptr;
    }
  } reset;
  Tfurniture page;
  page.root->fwidth = 297;
  page.root->fheight = 210;
  auto form = std::make_unique<Tform>();
  form->SetBounds(0, 0, 300, 700);
  TsideBar* bar = new TsideBar(form.get());
  TsideItem* s = bar->add("Print", 4);
  TprintPanel* panel = new TprintPanel(form.get());
  panel->furniture = &page;
  panel->root = page.root.get();
  panel->SetBounds(0, 0, 280, panel->Height());
  panel->si = s;
  panel->refreshDpi();
  const struct {
    const char* id;
    bool turned; // the printer's orientation set outside the panel
  } steps[] = {{"orient-1 turned to landscape", true}, {"orient-2 back to portrait", false}};
  for (const auto& st : steps) {
    SCOPED_TRACE(st.id);
    landscape = st.turned;
    panel->reenter();
    EXPECT_EQ(panel->landBox->checked(), st.turned);
    EXPECT_EQ(panel->printer.paperName.find("(landscape)") != std::string::npos,
              panel->landBox->checked());
  }
  // Ticking the box turns the printer and the text with it.
  panel->landBox->setchecked(true);
  panel->doClick(panel->landBox);
  EXPECT_TRUE(landscape);
  EXPECT_EQ(panel->printer.paperName, "A4 (landscape)");
  EXPECT_TRUE(panel->landBox->checked());
}

// Without a printer the box still names the orientation the paper line
// shows, and "Change or edit printer" says why it has nothing to open.
TEST(PrintPanelOrientation, WithoutAPrinterTheBoxAndTheEditButtonSayWhatIs) {
  createOs();
  Application().Initialize();
  os.setTempDir(kvtest::freshDir("print-noprinter-tmp"));
  int setUps = 0;
  TprintPanel::getPrinter = [](TprinterInfo& p) {
    p.paperName = "A4 (landscape)";
    p.paperWidth = 297;
    p.paperHeight = 210;
    p.landscape = true;
    return false;
  };
  TprintPanel::setUpPrinter = [&] {
    ++setUps;
    return false;
  };
  struct Reset {
    ~Reset() {
      TprintPanel::getPrinter = nullptr;
      TprintPanel::setUpPrinter = nullptr;
    }
  } reset;
  Tfurniture page;
  page.root->fwidth = 297;
  page.root->fheight = 210;
  auto form = std::make_unique<Tform>();
  form->SetBounds(0, 0, 300, 700);
  TsideBar* bar = new TsideBar(form.get());
  TsideItem* s = bar->add("Print", 4);
  TprintPanel* panel = new TprintPanel(form.get());
  panel->furniture = &page;
  panel->root = page.root.get();
  panel->SetBounds(0, 0, 280, panel->Height());
  panel->si = s;
  panel->refreshDpi();
  EXPECT_TRUE(panel->landBox->checked());
  EXPECT_TRUE(panel->printer.name.empty());
  panel->doClick(panel->editBut);
  EXPECT_EQ(setUps, 0);
  EXPECT_NE(panel->lastMessage.find("No printer is set up"), std::string::npos)
      << panel->lastMessage;
}
