// The sheet chooser of the data section: it lists a workbook's sheets in
// the order the lister gives them, a click on a row chooses that sheet and
// ends it, and closing it without a click chooses none. The data control
// opens a database's table named in brackets after the file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tables/ui/r_dataPage.h"
#include "tables/ui/r_dataTable.h"
#include "tables/ui/r_strTable.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"

using namespace korvane;

namespace {

class ChooseTableTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    before = getSheets;
    getSheets = [this](const std::string& file, std::vector<std::string>& out) {
      asked.push_back(file);
      out = sheets;
      return true;
    };
  }
  void TearDown() override { getSheets = before; }
  TtableLister before;
  std::vector<std::string> sheets{"Z", "Aardvarks", "Mi"}, asked;
};

} // namespace

TEST_F(ChooseTableTest, ListsTheSheetsInOrderAndAClickChoosesOne) {
  TChooseTable c("/data/book.xlsx");
  ASSERT_EQ(asked, std::vector<std::string>{"/data/book.xlsx"});
  ASSERT_EQ(c.listBox->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(c.listBox->Strings(i), sheets[size_t(i)]);
  // The second row, clicked once the chooser is up.
  Application().CallLater(20, [&] {
    const int32_t x = c.listBox->Left() + 10;
    const int32_t y = c.listBox->Top() + c.listBox->Height() / 2;
    kvui::move(c, x, y);
    kvui::click(c, x, y);
  });
  EXPECT_TRUE(c.run());
  EXPECT_EQ(c.tablename, "Aardvarks");
}

TEST_F(ChooseTableTest, ClosedWithoutAClickChoosesNone) {
  sheets.clear();
  TChooseTable c("/data/empty.xlsx");
  EXPECT_EQ(c.listBox->Count(), 0);
  EXPECT_GT(c.listBox->Height(), 0) << "one row's room is kept";
  Application().CallLater(20, [&] { c.SetModalResult(mrCancel); });
  EXPECT_FALSE(c.run());
  EXPECT_EQ(c.tablename, "");
}

TEST_F(ChooseTableTest, DataControlOpensTheTableNamedAfterTheDatabase) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("choose_table");
  const std::string db = dir + "farms.db";
  ASSERT_EQ(kvtest::runTool({"sqlite3", db,
                             "create table a(x text); insert into a values('one');"
                             "create table b(y text); insert into b values('p'),('q');"})
                .exitCode,
            0);
  auto form = std::make_unique<Tform>();
  form->SetBounds(0, 0, 800, 600);
  auto* page = new TdataPage(form.get());
  auto* control = new TdataControl(form.get());
  control->dataPage = page;
  control->table = page->table;
  control->open(db + "[b]");
  EXPECT_EQ(page->table->filename(), db);
  EXPECT_EQ(page->table->table(), "b");
  EXPECT_EQ(page->table->strTable()->rows(), 2);
  control->open(db + "|a");
  EXPECT_EQ(page->table->table(), "a");
  EXPECT_EQ(page->table->strTable()->rows(), 1);
  // A database without a table named opens nothing: the last table stays.
  control->open(db);
  EXPECT_EQ(page->table->table(), "a");
}
