// The terrain shading options in a real window on an X server, driven by
// the pointer (xdotool): pages made when their tabs are first chosen, the
// contour spacing list, default settings, and settings saved to and loaded
// from ".terstyle" files (judged by Python's configparser).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "terrain/r_slope.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/controls/r_edit_tabs.h"
#include "utilities/terrain/r_slopeOptions.h"

using namespace korvane;

namespace {

class RealXSlopeOptions : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    createOs();
    slope.reset();
    form = std::make_unique<Tform>();
    form->SetBounds(60, 60, 420, 330);
    opts = new TslopeOptions(form.get());
    opts->SetBounds(0, 0, 400, 300);
    form->Show();
    Application().SetMainForm(form.get());
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    kvui::settle();
  }
  void TearDown() override {
    r_edit::onFileButtonShowing = nullptr;
    Application().SetMainForm(nullptr);
    form.reset();
    slope.reset();
    kvui::RealXTest::TearDown();
  }
  // A click on the tab of an id, as the user makes it.
  bool clickTab(int32_t id) {
    Ttab* t = opts->tabs->getIDtab(id);
    if (!t) return false;
    const TRect& b = t->tabbox;
    return kvui::xClick(*opts->tabs, (b.left + b.right) / 2, (b.top + b.bottom) / 2) &&
           kvui::pumpUntil([&] { return opts->tabs->selectedTab() == t; }, 20000);
  }
  bool clickControl(Tcontrol& c) { return kvui::xClick(c, c.Width() / 2, c.Height() / 2); }
  // Answers the next file dialog with a name in a folder.
  void answerFile(const std::string& dir, const std::string& name) {
    r_edit::onFileButtonShowing = [dir, name](TfilePicker& p) {
      p.setPath(dir.substr(0, dir.size() - 1));
      p.edit->setText(name);
      p.click(p.edit);
      p.okClicked();
      if (p.dlg->ModalResult() == mrNone) p.dlg->cancel();
    };
  }

  std::unique_ptr<Tform> form;
  TslopeOptions* opts = nullptr;
};

// The keys of a file's section in order, as configparser reads them.
std::string sectionKeys(const std::string& file, const std::string& section) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.optionxform=str\nc.read(sys.argv[1],encoding='utf-8')\n"
       "print('|'.join(c.options(sys.argv[2])) if c.has_section(sys.argv[2]) else '<none>',"
       "end='')\n",
       file, section});
  return r.exitCode == 0 ? r.out : "python: " + r.err;
}

} // namespace

TEST(XvfbSlopeOptions, ThePagesOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("python3");
  EXPECT_TRUE(kvui::runRealXChild("RealXSlopeOptions.*", 3));
}

// Pages are made as their tabs are first chosen; the spacing list is filled
// once; a stored spacing the list does not hold leaves it unselected, until
// the user picks one.
TEST_F(RealXSlopeOptions, PagesAreMadeOnFirstUseAndTheSpacingListIsFilledOnce) {
  ASSERT_NE(slope, nullptr); // the panel made the model it edits
  EXPECT_NE(opts->altPage, nullptr);
  for (int32_t id = 2; id <= 5; ++id) EXPECT_EQ(opts->page(id), nullptr) << id;
  slope->contourSpacing = 3;
  ASSERT_TRUE(clickTab(3));
  ASSERT_NE(opts->contourPage, nullptr);
  EXPECT_TRUE(opts->contourPage->Visible());
  EXPECT_FALSE(opts->altPage->Visible());
  TcomboBox& list = *opts->contourPage->spaceBox;
  EXPECT_EQ(list.Items().size(), 8u);
  EXPECT_EQ(list.getselId(), -1);
  ASSERT_TRUE(clickTab(1));
  ASSERT_TRUE(clickTab(3));
  EXPECT_EQ(opts->contourPage->fills, 1);
  EXPECT_EQ(list.Items().size(), 8u);
  EXPECT_EQ(slope->contourSpacing, 3u);
  // The user picks 10 m from the list (its fourth row).
  ASSERT_TRUE(kvui::xChoose(list, 3));
  EXPECT_EQ(list.getselId(), 10);
  EXPECT_EQ(slope->contourSpacing, 10u);
  // Unchecking "show contours" switches the page's controls off and asks for an Update.
  opts->updateBut->setEnabled(false);
  ASSERT_TRUE(clickControl(*opts->contourPage->showBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !slope->withContours; }, 20000));
  EXPECT_FALSE(list.Enabled());
  EXPECT_TRUE(opts->updateBut->enabled());
  EXPECT_FALSE(opts->saveBut->enabled());
  // Update hands the model to the owner and turns the buttons round.
  Tslope* updated = nullptr;
  opts->onNeedUpdate = [&](TzqObject* s) { updated = static_cast<Tslope*>(s); };
  ASSERT_TRUE(clickControl(*opts->updateBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return updated != nullptr; }, 20000));
  EXPECT_EQ(updated, slope.get());
  EXPECT_FALSE(opts->updateBut->enabled());
  EXPECT_TRUE(opts->saveBut->enabled());
  // The other tabs make their pages, each showing the model.
  slope->withForce = true;
  ASSERT_TRUE(clickTab(5));
  ASSERT_NE(opts->forcepage, nullptr);
  EXPECT_TRUE(opts->forcepage->showBox->checked());
  ASSERT_TRUE(clickTab(2));
  ASSERT_TRUE(clickTab(4));
  EXPECT_NE(opts->slopepage, nullptr);
  EXPECT_NE(opts->catchPage, nullptr);
}

// "Default settings" resets every setting and keeps the shadow colour.
TEST_F(RealXSlopeOptions, DefaultSettingsKeepTheShadowColour) {
  slope->slopeColour = 0x123456;
  slope->altPercent = 90;
  slope->contourSpacing = 50;
  slope->withForce = true;
  slope->m150 = 0x010203;
  opts->updateBut->setEnabled(false);
  ASSERT_TRUE(clickControl(*opts->altPage->defaultBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return slope->altPercent == 30; }, 20000));
  EXPECT_EQ(slope->contourSpacing, 5u);
  EXPECT_FALSE(slope->withForce);
  EXPECT_EQ(slope->slopeColour, 0x123456);
  EXPECT_EQ(opts->altPage->but[2]->getcolI(), 100 | (210 << 8) | (50 << 16));
  EXPECT_TRUE(opts->updateBut->enabled());
}

// "Save settings" writes the 26 keys to a ".terstyle" file's section
// "slope"; "Load settings" reads another one, refreshes the altitude page
// and enables Update.
TEST_F(RealXSlopeOptions, SettingsAreSavedAndLoadedAsTerrainStyleFiles) {
  const std::string dir = kvtest::freshDir("slopeoptions");
  slope->m1000 = 0x0A0B0C;
  answerFile(dir, "mine.terstyle");
  ASSERT_TRUE(clickControl(*opts->altPage->saveBut));
  ASSERT_TRUE(
      kvui::pumpUntil([&] { return std::filesystem::exists(dir + "mine.terstyle"); }, 30000));
  std::string want;
  for (const std::string& k : Tslope::saveOrder()) want += (want.empty() ? "" : "|") + k;
  EXPECT_EQ(sectionKeys(dir + "mine.terstyle", "slope"), want);
  EXPECT_EQ(std::count(want.begin(), want.end(), '|'), 25);

  ASSERT_TRUE(kvtest::writeFile(dir + "other.terstyle",
                                "[slope]\nalt 0=1,2,3\nwith altitude=yes\nalt percent=66\n"));
  opts->updateBut->setEnabled(false);
  answerFile(dir, "other.terstyle");
  ASSERT_TRUE(clickControl(*opts->altPage->loadBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return slope->altPercent == 66; }, 30000));
  EXPECT_EQ(opts->altPage->but[1]->getcolI(), 1 | (2 << 8) | (3 << 16));
  EXPECT_EQ(slope->m1000, 216 | (208 << 8) | (255 << 16)); // missing keys read as defaults
  EXPECT_EQ(opts->altPage->intensityBox->getPosi(), 66);
  EXPECT_TRUE(opts->updateBut->enabled());
}
