// The token panels of the project flavour, whose host (the Page tab's
// tokens section) is not in the program yet, on a real X server: the
// project's rows are selected and edited with the pointer and the keys, the
// custom and fixed rows are not; imports merge by name; the export row
// follows the project's tokens; the only token deleted leaves nothing
// selected.
#include "page/model/ui/r_tokenPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "page/model/r_tokenMan.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

class RealXTokenPanel : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    dir = kvtest::freshDir("tokenpanel");
    ASSERT_TRUE(kvtest::writeFile(dir + "system.tokens", "county=Fife\r\n"));
    tokenman = std::make_unique<TtokenMan>(dir + "system.tokens", false);
    project = {"river=Tay"};
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 760, 420);
    panel = new TtokenPanel(form.get(), true);
    panel->SetBounds(0, 0, 200, panel->Height());
    page = new TtokenPage(form.get(), true);
    page->projectList = &project;
    panel->tokenpage = page;
    page->SetBounds(200, 0, 560, 420);
    panel->SetBounds(0, 0, 200, panel->Height() + 1);
    form->Show();
    Application().SetMainForm(form.get());
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    kvui::settle();
  }
  void TearDown() override {
    kvui::RealXTest::TearDown();
    form.reset();
    tokenman.reset();
  }
  bool clickRow(int row) {
    const TRect r = page->listBox->ItemRect(row);
    return kvui::xClick(*page->listBox, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  bool clickButton(Tcontrol& b) { return kvui::xClick(b, b.Width() / 2, b.Height() / 2); }
  std::string dir;
  TStrings project;
  std::unique_ptr<Tform> form;
  TtokenPanel* panel = nullptr;
  TtokenPage* page = nullptr;
};

} // namespace

TEST(XvfbTokenPanel, TheProjectFlavourWithThePointerAndKeys) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXTokenPanel.*", 2));
}

TEST_F(RealXTokenPanel, ProjectRowsEditedCustomAndFixedRowsOnlyShown) {
  // river (project), county (custom), then the fixed tokens.
  ASSERT_EQ(page->listBox->Count(), 2 + int32_t(tokenman->fixed.size()));
  EXPECT_EQ(page->listBox->Strings(0), "river=Tay");
  for (int row : {1, 3}) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(clickRow(row));
    kvui::settle();
    EXPECT_EQ(page->listBox->ItemIndex(), -1);
    EXPECT_FALSE(page->delBut->Enabled());
    EXPECT_FALSE(page->keyedit->enabled());
  }
  ASSERT_TRUE(clickRow(0));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->listBox->ItemIndex() == 0; }, 10000));
  EXPECT_EQ(page->key(), "river");
  EXPECT_EQ(page->value(), "Tay");
  EXPECT_TRUE(page->delBut->Enabled());
  // A new token after the project's own, named and valued by typing; a name
  // with '<' is refused and the last good one kept.
  ASSERT_TRUE(clickButton(*page->addBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return project.size() == 2; }, 10000));
  EXPECT_EQ(page->listBox->ItemIndex(), 1);
  EXPECT_EQ(page->listBox->Strings(1), "new=");
  Tedit* name = page->keyedit->edit;
  Tedit* value = page->valueedit->edit;
  ASSERT_TRUE(name && value);
  ASSERT_TRUE(kvui::xClick(*name, 10, name->Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return name->Focused(); }, 10000));
  ASSERT_TRUE(kvui::xdo({"key", "ctrl+a"}));
  ASSERT_TRUE(kvui::xdo({"type", "--delay", "40", "glen<"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return name->text() == "glen<"; }, 10000));
  EXPECT_EQ(page->key(), "glen");
  EXPECT_NE(page->refusal.find("<"), std::string::npos) << page->refusal;
  ASSERT_TRUE(kvui::xdo({"key", "BackSpace"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->refusal.empty(); }, 10000));
  ASSERT_TRUE(kvui::xClick(*value, 10, value->Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return value->Focused(); }, 10000));
  ASSERT_TRUE(kvui::xdo({"type", "--delay", "40", "Coe"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return project[1] == "glen=Coe"; }, 10000)) << project[1];
  EXPECT_EQ(page->listBox->Strings(1), "glen=Coe");
  // The custom list is untouched by the project's edits.
  EXPECT_FALSE(tokenman->changed);
  EXPECT_EQ(tokenman->list, TStrings{"county=Fife"});

  // An import merges: river's line replaced where it stands, new names
  // appended, the line naming no token skipped and counted.
  ASSERT_TRUE(kvtest::writeFile(dir + "more.ZQtokens",
                                "river=Dee\r\nbad=name=x\r\n<no>=1\r\nloch=Ness\r\n"));
  int32_t skipped = -1;
  ASSERT_TRUE(panel->importFrom(dir + "more.ZQtokens", skipped)) << panel->err();
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(project, (TStrings{"river=Dee", "glen=Coe", "bad=name=x", "loch=Ness"}));
  // The custom tokens come in the same way.
  tokenman->list = {"glen=Etive"};
  panel->doClick(3);
  EXPECT_EQ(project, (TStrings{"river=Dee", "glen=Etive", "bad=name=x", "loch=Ness"}));
  EXPECT_EQ(page->listBox->Strings(1), "glen=Etive");
  ASSERT_TRUE(panel->exportTo(dir + "out.ZQtokens")) << panel->err();
  EXPECT_EQ(kvtest::readFile(dir + "out.ZQtokens"),
            "river=Dee\r\nglen=Etive\r\nbad=name=x\r\nloch=Ness\r\n");
}

TEST_F(RealXTokenPanel, TheOnlyTokenDeletedLeavesNothingAndTheExportRowOff) {
  Tsidemenu& menu = *panel->sidemenu;
  EXPECT_TRUE(menu.getitem(0)->enabled());
  EXPECT_EQ(menu.getitem(0)->caption(), osText().wd("print", "export project tokens"));
  ASSERT_TRUE(clickRow(0));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->listBox->ItemIndex() == 0; }, 10000));
  ASSERT_TRUE(clickButton(*page->delBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return project.empty(); }, 10000));
  EXPECT_EQ(page->listBox->ItemIndex(), -1);
  EXPECT_FALSE(page->delBut->Enabled());
  EXPECT_EQ(page->listBox->Strings(0), "county=Fife");
  EXPECT_FALSE(menu.getitem(0)->enabled());
  EXPECT_TRUE(menu.getitem(2)->enabled());
}
