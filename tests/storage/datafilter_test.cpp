// The attribute-table filter: conditions by value type, sorting, keeping the
// list in step with inserted rows, deleting a sorted row, and extracts.
#include <sys/stat.h>

#include <algorithm>

#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "storage/r_tableFilter.h"
#include "storage/r_dbase.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class DataFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("datafilter");
  }
  void TearDown() override { freeOs(); }

  // A dBase table of the given fields (name, letter, width, decimals) whose
  // rows hold the texts given ("" leaves a cell empty).
  struct Field {
    const char* name;
    char letter;
    int width, decimals;
  };
  std::string table(const std::string& name, const std::vector<Field>& fields,
                    const std::vector<std::vector<std::string>>& rows) {
    const std::string file = dir + name;
    TdbfMake m;
    for (const Field& f : fields) m.add(f.name, f.letter, f.width, f.decimals);
    EXPECT_TRUE(m.save(file));
    Tdbf t;
    t.setfname(file);
    for (const auto& row : rows) {
      const int32_t r = t.addrow();
      for (size_t c = 0; c < row.size(); ++c)
        if (!row[c].empty()) t.setStringValue(int32_t(c), r, row[c]);
    }
    return file;
  }
  // The column's texts of the visible rows in list order.
  static std::vector<std::string> shown(Tdata& d, const TdataFilter& f, int32_t col) {
    std::vector<std::string> v;
    for (int32_t r : f.fList) v.push_back(d.getRawItem(col, r));
    return v;
  }
  std::string dir;
};

using Rows = TiList;
using Texts = std::vector<std::string>;

double day(int y, int m, int d) {
  return createDateMan().EncodeDateTime(y, m, d, 0.0);
}

} // namespace

TEST_F(DataFilterTest, ConditionsByValueType) {
  const std::string file = table("c.dbf",
                                 {{"num", 'N', 6, 0},
                                  {"txt", 'C', 10, 0},
                                  {"dat", 'D', 8, 0},
                                  {"flt", 'N', 8, 2},
                                  {"flag", 'L', 1, 0}},
                                 {{"3", "Oak", "20240301", "2.50", "Y"},
                                  {"7", "oak tree", "", "1.00", "N"},
                                  {"", "10", "20231231", "2.50", "Y"},
                                  {"9", "9", "20240102", "0.50", ""}});
  Tdata d;
  d.setname(file);
  ASSERT_EQ(d.getRecords(), 4);
  struct Case {
    const char* id;
    int32_t col, op;
    int32_t i;
    double v;
    bool b;
    std::string s;
    Rows rows;
  } cases[] = {
      {"int-greater", 0, f_numeric_greater, 5, 0, false, "", {1, 3}},
      {"int-empty-is-0", 0, f_equal, 0, 0, false, "", {2}},
      {"int-not-equal", 0, f_not_equal, 7, 0, false, "", {0, 2, 3}},
      {"int-other-op", 0, f_contains, 7, 0, false, "", {0, 1, 2, 3}},
      {"text-contains-case", 1, f_contains, 0, 0, false, "oak", {1}},
      {"text-contains-empty", 1, f_contains, 0, 0, false, "", {}},
      {"text-equal", 1, f_equal, 0, 0, false, "Oak", {0}},
      {"text-not-equal", 1, f_not_equal, 0, 0, false, "Oak", {1, 2, 3}},
      {"text-as-number", 1, f_numeric_greater, 0, 0, false, "9", {2}},
      {"text-comma-list", 1, f_equal, 0, 0, false, "Oak,9", {0, 3}},
      {"text-quoted-comma-whole", 1, f_equal, 0, 0, false, "\"Oak,9\"", {}},
      {"date-greater", 2, f_numeric_greater, 0, day(2024, 1, 1), false, "", {0, 3}},
      {"date-empty-fails-not-equal", 2, f_not_equal, 0, day(2024, 3, 1), false, "", {2, 3}},
      {"date-equal", 2, f_equal, 0, day(2024, 3, 1), false, "", {0}},
      {"float-greater-or-equal", 3, f_numeric_greater_or_equal, 0, 2.5, false, "", {0, 2}},
      {"float-lesser", 3, f_numeric_lesser, 0, 1.0, false, "", {3}},
      {"bool-equal", 4, f_equal, 0, 0, true, "", {0, 2}},
      {"bool-not-equal", 4, f_not_equal, 0, 0, true, "", {1, 3}},
      {"bool-other-op", 4, f_numeric_greater, 0, 0, true, "", {0, 1, 2, 3}},
  };
  TdataFilter f;
  f.setData(&d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    f.clearFilterOnly();
    TdataFilterItem* it = f.add(c.col);
    EXPECT_EQ(it->op, f_equal);
    it->op = c.op;
    it->iValue = c.i;
    it->dValue = c.v;
    it->bValue = c.b;
    it->strValue = c.s;
    EXPECT_EQ(f.search(), !c.rows.empty());
    EXPECT_EQ(f.fList, c.rows);
    EXPECT_EQ(f.filtered(), c.rows.size() != 4);
  }
  EXPECT_EQ(f.getItem(0)->ftType, ftBoolean);

  // conditions on several columns must all pass; removing those on a column
  // searches again
  f.clearFilterOnly();
  TdataFilterItem* a = f.add(0);
  a->op = f_numeric_greater;
  a->iValue = 2;
  TdataFilterItem* b = f.add(3);
  b->op = f_numeric_greater;
  b->dValue = 2;
  f.search();
  EXPECT_EQ(f.fList, (Rows{0}));
  f.clearFilterOnCol(3);
  EXPECT_EQ(f.count(), 1);
  EXPECT_EQ(f.fList, (Rows{0, 1, 3}));
  f.delete_(a);
  EXPECT_EQ(f.count(), 0);
  EXPECT_TRUE(f.search());
  EXPECT_EQ(f.fList, (Rows{0, 1, 2, 3}));
  EXPECT_FALSE(f.filtered());

  // a pre-filter handler leaves rows out before the conditions
  f.onPreFilter = [](TdataFilter* s) { s->pendingOK = s->pendingRow % 2 == 0; };
  f.search();
  EXPECT_EQ(f.fList, (Rows{0, 2}));
}

// One rule set: each condition gives the same rows through the drawing
// filter and through the table filter over the same drawing. Criteria are
// texts as the criteria lines and the filter dialog give them.
TEST_F(DataFilterTest, DrawingAndTableFiltersFollowOneRuleSet) {
  os.decimalseparator = ".";
  TgobArray g;
  g.addColumn("name", "", ftString);
  g.addColumn("n", "", ftInteger);
  g.addColumn("h", "", ftDouble, 2);
  g.addColumn("flag", "", ftBoolean);
  g.addColumn("when", "", ftDate);
  const char* rows[][5] = {{"Oak", "3", "2.5", "yes", "2024-03-01"},
                           {"ash", "12", "1000", "no", ""},
                           {"Bryn, Uchaf", "abc", "", "", "2023-12-31"},
                           {"10", "-7", "0.25", "y", "2024-01-02"}};
  for (int32_t i = 0; i < 4; ++i) {
    Tgob* ob = g.getItem(g.add(o_point, Txyvalues{{double(i), double(i)}}));
    for (int32_t c = 0; c < 5; ++c) ob->setcol(c, rows[i][c]);
    ob->styleNumber = i * 4;
  }
  Tdata d;
  d.setg(&g);
  struct Case {
    const char* id;
    int32_t column, op;
    const char* criterion;
    Rows rows;
  } const cases[] = {
      {"list-1 text items", 0, f_equal, "Oak,ash", {0, 1}},
      {"list-2 none of the items", 0, f_not_equal, "Oak, ash", {2, 3}},
      {"list-3 a quoted item keeps its comma", 0, f_equal, "\"Bryn, Uchaf\",10", {2, 3}},
      {"list-4 whole numbers", 1, f_equal, "3,12", {0, 1}},
      {"list-5 numbers", 2, f_numeric_equal, "2.5,1000", {0, 1}},
      {"list-6 dates", 4, f_equal, "2024-03-01,2023-12-31", {0, 2}},
      {"text-1 exact and case-sensitive", 0, f_equal, "oak", {}},
      {"text-2 contains", 0, f_contains, "a", {0, 1, 2}},
      {"text-3 contains nothing empty", 0, f_contains, "", {}},
      {"text-4 ordered as numbers", 0, f_numeric_greater, "5", {3}},
      {"int-1 no number reads 0", 1, f_equal, "0", {2}},
      {"int-2 ordering", 1, f_numeric_lesser_or_equal, "3", {0, 2, 3}},
      {"float-1 a comma decimal point", 2, f_numeric_greater, "0,3", {0, 1}},
      {"float-2 empty reads 0", 2, f_numeric_lesser, "0.1", {2}},
      {"bool-1 equal", 3, f_equal, "yes", {0, 3}},
      {"bool-2 not equal", 3, f_not_equal, "yes", {1, 2}},
      {"bool-3 other operators pass", 3, f_numeric_greater, "yes", {0, 1, 2, 3}},
      {"date-1 on or after", 4, f_numeric_greater_or_equal, "2024-01-01", {0, 3}},
      {"date-2 no date fails even not-equal", 4, f_not_equal, "2024-03-01", {2, 3}},
      {"builtin-1 style number", col_stylenum, f_numeric_greater_or_equal, "8", {2, 3}},
      {"builtin-2 caption empty", col_caption, f_equal, "", {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobFilter gf(&g);
    TfilterItem* gi = gf.add(c.column);
    gi->op = c.op;
    gi->setCriterion(c.criterion);
    gf.search();
    EXPECT_EQ(gf.selected, c.rows) << "drawing filter";
    TdataFilter tf;
    tf.setData(&d);
    TdataFilterItem* ti = tf.add(c.column);
    EXPECT_EQ(ti->ftType, gi->ftType);
    ti->op = c.op;
    ti->setCriterion(c.criterion);
    tf.search();
    EXPECT_EQ(tf.fList, c.rows) << "table filter";
  }
}

TEST_F(DataFilterTest, DateTextsInTheirWrittenForms) {
  KV_NEED_TOOL("sqlite3");
  const std::string file = dir + "d.db";
  kvtest::runTool({"sqlite3", file,
                   "CREATE TABLE t (d DATETEXT);"
                   "INSERT INTO t VALUES ('2024 Mar 01'),('2024-03-01 10:00:00'),(''),('soon'),"
                   "('45352'),('2024 Mar 02');"});
  Tdata d;
  ASSERT_TRUE(d.sqlLiteOpen(file));
  d.setTable("t");
  ASSERT_EQ(d.getRecords(), 6);
  TdataFilter f;
  f.setData(&d);
  TdataFilterItem* from = f.add(0);
  ASSERT_EQ(from->ftType, ftDate);
  from->op = f_numeric_greater_or_equal;
  from->dValue = day(2024, 3, 1);
  TdataFilterItem* to = f.add(0);
  to->op = f_numeric_lesser;
  to->dValue = day(2024, 3, 2);
  f.search();
  EXPECT_EQ(f.fList, (Rows{0, 1, 4}));
}

TEST_F(DataFilterTest, SortsKeepEqualRowsInTheirOrder) {
  const std::string file = table("s.dbf", {{"flt", 'N', 8, 2}, {"txt", 'C', 10, 0}},
                                 {{"2.50", "10"}, {"1.00", "9"}, {"2.50", "x"}, {"0.50", ""}});
  Tdata d;
  d.setname(file);
  TdataFilter f;
  int changes = 0;
  f.onChange = [&](TdataFilter*) { ++changes; };
  f.setData(&d);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(f.search());
  EXPECT_FALSE(f.filtered());
  EXPECT_EQ(changes, 1);

  f.fList = {2, 0, 1, 3};
  f.SortSelection(0, false, true);
  EXPECT_EQ(f.fList, (Rows{2, 0, 1, 3}));
  EXPECT_TRUE(f.filtered());
  EXPECT_EQ(changes, 2);
  f.SortSelection(0, true, true);
  EXPECT_EQ(f.fList, (Rows{3, 1, 2, 0}));
  f.SortSelection(0, true, false);
  EXPECT_EQ(shown(d, f, 0), (Texts{"0.50", "1.00", "2.50", "2.50"}));

  // a text that is no number turns the whole sort into a text sort
  f.clearFilterAndSelectAll();
  f.fList = {0, 1, 2};
  f.SortSelection(1, true, true);
  EXPECT_EQ(shown(d, f, 1), (Texts{"10", "9", "x"}));
  f.SortSelection(1, false, true);
  EXPECT_EQ(shown(d, f, 1), (Texts{"x", "9", "10"}));
  // numbers with an empty text still sort as numbers, the empty one lowest
  f.fList = {0, 1, 3};
  f.SortSelection(1, true, true);
  EXPECT_EQ(shown(d, f, 1), (Texts{"", "9", "10"}));
}

TEST_F(DataFilterTest, InsertedRowsKeepTheListInStep) {
  struct Case {
    const char* id;
    Rows before;
    int32_t row;
    Rows after;
  } cases[] = {
      {"inside", {0, 2, 5}, 2, {0, 2, 3, 6}},
      {"hidden-row", {0, 2, 5}, 3, {0, 2, 3, 6}},
      {"appended", {0, 2, 5}, 10, {0, 2, 5, 10}},
      {"sorted", {5, 0, 2}, 2, {6, 0, 2, 3}},
  };
  TdataFilter f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    f.fList = c.before;
    f.insertRow(c.row);
    EXPECT_EQ(f.fList, c.after);
  }

  // a row appended to an SQLite table (-1) shows at the end
  KV_NEED_TOOL("sqlite3");
  const std::string file = dir + "i.db";
  kvtest::runTool({"sqlite3", file, "CREATE TABLE t (a TEXT);"});
  Tdata d;
  ASSERT_TRUE(d.sqlLiteOpen(file));
  d.setTable("t");
  f.setData(&d);
  EXPECT_TRUE(f.fList.empty());
  EXPECT_EQ(d.addrow(), -1);
  f.insertRow(-1);
  EXPECT_EQ(f.fList, (Rows{0}));
  d.addrow();
  d.addrow();
  f.fList = {0, 1};
  d.addrow();
  f.insertRow(-1);
  EXPECT_EQ(f.fList, (Rows{0, 1, 3}));
}

TEST_F(DataFilterTest, ASortedRowDeletesExactlyThatRow) {
  const std::string file =
      table("del.dbf", {{"name", 'C', 10, 0}, {"n", 'N', 4, 0}},
            {{"e", "5"}, {"c", "3"}, {"a", "1"}, {"d", "4"}, {"b", "2"}, {"f", "6"}});
  Tdata d;
  d.setname(file);
  TdataFilter f;
  f.setData(&d);
  d.setFilter(&f);
  TdataFilterItem* it = f.add(1);
  it->op = f_numeric_lesser;
  it->iValue = 6;
  f.search();
  f.SortSelection(0, true, false);
  ASSERT_EQ(shown(d, f, 0), (Texts{"a", "b", "c", "d", "e"}));
  // displayed row 1 is "b", source row 4
  ASSERT_EQ(d.trueRow(1), 4);
  ASSERT_TRUE(d.deleteRow(d.trueRow(1)));
  f.search();
  f.SortSelection(0, true, false);
  EXPECT_EQ(shown(d, f, 0), (Texts{"a", "c", "d", "e"}));
  f.clearFilterAndSelectAll();
  EXPECT_EQ(shown(d, f, 0), (Texts{"e", "c", "a", "d", "f"}));
  EXPECT_EQ(shown(d, f, 1), (Texts{"5", "3", "1", "4", "6"}));
}

TEST_F(DataFilterTest, ExtractsWriteTheShownRowsInListOrder) {
  const std::string file =
      table("x.dbf", {{"name", 'C', 10, 0}}, {{"r0"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}});
  Tdata d;
  d.setname(file);
  TdataFilter f;
  f.setData(&d);
  f.fList = {3, 0, 4};
  ASSERT_TRUE(f.makeExtract(dir + "three.csv"));
  EXPECT_EQ(kvtest::readFile(dir + "three.csv"), "NAME\r\nr3\r\nr0\r\nr4\r\n");
  ASSERT_TRUE(f.makeExtract(dir + "three.dbf"));
  Tdbf t;
  t.setfname(dir + "three.dbf");
  ASSERT_EQ(t.records(), 3);
  EXPECT_EQ(t.getString(0, 0), "r3");
  EXPECT_EQ(t.getString(0, 2), "r4");
  if (kvtest::haveTool("ogrinfo")) {
    const std::string out = kvtest::runTool({"ogrinfo", "-al", dir + "three.dbf"}).out;
    EXPECT_NE(out.find("Feature Count: 3"), std::string::npos) << out;
  }
  f.fList.clear();
  EXPECT_FALSE(f.makeExtract(dir + "none.csv"));
  EXPECT_FALSE(createOs().FileExists(dir + "none.csv"));
}

TEST_F(DataFilterTest, DrawingsFilterOnBuiltInColumnsAndExtract) {
  TgobArray g;
  g.addColumn("owner", "", ftString);
  auto square = [&](double side, const std::string& caption) {
    Tgob* ob =
        g.getItem(g.add(o_polyGon, Txyvalues{{0, 0}, {0, side}, {side, side}, {side, 0}, {0, 0}}));
    ob->fcaption = caption;
    ob->setcol(0, caption + " owner");
  };
  square(100, "big");
  square(10, "small");
  square(50, "middle");
  Tdata d;
  d.setg(&g);
  TdataFilter f;
  f.setData(&d);
  TdataFilterItem* it = f.add(col_area);
  EXPECT_EQ(it->ftType, ftFloat);
  it->op = f_numeric_greater;
  it->dValue = 1000;
  f.search();
  EXPECT_EQ(f.fList, (Rows{0, 2}));
  f.clearFilterOnly();
  TdataFilterItem* t = f.add(col_obtype);
  t->strValue = "polygon";
  f.search();
  EXPECT_EQ(f.fList, (Rows{0, 1, 2}));
  f.SortSelection(col_hectares, true, true);
  EXPECT_EQ(f.fList, (Rows{1, 2, 0}));
  f.SortSelection(col_caption, false, false);
  EXPECT_EQ(f.fList, (Rows{1, 2, 0}));

  f.fList = {2, 0};
  ASSERT_TRUE(f.makeExtract(dir + "two.dra"));
  Tdata back;
  back.setname(dir + "two.dra");
  ASSERT_EQ(back.getRecords(), 2) << back.err();
  EXPECT_EQ(back.getRawItem(col_caption, 0), "middle");
  EXPECT_EQ(back.getRawItem(0, 1), "big owner");
  EXPECT_EQ(back.getRawItem(col_area, 1), "10000.00 m2");
}

TEST_F(DataFilterTest, LookupsOverTheShownRows) {
  const std::string file = table("u.dbf", {{"txt", 'C', 10, 0}, {"n", 'N', 6, 0}, {"f", 'N', 8, 2}},
                                 {{"b", "3", "1.50"},
                                  {"A", "10", "2.00"},
                                  {"b", "3", "0.25"},
                                  {"c", "-2", "9.00"},
                                  {"a", "7", "4.00"}});
  Tdata d;
  d.setname(file);
  TdataFilter f;
  f.setData(&d);
  TStrings list;
  f.getUniqueValues(0, list);
  EXPECT_EQ(list, (TStrings{"A", "a", "b", "c"}));
  f.getUniqueValues(1, list);
  EXPECT_EQ(list, (TStrings{"-2", "3", "7", "10"}));
  f.getUniqueValues(2, list);
  EXPECT_EQ(list, (TStrings{"0.250", "1.500", "2.000", "4.000", "9.000"}));
  {
    // whole numbers beyond the range of a 64-bit integer are still whole
    const std::string big =
        table("big.dbf", {{"n", 'N', 40, 0}}, {{"80000000000000000000000000000000000"}, {"-1"}});
    Tdata db;
    db.setname(big);
    TdataFilter fb;
    fb.setData(&db);
    TStrings values;
    fb.getUniqueValues(0, values);
    EXPECT_EQ(values, (TStrings{"-1", createOs().DoubleToStrUK(8e34, 0)}));
  }
  double lo = 1, hi = 1;
  f.getMinMax(0, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  f.fList = {0, 1, 2};
  f.getMinMax(2, lo, hi);
  EXPECT_EQ(lo, 0.25);
  EXPECT_EQ(hi, 2.0);

  EXPECT_EQ(f.findRow(0, "b"), 0);
  EXPECT_EQ(f.findRow(0, "B"), -1);
  f.selectRows(0, {"a", "c"});
  EXPECT_EQ(f.fList, (Rows{3, 4}));
  EXPECT_TRUE(f.filtered());

  f.fList = {4, 3, 1, 0};
  TdataFilterItem* it = f.add(1);
  it->op = f_numeric_greater;
  it->iValue = 2;
  EXPECT_TRUE(f.colIsFiltered(1));
  EXPECT_FALSE(f.colIsFiltered(0));
  EXPECT_TRUE(f.searchFromSelection());
  EXPECT_EQ(f.fList, (Rows{4, 1, 0}));
}

TEST_F(DataFilterTest, SetAllExpandsTemplateFieldsOnce) {
  TgobArray g;
  g.addColumn("owner", "", ftString);
  g.addColumn("label", "", ftString);
  for (int k = 0; k < 3; ++k) {
    Tgob* ob = g.getItem(
        g.add(o_polyGon,
              Txyvalues{{0, 0}, {0, 100.0 * (k + 1)}, {100, 100.0 * (k + 1)}, {100, 0}, {0, 0}}));
    ob->setcol(0, "o[#]" + std::to_string(k));
    ob->fid = "id" + std::to_string(k);
  }
  Tdata d;
  d.setg(&g);
  TdataFilter f;
  f.setData(&d);
  f.fList = {2, 0};
  f.setAll(1, "[#]/[#+10]/[#-1] [owner] [id] [#hectares] [#area] [nope] [#x] [");
  EXPECT_EQ(d.getRawItem(1, 2), "0/10/-1 o[#]2 id2 3.00 30000.00 [nope] [#x] [");
  EXPECT_EQ(d.getRawItem(1, 0), "1/11/0 o[#]0 id0 1.00 10000.00 [nope] [#x] [");
  EXPECT_EQ(d.getRawItem(1, 1), "");
  f.setAll(col_caption, "c[style number]");
  EXPECT_EQ(d.getRawItem(col_caption, 0), "c0");
}

// An SQLite table finds the rows of a text "equals" itself; the rows shown
// are those the condition passes read cell by cell: letter case, blobs, a
// zero byte inside a text, NULLs, numbers put into a text column, lists, a
// second condition, and rows added or removed outside after opening.
TEST_F(DataFilterTest, SqliteEqualsFindsTheRowsTheCellsPass) {
  KV_NEED_TOOL("sqlite3");
  for (const char* gaps : {"", "DELETE FROM t WHERE ROWID % 5 = 0;"}) {
    SCOPED_TRACE(gaps);
    const std::string file = dir + (*gaps ? "gaps.db" : "dense.db");
    kvtest::runTool(
        {"sqlite3", file,
         std::string("CREATE TABLE t (name TEXT, kind VARCHAR(8), n INTEGER, raw);"
                     "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM s WHERE i<300) "
                     "INSERT INTO t SELECT 'n'||(i%7), CASE WHEN i%3=0 THEN 'oak' ELSE 'Oak' END, "
                     "i, i FROM s;"
                     "INSERT INTO t VALUES (NULL,'oak',1,1),(7,'x',2,2),(x'6e33','x',3,3),"
                     "('n3'||char(0)||'z','x',4,4),('N3','x',5,5),('n3 ','x',6,6),"
                     "('a,b','x',7,7),('','x',8,8);") +
             gaps});
    Tdata d;
    ASSERT_TRUE(d.sqlLiteOpen(file));
    d.setTable("t");
    const int32_t opened = d.getRecords();
    kvtest::runTool(
        {"sqlite3", file, "INSERT INTO t VALUES ('n3','oak',9,9); DELETE FROM t WHERE ROWID = 3;"});
    struct Case {
      const char* id;
      int32_t col, op;
      const char* text;
      int32_t col2 = -1; // a second condition, equal to text2
      const char* text2 = "";
    };
    const Case cases[] = {
        {"text", 0, f_equal, "n3"},
        {"case", 0, f_equal, "N3"},
        {"number in text column", 0, f_equal, "7"},
        {"numeric equal", 0, f_numeric_equal, "n3"},
        {"list", 0, f_equal, "n3,n4"},
        {"comma value", 0, f_equal, "\"a,b\""},
        {"empty", 0, f_equal, ""},
        {"not equal", 0, f_not_equal, "n3"},
        {"no such", 0, f_equal, "none"},
        {"two conditions", 0, f_equal, "n3", 1, "oak"},
        {"varchar", 1, f_equal, "oak"},
        {"untyped column", 3, f_equal, "5"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      TdataFilter f;
      f.setData(&d);
      TdataFilterItem* it = f.add(c.col);
      it->op = c.op;
      it->setCriterion(c.text);
      if (c.col2 >= 0) f.add(c.col2)->setCriterion(c.text2);
      f.search();
      TiList want;
      for (int32_t r = 0; r < opened; ++r) {
        bool ok = true;
        for (int32_t i = 0; i < f.count() && ok; ++i) ok = f.getItem(i)->passes(r, &d);
        if (ok) want.push_back(r);
      }
      EXPECT_EQ(f.fList, want);
      EXPECT_EQ(f.filtered(), int32_t(want.size()) != opened);
    }
    // the text columns are narrowed by SQLite, the untyped one is not
    TiList rows;
    TStrings cells;
    ASSERT_TRUE(d.source()->rowsMaybeHolding(0, "n3", rows, cells));
    EXPECT_LT(rows.size(), 60u);
    EXPECT_NE(std::find(cells.begin(), cells.end(), "n3"), cells.end());
    EXPECT_TRUE(d.source()->rowsMaybeHolding(1, "oak", rows, cells));
    EXPECT_FALSE(d.source()->rowsMaybeHolding(3, "5", rows, cells));
    EXPECT_FALSE(d.source()->rowsMaybeHolding(0, "", rows, cells));
  }
}
