// The Resources tab's pick-list panel and page: export and import (UTF-8,
// values that begin with "["), names made unused, the page's edits, the
// question before a list is deleted, and hostile import files.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/r_base.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/controls.h"
#include "tables/ui/r_pickListPanel.h"
#include "tables/r_pickLists.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

class PickListPanelTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    dir = kvtest::freshDir("plpanel");
    saved = pickListMan;
    man = std::make_unique<TpickListMan>(dir + "pickLists.txt", true);
    pickListMan = man.get();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 800, 600);
    panel = new TpickListPanel(form.get());
    page = new TpicklistPage(form.get());
    page->SetBounds(300, 0, 500, 600);
    panel->picklistPage = page;
    page->panel = panel;
    panel->askFile = [this](bool, std::string& f) {
      f = file;
      return !file.empty();
    };
    panel->ask = [this](const std::string& q) {
      questions.push_back(q);
      return answer;
    };
  }
  void TearDown() override {
    form.reset();
    pickListMan = saved;
  }
  std::string dir, file;
  TpickListMan* saved = nullptr;
  std::unique_ptr<TpickListMan> man;
  std::unique_ptr<Tform> form;
  TpickListPanel* panel = nullptr;
  TpicklistPage* page = nullptr;
  std::vector<std::string> questions;
  bool answer = true;
};

TEST_F(PickListPanelTest, ExportIsUtf8AndImportsBackAsASecondListWithItsValues) {
  KV_NEED_TOOL("python3");
  man->addItems("Rhyd", {"Ŵyn", "[not a list]", "\\back", "plain"});
  man->current = man->find("Rhyd");
  file = dir + "out.txt";
  panel->doChoice(4, 4);
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import sys; print('|'.join(open(sys.argv[1], encoding='utf-8').read().splitlines()))",
       file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "[Rhyd]|Ŵyn|\\[not a list]|\\\\back|plain\n");
  panel->doChoice(5, 5);
  const int32_t i = man->find("Rhyd (1)");
  ASSERT_GE(i, 0);
  EXPECT_EQ(*man->getitem(i), (TStrings{"Ŵyn", "[not a list]", "\\back", "plain"}));
  EXPECT_EQ(man->current, i);
  EXPECT_TRUE(page->Visible());
}

TEST_F(PickListPanelTest, ImportNamesGroupsAsThePartSaysAndSkipsEmptyOnes) {
  man->addItems("Roads", {"A1"});
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, TStrings>> expect; // lists made
  } cases[] = {
      {"a\r\nb\r\n[Roads]\r\nM4\r\n[Rivers]\r\nTay\r\n[Empty]\r\n",
       {{"unnamed", {"a", "b"}}, {"Roads (1)", {"M4"}}, {"Rivers", {"Tay"}}}},
      {"", {}},
      {"[Only]\n[Names]\n", {}},
  };
  for (const Case& c : cases) {
    const int32_t before = man->count();
    file = dir + "in.txt";
    ASSERT_TRUE(kvtest::writeFile(file, c.text));
    man->current = -1;
    panel->doChoice(5, 5);
    EXPECT_EQ(man->count() - before, int32_t(c.expect.size())) << c.text;
    for (const auto& [name, values] : c.expect) {
      const int32_t i = man->find(name);
      ASSERT_GE(i, 0) << name;
      EXPECT_EQ(*man->getitem(i), values) << name;
    }
    if (!c.expect.empty()) {
      EXPECT_EQ(man->getname(man->current), c.expect[0].first);
    } else {
      EXPECT_EQ(man->current, -1);
      EXPECT_FALSE(page->Visible());
    }
    for (const auto& e : c.expect) man->del(man->find(e.first));
  }
}

TEST_F(PickListPanelTest, DeleteAsksNamingTheListAndItsValues) {
  man->addItems("Trees", {"oak", "ash"});
  man->current = man->find("Trees");
  answer = false;
  panel->doChoice(3, 3);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("\"Trees\" (2"), std::string::npos) << questions[0];
  EXPECT_GE(man->find("Trees"), 0);
  answer = true;
  panel->doChoice(3, 3);
  EXPECT_LT(man->find("Trees"), 0);
  EXPECT_FALSE(page->Visible());
}

TEST_F(PickListPanelTest, ThePageAddsPastesMovesSortsAndRenames) {
  // As the user types: the text, then the box's change.
  auto type = [](Tedit* e, const std::string& t) {
    e->setText(t);
    e->ForceChange();
  };
  man->addItems("a", {"x"});
  man->addItems("c", {"x"});
  man->addItems("b", {"x"});
  man->current = man->find("b");
  page->loadcurrent();
  ASSERT_TRUE(page->Visible());
  // Renaming b to d moves it after c; typing on renames the same list.
  type(page->listEdit, "d");
  type(page->listEdit, "dd");
  EXPECT_EQ(man->getname(man->current), "dd");
  EXPECT_LT(man->find("b"), 0);
  page->deleteItem();
  page->addItem();
  type(page->itemEdit, "zebra");
  Clipboard().SetAsText("apple\r\nmango\r\n");
  page->listBox->SetItemIndex(-1);
  page->listClicked();
  page->paste();
  EXPECT_EQ(*man->getitem(man->current), (TStrings{"zebra", "apple", "mango"}));
  page->listBox->SetItemIndex(2);
  page->listClicked();
  page->moveItem(-1);
  EXPECT_EQ(*man->getitem(man->current), (TStrings{"zebra", "mango", "apple"}));
  page->sortList();
  EXPECT_EQ(*man->getitem(man->current), (TStrings{"apple", "mango", "zebra"}));
  EXPECT_TRUE(man->changed());
  // Deleting the only value leaves the list open and "Delete item" off.
  panel->doChoice(1, 1);
  page->addItem();
  page->deleteItem();
  EXPECT_TRUE(page->Visible());
  EXPECT_EQ(page->listBox->Count(), 0);
  EXPECT_FALSE(page->delBut->enabled());
}

TEST(PickListImport, HostileTextsReadInLinearTimeAndBoundedMemory) {
  createOs();
  struct Case {
    const char* what;
    std::string text;
    size_t groups, values;
  };
  std::string manyBrackets;
  manyBrackets.reserve(2000000);
  for (int i = 0; i < 1000000; ++i) manyBrackets += "[\n";
  std::string bad;
  for (int i = 0; i < 200000; ++i) bad += "\xff\xfe\xc3\n";
  Case cases[] = {{"a 10 MB line", std::string(10 * 1024 * 1024, 'x'), 1, 1},
                  {"a million [ lines", manyBrackets, 1, 0},
                  {"bytes that are not UTF-8", bad, 1, 200000}};
  for (const Case& c : cases) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto g = pickListImportGroups(c.text);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(g.size(), c.groups) << c.what;
    EXPECT_EQ(g[0].second.size(), c.values) << c.what;
    EXPECT_LT(s, 20.0) << c.what; // a quadratic reading takes hours
  }
  const auto g = pickListImportGroups(bad);
  EXPECT_EQ(g[0].second[0], "\xc3\xbf\xc3\xbe\xc3\x83");
}

} // namespace
