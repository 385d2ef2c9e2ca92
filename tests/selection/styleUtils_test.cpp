// The style list utility: styles picked from a ".styles" set saved as CSV
// (read by Python's csv module), a CSV list saved as a set and back, the
// sets it only reads left byte for byte, and option 5's renames, deletions,
// moves and sort read back after the utility is freed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "platform/vcl/controls.h"
#include "selection/ui/r_styleUtils.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class StyleUtils : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    dir = kvtest::freshDir("styleutils");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 700, 500);
    form->Show();
  }
  // A set of the named line styles, each with its own width.
  std::string makeSet(const std::string& name, const std::vector<std::string>& styles) {
    TmicroStyle ms("");
    TmicroLibrary& lib = ms.library();
    for (size_t i = 0; i < styles.size(); ++i) {
      TmicroLibraryItem* s = lib.getItem(lib.add(i % 2 ? o_line : o_polyGon));
      s->name = styles[i];
      s->UserStyleNum = int32_t(i) + 1;
      if (i % 2)
        s->setvalue(line_width, 10 + int32_t(i));
      else
        s->setvalue(fill_colour, 0x102030 + int32_t(i));
    }
    EXPECT_TRUE(lib.savetofile(dir + name));
    return dir + name;
  }
  std::unique_ptr<TstyleUtils> utility(int32_t option) {
    auto u = std::make_unique<TstyleUtils>(form.get());
    u->SetBounds(0, 0, 700, 500);
    u->setOption(option);
    u->onMessage = [this](const std::string& m) { messages.push_back(m); };
    return u;
  }
  void select(TstyleUtils& u, std::initializer_list<int> rows) {
    u.styleBox->ClearSelection();
    for (int r : rows) u.styleBox->SetSelected(r, true);
    u.doClick(u.styleBox);
  }
  std::string dir;
  std::unique_ptr<Tform> form;
  std::vector<std::string> messages;
};

} // namespace

// Two of five styles to CSV: a header "name,type,number" then the property
// columns in case-blind order, exactly two rows, a name holding a comma and
// a quote read back equal; the source set's bytes are unchanged after the
// utility is freed. The CSV saved as a set again lists the same styles.
TEST_F(StyleUtils, PickedStylesGoToCsvAndBackWithoutTouchingTheSource) {
  KV_NEED_TOOL("python3");
  const std::string set = makeSet("five.styles", {"Oak", "a, \"b\" c", "Ash", "Elm", "Yew"});
  // A line of the user's own that a rewrite of the set would not keep.
  const std::string before = kvtest::readFile(set) + "\n[kept]\nas=written\n";
  ASSERT_TRUE(kvtest::writeFile(set, before));
  {
    auto u = utility(3);
    ASSERT_TRUE(u->setstyles(set));
    EXPECT_EQ(u->names(), (std::vector<std::string>{"Oak", "a, \"b\" c", "Ash", "Elm", "Yew"}));
    EXPECT_FALSE(u->saveBut->enabled());
    select(*u, {1, 3});
    EXPECT_TRUE(u->saveBut->enabled());
    EXPECT_FALSE(u->exportStyles(dir + "ignored.txt"));
    ASSERT_TRUE(u->exportStyles(dir + "two.csv")) << u->lastError;
  }
  EXPECT_EQ(kvtest::readFile(set), before);
  const kvtest::ToolResult py = kvtest::runTool(
      {"python3", "-c",
       "import csv,sys\n"
       "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
       "h=rows[0]\n"
       "assert h[:3]==['name','type','number'], h\n"
       "assert h[3:]==sorted(h[3:],key=str.lower) and len(h)>3, h\n"
       "assert len(rows)==3, rows\n"
       "print(rows[1][0]); print(rows[1][1]); print(rows[2][0]); print(rows[2][2])\n",
       dir + "two.csv"});
  ASSERT_EQ(py.exitCode, 0) << py.out << py.err;
  EXPECT_EQ(py.out, "a, \"b\" c\nline\nElm\n4\n");

  // CSV to a set and back: the same styles.
  auto u = utility(2);
  ASSERT_TRUE(u->setstyles(dir + "two.csv"));
  EXPECT_EQ(u->stylefile(), dir + "two.csv");
  u->doClick(u->allBut);
  ASSERT_TRUE(u->exportStyles(dir + "two.styles"));
  u->setOption(3);
  ASSERT_TRUE(u->setstyles(dir + "two.styles"));
  EXPECT_EQ(u->names(), (std::vector<std::string>{"a, \"b\" c", "Elm"}));
  // A set of only the defaults lists nothing; "Select all" then saves nothing.
  ASSERT_TRUE(TmicroStyle("").library().savetofile(dir + "empty.styles"));
  EXPECT_FALSE(u->setstyles(dir + "empty.styles"));
  u->doClick(u->allBut);
  EXPECT_FALSE(u->saveBut->enabled());
  u->setOption(2);
  ASSERT_TRUE(kvtest::writeFile(dir + "none.csv", "name,type,number\n"));
  EXPECT_FALSE(u->setstyles(dir + "none.csv"));
  EXPECT_EQ(u->stylefile(), "");
  EXPECT_TRUE(messages.empty());
}

// Option 5: rows 2, 3 and 5 of six move up to 1, 2 and 4 and the up arrow
// is then disabled; a rename, a delete and a sort ("beta", "Alpha",
// "gamma" to "Alpha", "beta", "gamma") read back from the file once the
// utility is freed.
TEST_F(StyleUtils, SortEditsAreWrittenBackWhenTheUtilityCloses) {
  const std::string set = makeSet("six.styles", {"r1", "r2", "r3", "r4", "r5", "r6"});
  {
    auto u = utility(5);
    ASSERT_TRUE(u->setstyles(set));
    EXPECT_TRUE(u->alphaBut->enabled());
    select(*u, {1, 2, 4});
    EXPECT_TRUE(u->upBut->enabled());
    EXPECT_FALSE(u->nameEdit->enabled());
    u->doClick(u->upBut);
    EXPECT_EQ(u->names(), (std::vector<std::string>{"r2", "r3", "r1", "r5", "r4", "r6"}));
    EXPECT_TRUE(u->styleBox->Selected(0) && u->styleBox->Selected(1) && u->styleBox->Selected(3));
    EXPECT_FALSE(u->upBut->enabled());
    EXPECT_TRUE(u->downBut->enabled());
    u->doClick(u->downBut);
    EXPECT_EQ(u->names(), (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5", "r6"}));
    select(*u, {0});
    EXPECT_EQ(u->nameEdit->text(), "r1");
    u->nameEdit->setText("gamma");
    u->doClick(u->nameEdit);
    select(*u, {1});
    u->nameEdit->setText("beta");
    u->doClick(u->nameEdit);
    select(*u, {2});
    u->nameEdit->setText("Alpha");
    u->doClick(u->nameEdit);
    select(*u, {3, 4, 5});
    u->doClick(u->delBut);
    EXPECT_EQ(u->names(), (std::vector<std::string>{"gamma", "beta", "Alpha"}));
    u->doClick(u->alphaBut);
    EXPECT_EQ(u->names(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(u->styleBox->SelCount(), 0);
  }
  auto u = utility(5);
  ASSERT_TRUE(u->setstyles(set));
  EXPECT_EQ(u->names(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // Styles keep their own settings through the moves.
  EXPECT_EQ(u->library()->getItem(2)->obtype, o_polyGon);
  // Deleting every row leaves nothing to sort.
  u->doClick(u->allBut);
  u->doClick(u->delBut);
  EXPECT_FALSE(u->alphaBut->enabled());
  EXPECT_TRUE(messages.empty());
}

// Through the window layer's own clicks: a row, a second row with Ctrl,
// then the save button, whose picker names the file.
TEST_F(StyleUtils, ClicksPickRowsAndSave) {
  const std::string set = makeSet("clicks.styles", {"Oak", "Ash", "Elm"});
  auto u = utility(3);
  ASSERT_TRUE(u->setstyles(set));
  u->onPickFile = [this](int32_t type, std::string& file) {
    EXPECT_EQ(type, 27);
    file = dir + "clicked.csv";
    return true;
  };
  form->Invalidate();
  form->PaintNow();
  auto rowPoint = [&](int32_t row, int32_t& x, int32_t& y) {
    const TRect r = u->styleBox->ItemRect(row);
    x = u->styleBox->Left() + (r.left + r.right) / 2;
    y = u->styleBox->Top() + (r.top + r.bottom) / 2;
  };
  int32_t x = 0, y = 0;
  rowPoint(0, x, y);
  kvui::click(*form, x, y);
  Application().ProcessMessages();
  rowPoint(2, x, y);
  kvui::key(*form, SDLK_LCTRL, true, KMOD_LCTRL);
  kvui::button(*form, x, y, true);
  kvui::button(*form, x, y, false);
  kvui::key(*form, SDLK_LCTRL, false);
  ASSERT_TRUE(kvui::pumpUntil([&] { return u->styleBox->SelCount() == 2; }));
  EXPECT_TRUE(u->saveBut->enabled());
  kvui::click(*form, u->saveBut->Left() + u->saveBut->Width() / 2,
              u->saveBut->Top() + u->saveBut->Height() / 2);
  ASSERT_TRUE(kvui::pumpUntil([&] { return !kvtest::readFile(dir + "clicked.csv").empty(); }));
  const std::string csv = kvtest::readFile(dir + "clicked.csv");
  EXPECT_NE(csv.find("Oak"), std::string::npos);
  EXPECT_NE(csv.find("Elm"), std::string::npos);
  EXPECT_EQ(csv.find("Ash"), std::string::npos);
}
