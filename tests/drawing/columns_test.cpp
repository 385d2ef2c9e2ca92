// Tcolumns: definition texts both ways, list form, limits, lookups and events.
#include <gtest/gtest.h>

#include <ctime>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"

using namespace korvane;

namespace {
struct Columns : ::testing::Test {
  void SetUp() override { createOs(); }
};
} // namespace

TEST_F(Columns, definitionTextsReadBack) {
  struct Case {
    const char* id;
    const char* def;        // definition text read
    int32_t type;           // type read back
    const char* defaultVal; // default read back
    int32_t width;          // width read back
    const char* written;    // columnDef of the column read; nullptr: same as def
  } cases[] = {
      {"def-1", "name=height,type=double,decplaces=3,default=0", ftDouble, "0", 80, nullptr},
      {"def-2", "\"name=road name\",width=200", ftString, "", 200, nullptr},
      {"def-3", "type=integer,default=5", ftInteger, "5", 80, "name=new,type=integer,default=5"},
      {"def-4", "default=5,type=integer", ftInteger, "0", 80, "name=new,type=integer,default=0"},
      {"def-5", "name=a,type=cardinal", ftString, "", 10, "name=a,width=10"},
      {"def-6", "name=f,type=filename", ftFilename, "", 80, "name=f,type=filepath"},
      {"def-7", "name=q,\"default='x y'\"", ftString, "x y", 10, "name=q,\"default=x y\",width=10"},
      {"def-8", "name=m,multiline=Y,\"display=A \"\"b\"\"\",units=m", ftString, "", 10,
       "name=m,units=m,\"display=A \"\"b\"\"\",width=10,multiline=yes"},
      // Blanks at the edges and a leading quote survive writing and reading.
      {"def-9", "name=q,\"default=' '\"", ftString, " ", 10, "name=q,\"default=' '\",width=10"},
      {"def-10", "name=q,\"default='' xy\"", ftString, "'' xy", 10,
       "name=q,\"default=''' xy'\",width=10"},
      {"def-11", "name=q,default='", ftString, "'", 10, "name=q,default=''',width=10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tcolumns cols;
    Tcolumn* col = cols.AddDef(c.def);
    EXPECT_EQ(col->datatype(), c.type);
    EXPECT_EQ(col->default_, c.defaultVal);
    EXPECT_EQ(col->width, c.width);
    EXPECT_EQ(cols.columnDef(0), c.written ? c.written : c.def);
  }
}

TEST_F(Columns, textColumnOfWidth80LosesItsWidth) {
  Tcolumns cols;
  Tcolumn* c = cols.Add(ftString, "t");
  c->width = 80;
  EXPECT_EQ(cols.columnDef(0), "name=t");
  Tcolumns back;
  EXPECT_EQ(back.AddDef(cols.columnDef(0))->width, 10);
}

TEST_F(Columns, listFormOrdersByLineAndIniSection) {
  Tcolumns cols;
  TStrings lines = {"7=name=a", "3=name=b"};
  cols.LoadFromList(&lines);
  ASSERT_EQ(cols.getcount(), 2);
  EXPECT_EQ(cols.getName(0), "a");
  EXPECT_EQ(cols.getName(1), "b");

  TZQini ini;
  cols.saveToIni(ini);
  TStrings sec;
  ini.ReadSectionWithValues("columns", sec);
  EXPECT_EQ(sec, (TStrings{"0=name=a,width=10", "1=name=b,width=10"}));
  Tcolumns back;
  back.loadFromIni(ini);
  EXPECT_TRUE(back.sameNames(cols));
  Tcolumns empty;
  empty.saveToIni(ini);
  EXPECT_FALSE(ini.sectionExists("columns"));
}

TEST_F(Columns, limitsAndEvents) {
  Tcolumns cols;
  cols.setcount(3);
  cols.setcount(251);
  EXPECT_EQ(cols.getcount(), 0);
  cols.setcount(250);
  EXPECT_EQ(cols.getcount(), 250);

  Tcolumns big;
  big.setcount(250);
  big.Add();
  ASSERT_EQ(big.getcount(), 251);
  Tcolumns target;
  target.Add(ftInteger, "x");
  int inserts = 0;
  target.onInsert = [&](Tcolumns*) { ++inserts; };
  target.assign(big);
  EXPECT_EQ(target.getcount(), 0);
  EXPECT_EQ(inserts, 1);
}

TEST_F(Columns, lookupsMergeAndTags) {
  Tcolumns cols;
  cols.Add(ftString, "name");
  cols.Add(ftString, "area");
  EXPECT_EQ(cols.indexOf("NAME"), 0);
  Tcolumns upper;
  upper.Add(ftString, "NAME");
  upper.Add(ftString, "AREA");
  EXPECT_FALSE(cols.sameNames(upper));

  int inserts = 0;
  cols.onInsert = [&](Tcolumns*) { ++inserts; };
  Tcolumns other;
  other.Add(ftString, "Area");
  other.Add(ftInteger, "count")->default_ = "7";
  cols.Merge(other);
  ASSERT_EQ(cols.getcount(), 3);
  EXPECT_EQ(cols.getName(2), "count");
  EXPECT_EQ(cols.getitem(2)->datatype(), ftInteger);
  EXPECT_EQ(cols.getitem(2)->default_, "7");
  EXPECT_EQ(inserts, 1);

  cols.getitem(0)->tag = 9;
  cols.getitem(2)->tag = 9;
  EXPECT_EQ(cols.findOnTag(9), cols.getitem(2));
  EXPECT_EQ(cols.findOnTag(4), nullptr);
  EXPECT_EQ(cols.getnames()[2], (std::pair<std::string, int32_t>{"count", ftInteger}));
}

TEST_F(Columns, everyCutOfADefinitionReadsCleanly) {
  const std::string def = "\"name=road \"\"x\"\"\",type=double,decplaces=3,default=0,\"units=m "
                          "s\",display=R,width=120,multiline=yes,\"picklist name=p\"";
  for (size_t n = 0; n <= def.size(); ++n) {
    SCOPED_TRACE(n);
    Tcolumns cols;
    cols.AddDef(def.substr(0, n));
    // An emptied default of a number column reads back as "0" (the type's
    // default), so the text is stable from its second reading on.
    Tcolumns back, back2;
    back.AddDef(cols.columnDef(0));
    const std::string again = back.columnDef(0);
    back2.AddDef(again);
    EXPECT_EQ(back2.columnDef(0), again);
    EXPECT_EQ(back.getitem(0)->name, cols.getitem(0)->name);
  }
}

namespace {
// Today's local date as year-month-day, worked out here apart from the
// program's date routines.
std::string columnsTestToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}
} // namespace

// A date column takes the day it was made as its default, and new objects of
// the drawing take it; the stored column keeps that day when it is read back
// on a later day (its definition writes the type before the default).
TEST_F(Columns, dateColumnDefaultsToTheDayItWasMade) {
  const std::string before = columnsTestToday();
  TgobArray g;
  const int32_t idx = g.addColumn("surveyed", "", ftDate);
  Tcolumn* c = g.getColumns().getitem(idx);
  const std::string after = columnsTestToday();
  ASSERT_TRUE(c->default_ == before || c->default_ == after) << c->default_;

  const int32_t slot = g.add();
  ASSERT_GE(slot, 0);
  EXPECT_EQ(g.a[size_t(slot)]->getDataList().at(size_t(idx)), c->default_);

  // A date-time column: the day, a blank and the time of two-digit fields.
  Tcolumns cols;
  const std::string stamp = cols.Add(ftDateTime, "t")->default_;
  ASSERT_EQ(stamp.size(), 19u) << stamp;
  EXPECT_TRUE(stamp.substr(0, 10) == before || stamp.substr(0, 10) == after) << stamp;
  EXPECT_EQ(stamp[10], ' ');
  EXPECT_EQ(stamp[13], ':');
  EXPECT_EQ(stamp[16], ':');

  const std::string def = g.getColumns().columnDef(idx);
  EXPECT_EQ(def, "name=surveyed,type=date,default=" + c->default_);
  Tcolumns back;
  EXPECT_EQ(back.AddDef("name=surveyed,type=date,default=2019-04-30")->default_, "2019-04-30");
  // Through assign too: the copy keeps the source's day, not today.
  Tcolumn copy;
  copy.assign(*back.getitem(0));
  EXPECT_EQ(copy.default_, "2019-04-30");
}
