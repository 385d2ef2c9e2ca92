// The drawing restyle panel: tabs by the object types present, the
// templates' styles reaching only the objects the criteria pick, the file
// read back after "Update file", a failed write reported, and a style
// imported from a ".styles" file leaving that file's bytes alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "platform/vcl/controls.h"
#include "selection/ui/r_draStylePanel.h"
#include "selection/ui/r_gobSelectPage.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class DraStylePanel : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    dir = kvtest::freshDir("drastyle");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 400, 600);
    form->Show();
    engine = std::make_unique<TmicroStyle>("");
    panel = new TdraStylePanel(form.get(), engine.get());
    panel->SetBounds(0, 0, 300, 560);
    panel->onMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  // Ten squares, each with its own fill colour as its own style.
  void tenPolygons() {
    for (int i = 0; i < 10; ++i) {
      const double x = 20.0 * i;
      Tgob* ob = g.getItem(
          g.add(o_polyGon, Txyvalues{{x, 0}, {x, 10}, {x + 10, 10}, {x + 10, 0}, {x, 0}}));
      ob->microstyle = {TPoint{fill_colour, 0x100 + i}};
      ob->uid = 500 + uint32_t(i);
    }
  }
  // The panel and its editors go with the form, before the engine they use.
  void TearDown() override { form.reset(); }
  std::string dir;
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
  TdraStylePanel* panel = nullptr;
  TgobArray g;
  std::vector<std::string> messages;
};

} // namespace

TEST_F(DraStylePanel, TabsFollowTheTypesTheDrawingHolds) {
  g.add(o_line, Txyvalues{{0, 0}, {10, 10}});
  g.add(o_line, Txyvalues{{0, 5}, {10, 0}});
  panel->setG(&g);
  EXPECT_EQ(panel->tabNames(), (std::vector<std::string>{"select", ObTypeStr(o_line)}));
  EXPECT_FALSE(panel->selectTab(o_polyGon));
  EXPECT_TRUE(panel->selectTab(o_line));
  ASSERT_NE(panel->linePage, nullptr);

  // A second drawing keeps the line page but empties its template.
  panel->linePage->templateObject().microstyle = {TPoint{line_width, 30}};
  TgobArray g2;
  g2.add(o_line, Txyvalues{{0, 0}, {1, 1}});
  g2.add(o_point, Txyvalues{{3, 3}});
  TdraStyleItem* kept = panel->linePage;
  panel->setG(&g2);
  EXPECT_EQ(panel->linePage, kept);
  EXPECT_TRUE(kept->templateObject().microstyle.empty());
  EXPECT_EQ(panel->tabNames(),
            (std::vector<std::string>{"select", ObTypeStr(o_line), ObTypeStr(o_point)}));
}

// Criteria that pick two of ten: "Refresh preview" restyles just those two;
// "Update file" then the file read again gives the two with the template's
// list and the rest as they were, every uid kept.
TEST_F(DraStylePanel, CriteriaLimitTheRestyleAndTheFileReadsBack) {
  tenPolygons();
  const std::string file = dir + "ten.dra";
  ASSERT_TRUE(writeDrawingFile(g, file));
  panel->setFilename(file);
  panel->setG(&g);
  ASSERT_NE(panel->selectPage, nullptr);
  EXPECT_FALSE(panel->updateBut->Enabled());
  panel->selectPage->applyPicked({2, 7}, true);
  EXPECT_TRUE(panel->refreshBut->Enabled()) << "a changed selection enables both buttons";
  EXPECT_TRUE(panel->updateBut->Enabled());
  ASSERT_TRUE(panel->selectTab(o_polyGon));
  const Tpoints style{TPoint{fill_colour, 0x00FF00}, TPoint{line_width, 12}};
  panel->polyPage->templateObject().microstyle = style;
  int redraws = 0;
  panel->onNeedRedraw = [&] { ++redraws; };
  panel->refreshPreview();
  EXPECT_EQ(redraws, 1);
  EXPECT_FALSE(panel->refreshBut->Enabled());
  ASSERT_TRUE(panel->updateFile()) << panel->lastError;

  TgobArray back;
  ASSERT_TRUE(readDrawingFile(back, file));
  ASSERT_EQ(back.count(), 10);
  for (int32_t i = 0; i < 10; ++i) {
    Tgob* ob = back.getItem(i);
    SCOPED_TRACE(i);
    if (i == 2 || i == 7)
      EXPECT_EQ(ob->microstyle, style);
    else
      EXPECT_EQ(ob->microstyle, (Tpoints{TPoint{fill_colour, 0x100 + i}}));
    EXPECT_EQ(ob->uid, 500u + uint32_t(i));
  }

  // No criteria: every polygon; an empty template clears their own lists.
  panel->selectPage->clearAll();
  panel->polyPage->clear();
  panel->refreshPreview();
  for (int32_t i = 0; i < 10; ++i) EXPECT_TRUE(g.getItem(i)->microstyle.empty()) << i;
}

TEST_F(DraStylePanel, AFailedWriteIsReportedAndLeavesTheFileWhole) {
  tenPolygons();
  const std::string file = dir + "kept.dra";
  ASSERT_TRUE(writeDrawingFile(g, file));
  const std::string before = kvtest::readFile(file);
  panel->setG(&g);
  panel->setFilename(dir + "no such folder/x.dra");
  EXPECT_FALSE(panel->updateFile());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("no such folder/x.dra"), std::string::npos) << messages[0];
  EXPECT_EQ(kvtest::readFile(file), before);
}

// "Import style" from a ".styles" file: only that type's styles are
// offered, the picked one becomes the template's list, and the file's
// bytes stay as they were; a type the file lacks says so.
TEST_F(DraStylePanel, ImportFromAStyleFileLeavesItsBytes) {
  const std::string set = dir + "set.styles";
  {
    TmicroStyle ms("");
    TmicroLibrary& lib = ms.library();
    TmicroLibraryItem* a = lib.getItem(lib.add(o_polyGon));
    a->name = "Marsh";
    a->setvalue(fill_colour, 0x336699);
    TmicroLibraryItem* b = lib.getItem(lib.add(o_line));
    b->name = "Path";
    b->setvalue(line_width, 7);
    ASSERT_TRUE(lib.savetofile(set));
  }
  const std::string bytes = kvtest::readFile(set);
  tenPolygons();
  panel->setG(&g);
  ASSERT_TRUE(panel->selectTab(o_polyGon));
  TdraStyleItem* page = panel->polyPage;
  page->onMessage = [this](const std::string& m) { messages.push_back(m); };
  std::vector<std::string> offered;
  page->onPickStyle = [&](TmicroStyle&, const std::vector<TmicroLibraryItem*>& styles) {
    for (auto* s : styles) offered.push_back(s->name);
    return 0;
  };
  ASSERT_TRUE(page->importStyle(set));
  EXPECT_EQ(offered, std::vector<std::string>{"Marsh"});
  ASSERT_EQ(page->templateObject().microstyle.size(), 1u);
  EXPECT_EQ(page->templateObject().microstyle[0], (TPoint{fill_colour, 0x336699}));
  EXPECT_TRUE(panel->refreshBut->Enabled());
  EXPECT_EQ(kvtest::readFile(set), bytes);

  TgobArray pts;
  pts.add(o_point, Txyvalues{{1, 1}});
  panel->setG(&pts);
  ASSERT_TRUE(panel->selectTab(o_point));
  panel->pointPage->onMessage = [this](const std::string& m) { messages.push_back(m); };
  EXPECT_FALSE(panel->pointPage->importStyle(set));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "No point styles found");
  EXPECT_EQ(kvtest::readFile(set), bytes);
  panel->setG(nullptr);
}
