// The attribute form over a drawing, on the window layer's test desktop:
// the rows the options give, and what a click, a typed value, Return and
// Escape write into the objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "platform/vcl/controls.h"
#include "storage/r_dataBase.h"
#include "storage/r_dataLinks.h"
#include "tables/ui/r_columnDialogs.h"
#include "tables/ui/r_dataEntry.h"
#include "tables/r_pickLists.h"
#include "foundation/r_date.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_pickers.h"
#include "ui/frame/r_sidePanel.h"

using namespace korvane;

namespace {

class DataEntryTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 300, 600);
    g.addColumn("name", "", ftString);
    g.addColumn("surveyed", "", ftBoolean);
    g.addColumn("ref", "", ftString);
    g.columns().getitem(2)->readOnly = true;
    for (const char* caption : {"a", "a", "b"}) {
      Tgob* ob =
          g.getItem(g.add(o_polyGon, Txyvalues{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}));
      ob->setcol(col_caption, caption);
    }
    de = new TdataEntry(form.get());
    de->SetBounds(0, 0, 300, 600);
    de->onChanged = [this](void*) { ++changes; };
  }
  void TearDown() override { form.reset(); }

  Tgob* ob(int32_t i) { return g.getItem(i); }
  TdataField* row(int32_t code) { return de->rowOf(code); }
  // Opens the row's editor, sets its text and ends the edit with `commit`
  // (Return) or Escape.
  bool type(int32_t code, const std::string& text, bool commit) {
    de->doRowClick(row(code));
    if (!de->editing()) return false;
    // The caption row in multi-line mode edits in the multi-line editor.
    if (de->multiLine()->Visible())
      de->multiLine()->setBarText(text);
    else
      de->editBox()->setText(text);
    if (!commit) {
      de->cancelEdit();
      return true;
    }
    return de->commitEdit();
  }

  TgobArray g;
  std::unique_ptr<Tform> form;
  TdataEntry* de = nullptr;
  int changes = 0;
};

std::string codesOf(const TdataEntry& de) {
  std::string s;
  for (const TdataField* f : de.rows()) s += std::to_string(f->columnCode) + " ";
  return s;
}

} // namespace

// The built-in rows follow the show flags, in their order, then the
// drawing's visible columns; with neither hectares nor acres, one area row
// in square metres.
TEST_F(DataEntryTest, RowsFollowTheOptions) {
  de->setGob(ob(0));
  EXPECT_EQ(codesOf(*de), "-3 -8 -9 -6 -10 -4 -2 0 1 2 ");
  de->withHectares = de->withacres = false;
  de->withType = de->withId = false;
  g.columns().getitem(0)->hidden = true;
  de->setGob(ob(0));
  EXPECT_EQ(codesOf(*de), "-5 -6 -10 -2 1 2 ");
  EXPECT_EQ(row(col_area)->key.substr(row(col_area)->key.size() - 4), "(m2)");
  de->withArea = de->withLength = de->withCaption = de->withStyle = false;
  g.columns().getitem(0)->hidden = false;
  de->setGob(nullptr);
  EXPECT_TRUE(de->rows().empty());
  EXPECT_EQ(de->NaturalHeight(), os.gp(30));
}

// A typed value is written once, when the edit ends; Escape and an
// unchanged text write nothing; a style number must be a whole number.
TEST_F(DataEntryTest, TypedValuesAreWrittenWhenTheEditEnds) {
  de->setGob(ob(0));
  ASSERT_TRUE(type(0, "Hill Farm", true));
  EXPECT_EQ(ob(0)->getcol(0), "Hill Farm");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(row(0)->fvalue, "Hill Farm");

  const std::string id = ob(0)->getid();
  ASSERT_TRUE(type(col_id, "X9", false));
  EXPECT_EQ(ob(0)->getid(), id);
  ASSERT_TRUE(type(col_caption, "a", true)); // as it was
  EXPECT_EQ(changes, 1);

  EXPECT_FALSE(type(col_stylenum, "abc", true));
  EXPECT_NE(de->editing(), nullptr) << "kept open for the user to mend";
  EXPECT_EQ(ob(0)->styleNumber, 0);
  de->editBox()->setText("");
  EXPECT_FALSE(de->commitEdit()) << "an empty box is no number either";
  de->editBox()->setText(" 12 ");
  EXPECT_TRUE(de->commitEdit());
  EXPECT_EQ(ob(0)->styleNumber, 12);
  EXPECT_EQ(changes, 2);

  // Moving to another row ends the edit there and writes it.
  de->doRowClick(row(col_id));
  de->editBox()->setText("P7");
  de->doRowClick(row(0));
  EXPECT_EQ(ob(0)->getid(), "P7");
  EXPECT_EQ(de->editing(), row(0));
  de->cancelEdit();
}

// A click on a yes/no value toggles it: "yes" to "no", anything else to
// "yes" only from "no"; read-only values and built-in read-only rows do
// not change.
TEST_F(DataEntryTest, YesNoTogglesAndReadOnlyStays) {
  de->setGob(ob(0));
  const struct {
    const char* before;
    const char* after;
  } toggles[] = {{"yes", "no"}, {"no", "yes"}, {"", "no"}, {"maybe", "no"}};
  for (const auto& t : toggles) {
    ob(0)->setcol(1, t.before);
    de->setGob(ob(0));
    de->doRowClick(row(1));
    EXPECT_EQ(ob(0)->getcol(1), t.after) << t.before;
    EXPECT_EQ(de->editing(), nullptr);
  }
  ob(0)->setcol(2, "R1");
  de->setGob(ob(0));
  de->doRowClick(row(2));
  EXPECT_EQ(de->editing(), nullptr);
  de->doRowClick(row(col_hectares));
  EXPECT_EQ(de->editing(), nullptr);
  EXPECT_EQ(ob(0)->getcol(2), "R1");
}

// The objects of a drawing shown together: a row whose objects disagree is
// "Various"; a value written there goes to every object.
TEST_F(DataEntryTest, ASetShowsVariousAndWritesEveryObject) {
  de->fg = &g;
  de->setGob(nullptr);
  EXPECT_TRUE(row(col_caption)->various);
  EXPECT_FALSE(row(col_obtype)->various);
  ASSERT_TRUE(type(col_caption, "c", true));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ob(i)->caption(), "c");
  EXPECT_FALSE(row(col_caption)->various);
  de->setGob(nullptr);
  EXPECT_FALSE(row(col_caption)->various);
}

// A drawing linked to a dBase table: the table's columns follow the
// drawing's, an edit lands in the table, and an object without a row gets
// one at a click when the link allows new rows.
TEST_F(DataEntryTest, LinkedTableRows) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("dataentry-link");
  ASSERT_TRUE(kvtest::writeFile(dir + "owners.csv", "KEY,OWNER\nA1,Jones\nB2,Evans\n"));
  ASSERT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "owners.dbf", dir + "owners.csv"})
          .exitCode,
      0);
  TdataLinkLite link;
  link.setfname(dir + "owners.dbf");
  link.setInternal("name");
  link.setExternal("KEY");
  ASSERT_TRUE(link.data);
  ob(0)->setcol(0, "B2");
  ob(1)->setcol(0, "C3");
  de->dataLink = &link;
  int ext = 0;
  de->onExtChanged = [&](void*) { ++ext; };
  de->setGob(ob(0));
  TdataField* owner = row(1001);
  ASSERT_NE(owner, nullptr) << codesOf(*de);
  EXPECT_TRUE(row(1000)->isLink);
  EXPECT_TRUE(row(0)->isLink);
  EXPECT_TRUE(owner->valid);
  EXPECT_EQ(owner->fvalue, "Evans");
  ASSERT_TRUE(type(1001, "Evans-Jones", true));
  EXPECT_EQ(ext, 1);
  EXPECT_EQ(changes, 0);

  de->setGob(ob(1));
  EXPECT_FALSE(row(1001)->valid);
  EXPECT_EQ(row(1001)->fvalue, de->noDataStr);
  de->doRowClick(row(1001));
  EXPECT_TRUE(row(1001)->valid) << "a row for C3 was added";
  de->cancelEdit();
  // The working copy of the table goes back to its file when its owner writes it.
  ASSERT_TRUE(link.data->updateOriginal());
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-al", dir + "owners.dbf"});
  EXPECT_NE(info.out.find("Evans-Jones"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("C3"), std::string::npos) << info.out;
}

// A pick-list column offers the named list of the process; a value chosen
// is written. A date picked for a date-time keeps the value's time of day;
// a date column takes the date alone; read-only dates are not changed.
TEST_F(DataEntryTest, PickListsAndDates) {
  TpickListMan lists(kvtest::freshDir("dataentry-picks") + "pickLists.txt", true);
  TpickListMan* was = pickListMan;
  pickListMan = &lists;
  struct Restore {
    TpickListMan* was;
    ~Restore() { pickListMan = was; }
  } restore{was};
  lists.addItems("Surfaces", {"gravel", "tarmac"});
  g.columns().getitem(0)->pickListName = "surfaces";
  const int32_t when = g.addColumn("surveyed on", "", ftDateTime);
  const int32_t day = g.addColumn("built", "", ftDate);
  const int32_t fixed = g.addColumn("listed", "", ftDate);
  g.columns().getitem(fixed)->readOnly = true;
  ob(0)->setcol(when, "2020-06-01 14:30:00");
  ob(0)->setcol(fixed, "1999-01-01");
  de->setGob(ob(0));
  ASSERT_NE(row(0)->pickList(), nullptr);
  EXPECT_EQ(*row(0)->pickList(), (TStrings{"gravel", "tarmac"}));
  EXPECT_EQ(row(2)->pickList(), nullptr);
  de->choose(row(0), "tarmac");
  EXPECT_EQ(ob(0)->getcol(0), "tarmac");
  // The three objects together disagree: a click on the row shows its list,
  // hanging from the row's right end, and writes nothing; shown again, the
  // form's rows are new and the list is gone.
  de->fg = &g;
  de->setGob(nullptr);
  ASSERT_TRUE(row(0)->various);
  de->doRowClick(row(0));
  Tquicklist* shown = de->pickListShown();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(de->pickListRow(), row(0));
  EXPECT_EQ(shown->Parent(), form.get());
  EXPECT_EQ(shown->BoundsRect().right, row(0)->FormRect().right);
  EXPECT_EQ(shown->BoundsRect().top, row(0)->FormRect().top);
  EXPECT_EQ(ob(0)->getcol(0), "tarmac");
  EXPECT_EQ(ob(1)->getcol(0), "");
  de->setGob(ob(0));
  EXPECT_EQ(de->pickListShown(), nullptr);

  TdateMan& dm = createDateMan();
  const double picked = dm.SQLtimeDT("2021-03-05");
  de->datePicked(row(when), picked);
  EXPECT_EQ(ob(0)->getcol(when).substr(0, 19), "2021-03-05 14:30:00");
  de->datePicked(row(day), picked);
  EXPECT_EQ(ob(0)->getcol(day), "2021-03-05");
  de->datePicked(row(fixed), picked);
  EXPECT_EQ(ob(0)->getcol(fixed), "1999-01-01");
}

// A date box shows the day of the cell in each form the readers leave: GDAL
// gives a dBase date as "2006/05/17" (the box showed 1 January of the year).
TEST_F(DataEntryTest, DateBoxesShowTheCellsDayInEveryFormTheReadersLeave) {
  const int32_t day = g.addColumn("surveyed", "", ftDate);
  const int32_t when = g.addColumn("seen", "", ftDateTime);
  TdateMan& dm = createDateMan();
  struct Case {
    const char* cell;
    int32_t y, m, d, h, mi;
  } cases[] = {{"2006/05/17", 2006, 5, 17, 0, 0},
               {"2006-05-17", 2006, 5, 17, 0, 0},
               {"20060517", 2006, 5, 17, 0, 0},
               {"2006 May 17", 2006, 5, 17, 0, 0},
               {"17/05/2006", 2006, 5, 17, 0, 0},
               {"2006/05/17 08:30:00", 2006, 5, 17, 8, 30},
               {"2006-05-17T08:30:00Z", 2006, 5, 17, 8, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    ob(0)->setcol(day, c.cell);
    ob(0)->setcol(when, c.cell);
    de->setGob(ob(0));
    for (int32_t col : {day, when}) {
      ASSERT_NE(row(col)->dateBox, nullptr);
      int32_t y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
      ASSERT_TRUE(dm.DecodeDateTime(row(col)->dateBox->date(), y, m, d, h, mi, s, ms));
      EXPECT_EQ(std::vector<int32_t>({y, m, d, h, mi}),
                std::vector<int32_t>({c.y, c.m, c.d, c.h, c.mi}));
    }
  }
  // A day picked keeps the time of day of a cell in GDAL's form.
  ob(0)->setcol(when, "2006/05/17 08:30:00");
  de->setGob(ob(0));
  de->datePicked(row(when), dm.SQLtimeDT("2021-03-05"));
  EXPECT_EQ(ob(0)->getcol(when).substr(0, 19), "2021-03-05 08:30:00");
  // An empty cell shows no date.
  ob(0)->setcol(day, "");
  de->setGob(ob(0));
  EXPECT_EQ(row(day)->dateBox->date(), 0);
}
