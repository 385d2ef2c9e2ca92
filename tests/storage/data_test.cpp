// The attribute table over drawings, dBase files and SQLite tables: cells,
// rows, columns, writing back through the working copy, read-only files, and
// the files it writes judged by ogrinfo and the sqlite3 shell.
#include "storage/r_dataBase.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "storage/r_tableFilter.h"
#include "storage/r_dbase.h"
#include "storage/r_sqlite.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class DataTest : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("data");
  }
  void TearDown() override { freeOs(); }

  // A database in the test's folder made by the sqlite3 shell from `sql`,
  // opened as the table source `d`.
  void openSqlite(Tdata& d, const std::string& name, const std::string& sql) {
    const std::string file = dir + name;
    kvtest::runTool({"sqlite3", file, sql});
    ASSERT_TRUE(d.sqlLiteOpen(file)) << d.err();
  }

  // A table NAME C 20, QTY N 6 with the rows given as (name, qty).
  static void makeDbf(const std::string& file,
                      const std::vector<std::pair<std::string, int>>& rows) {
    TdbfMake m;
    m.add("name", 'C', 20, 0);
    m.add("qty", 'N', 6, 0);
    ASSERT_TRUE(m.save(file));
    Tdbf t;
    t.setfname(file);
    for (const auto& [name, qty] : rows) {
      const int32_t r = t.addrow();
      t.setStringValue(0, r, name);
      t.setIntegerValue(1, r, qty);
    }
  }
  static std::vector<std::string> column(Tdata& d, int32_t col) {
    std::vector<std::string> v;
    for (int32_t r = 0; r < d.getRecords(); ++r) v.push_back(d.getRawItem(col, r));
    return v;
  }
  static std::string ogr(const std::string& file) {
    return kvtest::runTool({"ogrinfo", "-al", file}).out;
  }
  std::string dir;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(DataTest, DbaseEditsStayInTheWorkingCopyUntilWrittenBack) {
  const std::string file = dir + "t.dbf";
  makeDbf(file, {{"oak", 3}, {"ash", 7}});
  const std::string before = kvtest::readFile(file);
  Tdata d;
  int changes = 0;
  d.onChanged = [&](TzqObject*) { ++changes; };
  d.setname(file);
  ASSERT_EQ(d.filetype(), file_dbf);
  ASSERT_NE(d.dbf(), nullptr);
  // read where it is until the first edit
  EXPECT_EQ(d.dbf()->filename(), file);
  EXPECT_EQ(d.getcolumns().getcount(), 2);
  EXPECT_EQ(d.getcolumns().fileType, file_dbf);
  EXPECT_EQ(d.getRecords(), 2);
  EXPECT_EQ(column(d, 0), (Names{"oak", "ash"}));
  EXPECT_EQ(d.rowFromValue(0, "ash"), 1);
  EXPECT_EQ(d.rowFromValue(0, "ASH"), -1);

  EXPECT_TRUE(d.setrawitem(0, 1, "birch"));
  EXPECT_TRUE(d.changed());
  EXPECT_NE(d.dbf()->filename(), file);
  EXPECT_EQ(d.getRawItem(0, 1), "birch");
  EXPECT_FALSE(d.setrawitem(0, 5, "x")); // no such row
  EXPECT_EQ(kvtest::readFile(file), before);
  EXPECT_TRUE(d.updateOriginal());
  EXPECT_FALSE(d.changed());
  EXPECT_EQ(changes, 2);
  Tdbf back;
  back.setfname(file);
  EXPECT_EQ(back.getString(0, 1), "birch");

  // the working copy goes with the table
  const std::string copy = d.dbf()->filename();
  d.clear();
  EXPECT_FALSE(createOs().FileExists(copy));
  EXPECT_EQ(d.filetype(), 0);
  EXPECT_EQ(d.getcolumns().getcount(), 0);
}

// Opening reads the user's file where it is; the first edit makes the one
// working copy, under the columns the view already holds. A file changed on
// disk since it was opened is not copied under the table.
TEST_F(DataTest, DbaseIsReadInPlaceUntilTheFirstEdit) {
  const std::string file = dir + "place.dbf";
  makeDbf(file, {{"oak", 3}, {"ash", 7}, {"elm", 9}});
  const std::string before = kvtest::readFile(file);
  const std::string temp = createOs().getTempDir();
  const auto tempFiles = [&] {
    Names out;
    for (const auto& e : std::filesystem::directory_iterator(temp)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  };
  const Names none = tempFiles();
  {
    Tdata d;
    d.setname(file);
    ASSERT_EQ(d.getRecords(), 3);
    EXPECT_EQ(d.getcolumns().setname, file); // column settings go with the user's file
    Tcolumn* name = d.getcol(0);
    name->hidden = true;
    EXPECT_EQ(column(d, 0), (Names{"oak", "ash", "elm"}));
    EXPECT_EQ(tempFiles(), none);
    // writing back a table without edits leaves the file alone
    EXPECT_TRUE(d.updateOriginal());
    EXPECT_EQ(tempFiles(), none);
    ASSERT_TRUE(d.setrawitem(1, 2, "4"));
    const Names copied = tempFiles();
    ASSERT_EQ(copied.size(), none.size() + 1);
    EXPECT_EQ(d.getcol(0), name);
    EXPECT_TRUE(name->hidden);
    EXPECT_EQ(column(d, 0), (Names{"oak", "ash", "elm"}));
    EXPECT_EQ(column(d, 1), (Names{"3", "7", "4"}));
    ASSERT_TRUE(d.setrawitem(0, 0, "yew"));
    EXPECT_EQ(tempFiles(), copied);
    EXPECT_EQ(kvtest::readFile(file), before);
    ASSERT_TRUE(d.updateOriginal());
    EXPECT_NE(ogr(file).find("NAME (String) = yew"), std::string::npos) << ogr(file);
  }
  EXPECT_EQ(tempFiles(), none);

  // a row added on disk by someone else after opening
  makeDbf(file, {{"oak", 3}});
  Tdata d;
  d.setname(file);
  makeDbf(dir + "other.dbf", {{"oak", 3}, {"ash", 7}});
  std::filesystem::copy_file(dir + "other.dbf", file,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string changed = kvtest::readFile(file);
  EXPECT_FALSE(d.setrawitem(0, 0, "lost"));
  EXPECT_NE(d.err().find("changed while it was open"), std::string::npos) << d.err();
  EXPECT_EQ(kvtest::readFile(file), changed);
  EXPECT_EQ(tempFiles(), none);
}

// A column operation that is refused leaves the unsaved edits marked as
// such: only a success marks the table changed, and a failure never clears it.
TEST_F(DataTest, RefusedColumnOperationsKeepUnsavedEditsMarked) {
  const std::string file = dir + "edits.dbf";
  makeDbf(file, {{"oak", 3}, {"ash", 7}});
  struct Case {
    const char* id;
    std::function<bool(Tdata&)> op;
    bool ok;
  };
  const Case cases[] = {
      {"changed-1.1 move first left", [](Tdata& d) { return d.MoveColumnLeft(0); }, false},
      {"changed-1.2 move last right", [](Tdata& d) { return d.MoveColumnRight(1); }, false},
      {"changed-1.3 rename outside", [](Tdata& d) { return d.RenameColumn(5, "x"); }, false},
      {"changed-1.4 insert outside",
       [](Tdata& d) { return d.InsertColumn(7, ftString, 10, 0, "x", ""); }, false},
      {"changed-1.5 move left", [](Tdata& d) { return d.MoveColumnLeft(1); }, true},
      {"changed-1.6 rename", [](Tdata& d) { return d.RenameColumn(0, "kind"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tdata d;
    d.setname(file);
    ASSERT_NE(d.dbf(), nullptr);
    ASSERT_TRUE(d.setrawitem(0, 1, "birch"));
    ASSERT_TRUE(d.changed());
    EXPECT_EQ(c.op(d), c.ok);
    EXPECT_TRUE(d.changed());
    // and a table without edits is marked by a success only
    Tdata clean;
    clean.setname(file);
    EXPECT_EQ(c.op(clean), c.ok);
    EXPECT_EQ(clean.changed(), c.ok);
  }
}

TEST_F(DataTest, TablesOfOneNameInTwoFoldersKeepTheirOwnCopies) {
  const std::string a = kvtest::freshDir("a") + "roads.dbf";
  const std::string b = kvtest::freshDir("b") + "roads.dbf";
  makeDbf(a, {{"high street", 1}});
  makeDbf(b, {{"mill lane", 2}});
  Tdata da, db;
  da.setname(a);
  db.setname(b);
  ASSERT_NE(da.dbf(), nullptr);
  ASSERT_NE(db.dbf(), nullptr);
  EXPECT_NE(da.dbf()->filename(), db.dbf()->filename());
  EXPECT_TRUE(da.setrawitem(0, 0, "station road"));
  EXPECT_EQ(db.getRawItem(0, 0), "mill lane");
  EXPECT_TRUE(da.updateOriginal());
  EXPECT_TRUE(db.updateOriginal());
  Tdbf ta, tb;
  ta.setfname(a);
  tb.setfname(b);
  EXPECT_EQ(ta.getString(0, 0), "station road");
  EXPECT_EQ(tb.getString(0, 0), "mill lane");
}

TEST_F(DataTest, ReadOnlyFileRefusesEditsAndSaysSo) {
  const std::string file = dir + "locked.dbf";
  makeDbf(file, {{"oak", 3}});
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  Tdata d;
  d.setname(file);
  EXPECT_NE(d.err().find("read only"), std::string::npos) << d.err();
  ASSERT_EQ(d.getRecords(), 1);
  EXPECT_EQ(d.getRawItem(0, 0), "oak");
  EXPECT_FALSE(d.setrawitem(0, 0, "ash"));
  EXPECT_NE(d.err().find("read only"), std::string::npos) << d.err();
  EXPECT_FALSE(d.deleteRow(0));
  EXPECT_EQ(d.addrow(), -1);
  EXPECT_FALSE(d.addColumn(ftString, "extra", ""));
  EXPECT_EQ(d.getRawItem(0, 0), "oak");
  EXPECT_FALSE(d.changed());
  EXPECT_FALSE(d.updateOriginal());
  // saving elsewhere is still allowed
  EXPECT_TRUE(d.saveAs(dir + "copy.dbf"));
}

TEST_F(DataTest, RowsAndFilteredCellsOfADbaseTable) {
  const std::string file = dir + "rows.dbf";
  makeDbf(file, {{"r0", 0}, {"r1", 1}, {"r2", 2}, {"r3", 3}, {"r4", 4}, {"r5", 5}});
  Tdata d;
  d.setname(file);
  TdataFilter f;
  f.setData(&d);
  d.setFilter(&f);
  f.fList = {5, 2};
  EXPECT_EQ(d.getDisplayedRecords(), 2);
  EXPECT_EQ(d.getitem(0, 1), "r2");
  EXPECT_EQ(d.trueRow(1), 2);
  EXPECT_EQ(d.trueRow(2), -1);
  EXPECT_EQ(d.trueRow(-1), -1);
  EXPECT_TRUE(d.setitem(0, 0, "five"));
  EXPECT_EQ(d.getRawItem(0, 5), "five");
  d.setFilter(nullptr);

  EXPECT_TRUE(d.swapRows(0, 1));
  EXPECT_TRUE(d.insertRow(1));
  EXPECT_TRUE(d.insertRowAsCopy(0));
  EXPECT_EQ(d.addrow(), 8);
  EXPECT_TRUE(d.deleteRow(2));
  d.deleteRows({0, 6});
  EXPECT_EQ(column(d, 0), (Names{"r1", "r0", "r2", "r3", "r4", ""}));
  EXPECT_FALSE(d.deleteRow(6));
  EXPECT_FALSE(d.swapRows(0, 6));
}

TEST_F(DataTest, DbaseColumnsChangeAndTheFileOpensInOgrinfo) {
  KV_NEED_TOOL("ogrinfo");
  const std::string file = dir + "cols.dbf";
  makeDbf(file, {{"r0", 0},
                 {"r1", 1},
                 {"r2", 2},
                 {"r3", 3},
                 {"r4", 4},
                 {"r5", 5},
                 {"r6", 6},
                 {"r7", 7},
                 {"r8", 8},
                 {"r9", 9}});
  Tdata d;
  d.setname(file);
  TdataFilter f;
  f.setData(&d);
  d.setFilter(&f);
  f.fList = {1, 4, 7};
  // a default goes into the shown rows only
  ASSERT_TRUE(d.addColumn(ftString, "kind", "tree"));
  ASSERT_EQ(d.getcolumns().getcount(), 3);
  EXPECT_EQ(d.getcolumns().getName(2), "KIND");
  EXPECT_EQ(d.dbf()->ColumnWidth(2), 40);
  for (int32_t r = 0; r < 10; ++r)
    EXPECT_EQ(d.getRawItem(2, r), r == 1 || r == 4 || r == 7 ? "tree" : "") << r;
  d.setFilter(nullptr);

  ASSERT_TRUE(d.InsertColumn(0, ftFloat, 3, "height", ""));
  EXPECT_EQ(d.dbf()->ColumnWidth(0), 15);
  EXPECT_EQ(d.getRawItem(0, 5), "0.000");
  EXPECT_FALSE(d.InsertColumn(4, ftInteger, "past", "")); // col equal to the count
  ASSERT_TRUE(d.MoveColumnRight(0));
  EXPECT_FALSE(d.MoveColumnLeft(0));
  EXPECT_FALSE(d.MoveColumnRight(3));
  ASSERT_TRUE(d.RenameColumn(3, "Tree Kind"));
  ASSERT_TRUE(d.DeleteColumn(0)); // NAME goes
  EXPECT_FALSE(d.DeleteColumn(3));
  ASSERT_TRUE(d.setrawitem(0, 9, "1.5"));
  ASSERT_TRUE(d.updateOriginal());

  const std::string out = ogr(file);
  EXPECT_NE(out.find("HEIGHT: Real (15.3)"), std::string::npos) << out;
  EXPECT_NE(out.find("TREE_KIND: String (40.0)"), std::string::npos) << out;
  EXPECT_EQ(out.find("NAME:"), std::string::npos) << out;
  EXPECT_NE(out.find("HEIGHT (Real) = 1.500"), std::string::npos) << out;
  EXPECT_NE(out.find("QTY (Integer) = 9"), std::string::npos) << out;
  EXPECT_NE(out.find("TREE_KIND (String) = tree"), std::string::npos) << out;

  ASSERT_TRUE(d.DeleteColumns({0, 2}));
  EXPECT_EQ(d.getcolumns().getcount(), 1);
  EXPECT_EQ(d.getRawItem(0, 3), "3");
}

TEST_F(DataTest, DbaseSavesEveryRowOrTheListedOnes) {
  KV_NEED_TOOL("ogrinfo");
  const std::string file = dir + "save.dbf";
  makeDbf(file, {{"oak, english", 3}, {"ash", 7}, {"elm", 9}});
  Tdata d;
  d.setname(file);
  ASSERT_TRUE(d.saveAs(dir + "all.dbf"));
  EXPECT_EQ(kvtest::readFile(dir + "all.dbf"), kvtest::readFile(file));
  ASSERT_TRUE(d.saveAs(dir + "all.csv"));
  EXPECT_EQ(kvtest::readFile(dir + "all.csv"),
            "NAME,QTY\r\n\"oak, english\",3\r\nash,7\r\nelm,9\r\n");
  ASSERT_TRUE(d.saveAs(dir + "two.dbf", {2, 0}));
  const std::string out = ogr(dir + "two.dbf");
  EXPECT_NE(out.find("Feature Count: 2"), std::string::npos) << out;
  EXPECT_LT(out.find("NAME (String) = elm"), out.find("NAME (String) = oak, english")) << out;
  EXPECT_FALSE(d.saveAs(dir + "x.dra"));
  EXPECT_FALSE(d.saveAs(dir + "bad.dbf", {7}));
}

TEST_F(DataTest, DrawingRowsShowBuiltInColumns) {
  TgobArray g;
  g.addColumn("owner", "", ftString);
  const int32_t i = g.add(o_polyGon, Txyvalues{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}});
  g.getItem(i)->fcaption = "field";
  g.getItem(i)->z = 12.5;
  g.getItem(i)->styleNumber = 4;
  g.getItem(i)->setcol(0, "Smith");
  g.addPoint(5, 5);
  Tdata d;
  d.setg(&g);
  ASSERT_EQ(d.filetype(), file_dra);
  EXPECT_EQ(d.getRecords(), 2);
  EXPECT_EQ(d.getcolumns().getcount(), 1);
  struct Case {
    int32_t col;
    std::string text;
  } cases[] = {{col_hectares, "1.00 ha"},
               {col_acres, "2.47 acres"},
               {col_area, "10000.00 m2"},
               {col_length, "400.00 m"},
               {col_z, "12.50 m"},
               {col_caption, "field"},
               {col_obtype, "polygon"},
               {col_stylenum, "4"},
               {0, "Smith"},
               {col_none, ""}};
  for (const Case& c : cases) EXPECT_EQ(d.getRawItem(c.col, 0), c.text) << c.col;
  EXPECT_EQ(d.getRawItem(col_obtype, 1), "point");
  ASSERT_NE(d.getcol(col_hectares), nullptr);
  EXPECT_EQ(d.getcol(col_hectares)->fttype, ftFloat);
  EXPECT_EQ(d.getcol(col_stylenum)->fttype, ftInteger);
  EXPECT_EQ(d.getcol(col_caption)->fttype, ftString);
  EXPECT_EQ(d.getcol(5), nullptr);

  EXPECT_TRUE(d.setrawitem(col_z, 1, "3.5"));
  EXPECT_TRUE(d.setrawitem(col_stylenum, 1, "x"));
  EXPECT_TRUE(d.setrawitem(0, 1, "Jones"));
  EXPECT_FALSE(d.setrawitem(col_area, 1, "7"));
  EXPECT_EQ(g.getItem(1)->z, 3.5);
  EXPECT_EQ(g.getItem(1)->styleNumber, 0);
  EXPECT_EQ(d.getRawItem(0, 1), "Jones");
  EXPECT_EQ(d.addrow(), -1);
  EXPECT_FALSE(d.insertRow(0));

  // a drawing written and opened again as a file shows the same rows
  ASSERT_TRUE(d.saveAs(dir + "two.dra"));
  Tdata back;
  back.setname(dir + "two.dra");
  ASSERT_EQ(back.getRecords(), 2) << back.err();
  EXPECT_EQ(back.getRawItem(0, 1), "Jones");
  EXPECT_EQ(back.getRawItem(col_hectares, 0), "1.00 ha");
  ASSERT_TRUE(back.setrawitem(col_caption, 1, "well"));
  ASSERT_TRUE(back.updateOriginal());
  Tdata again;
  again.setname(dir + "two.dra");
  EXPECT_EQ(again.getRawItem(col_caption, 1), "well");
}

TEST_F(DataTest, DrawingAttributesSaveAsATableOgrinfoReads) {
  KV_NEED_TOOL("ogrinfo");
  TgobArray g;
  g.addColumn("owner", "", ftString);
  for (int k = 0; k < 3; ++k) g.getItem(g.addPoint(k, k))->setcol(0, "o" + std::to_string(k));
  Tdata d;
  d.setg(&g);
  ASSERT_TRUE(d.saveAs(dir + "attr.dbf", {2, 0})) << d.err();
  const std::string out = ogr(dir + "attr.dbf");
  EXPECT_NE(out.find("Feature Count: 2"), std::string::npos) << out;
  EXPECT_LT(out.find("= o2"), out.find("= o0")) << out;
  EXPECT_EQ(out.find("= o1"), std::string::npos) << out;
}

TEST_F(DataTest, SqliteTableEditsReachTheDatabase) {
  KV_NEED_TOOL("sqlite3");
  const std::string file = dir + "t.db";
  kvtest::runTool({"sqlite3", file,
                   "CREATE TABLE trees (name TEXT, qty INTEGER);"
                   "INSERT INTO trees VALUES ('oak',3),('ash',7),('elm',9);"
                   "CREATE TABLE other (x TEXT);"});
  Tdata d;
  EXPECT_FALSE(d.sqlLiteOpen(dir + "none.db"));
  EXPECT_EQ(d.filetype(), 0);
  d.setname(file);
  ASSERT_EQ(d.filetype(), file_sqlite);
  ASSERT_NE(d.tables(), nullptr);
  EXPECT_EQ(d.tables()->size(), 2u);
  EXPECT_EQ(d.getRecords(), 0);
  d.setTable("trees");
  EXPECT_EQ(d.filenameTable(), file + "|trees");
  ASSERT_EQ(d.getRecords(), 3);
  EXPECT_EQ(d.getcolumns().getcount(), 2);
  EXPECT_EQ(column(d, 0), (Names{"oak", "ash", "elm"}));

  EXPECT_TRUE(d.setrawitem(0, 1, "it's ash"));
  EXPECT_TRUE(d.swapRows(0, 2));
  EXPECT_EQ(d.addrow(), -1);
  EXPECT_EQ(d.getRecords(), 4);
  EXPECT_TRUE(d.insertRow(1));
  EXPECT_TRUE(d.insertRowAsCopy(0));
  EXPECT_EQ(column(d, 0), (Names{"elm", "elm", "", "it's ash", "oak", ""}));
  EXPECT_TRUE(d.deleteRow(1));
  EXPECT_EQ(column(d, 0), (Names{"elm", "", "it's ash", "oak", ""}));
  const std::string shell =
      kvtest::runTool({"sqlite3", file, "SELECT ifnull(name,'-') FROM trees ORDER BY ROWID"}).out;
  EXPECT_EQ(shell, "elm\n-\nit's ash\noak\n-\n");

  ASSERT_TRUE(d.addColumn(ftString, "kind", "tree"));
  ASSERT_TRUE(d.RenameColumn(2, "sort"));
  ASSERT_TRUE(d.MoveColumnLeft(2));
  EXPECT_EQ(d.getcolumns().getName(1), "sort");
  EXPECT_EQ(d.getRawItem(1, 0), "tree");
  ASSERT_TRUE(d.DeleteColumn(2));
  EXPECT_EQ(kvtest::runTool({"sqlite3", file, "SELECT name, sort FROM trees LIMIT 1"}).out,
            "elm|tree\n");
}

// A whole column read at once gives each row's cell as the cell read alone
// does: blobs, NULLs and numbers, ROWID gaps, swapped rows, rows the table
// lost after it was opened, and a column past the last.
TEST_F(DataTest, SqliteColumnReadsAsItsCells) {
  KV_NEED_TOOL("sqlite3");
  const std::string file = dir + "c.db";
  kvtest::runTool({"sqlite3", file,
                   "CREATE TABLE t (k INTEGER, name TEXT, pic BLOB);"
                   "INSERT INTO t VALUES (1,'oak',x'0102'),(2,NULL,NULL),(3,'ash',x''),"
                   "(4,'elm',x'ff'),(5,'yew',NULL);"
                   "DELETE FROM t WHERE k = 2;"});
  Tdata d;
  ASSERT_TRUE(d.sqlLiteOpen(file));
  d.setTable("t");
  ASSERT_EQ(d.getRecords(), 4);
  ASSERT_TRUE(d.swapRows(0, 2));
  kvtest::runTool({"sqlite3", file, "DELETE FROM t WHERE name = 'ash'"});
  for (int32_t col = 0; col < 4; ++col) {
    SCOPED_TRACE(col);
    Names cells;
    for (int32_t r = 0; r < d.getRecords(); ++r) cells.push_back(d.getRawItem(col, r));
    TStrings whole;
    d.getRawColumn(col, whole);
    EXPECT_EQ(Names(whole.begin(), whole.end()), cells);
  }
  TStrings names;
  d.getRawColumn(1, names);
  EXPECT_EQ(names, (TStrings{"elm", "", "oak", "yew"}));
}

// Rows are told apart by 32-bit ROWIDs: a table with one beyond them (an
// OpenStreetMap id as INTEGER PRIMARY KEY, an R*Tree of such ids) is refused
// and says why, where its cells would read from the wrong rows; the largest
// ROWIDs that fit still read.
TEST_F(DataTest, SqliteTablesWithRowIdsBeyondThirtyTwoBitsAreRefused) {
  KV_NEED_TOOL("sqlite3");
  Tdata d;
  openSqlite(d, "ids.db",
             "CREATE TABLE nodes (id INTEGER PRIMARY KEY, name TEXT);"
             "INSERT INTO nodes VALUES (5, 'a'), (36028571249350145, 'b');"
             "CREATE TABLE low (id INTEGER PRIMARY KEY, name TEXT);"
             "INSERT INTO low VALUES (-2147483649, 'c');"
             "CREATE TABLE edge (id INTEGER PRIMARY KEY, name TEXT);"
             "INSERT INTO edge VALUES (-2147483648, 'd'), (2147483647, 'e');");
  if (HasFatalFailure()) return;
  for (const char* t : {"nodes", "low"}) {
    SCOPED_TRACE(t);
    d.setTable(t);
    EXPECT_EQ(d.getRecords(), 0);
    EXPECT_NE(d.err().find("row ids beyond"), std::string::npos) << d.err();
  }
  d.setTable("edge");
  ASSERT_EQ(d.getRecords(), 2);
  EXPECT_EQ(d.getRawItem(1, 0), "d");
  EXPECT_EQ(d.getRawItem(1, 1), "e");
}

// Cells come a block of rows at a time; whatever order they are read in
// and whatever changed the table (this table, another connection, the
// sqlite3 shell), each reads as the per-cell query of its row gives it.
TEST_F(DataTest, SqliteCellsReadInBlocksAsTheirOwnQueries) {
  KV_NEED_TOOL("sqlite3");
  // ROWIDs with gaps (the list of them read at once) and without (read when
  // a change of rows needs it)
  for (const char* gaps : {"DELETE FROM t WHERE k % 11 = 0;", ""}) {
    SCOPED_TRACE(gaps);
    const std::string file = dir + (*gaps ? "gaps.db" : "dense.db");
    kvtest::runTool(
        {"sqlite3", file,
         std::string("CREATE TABLE t (k INTEGER, name TEXT, v REAL, pic BLOB);") +
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2600) "
             "INSERT INTO t SELECT i, CASE WHEN i%7=0 THEN NULL ELSE 'n'||i END, i/3.0, "
             "CASE WHEN i%5=0 THEN x'00ff' END FROM n;" +
             gaps});
    Tdata d;
    ASSERT_TRUE(d.sqlLiteOpen(file));
    d.setTable("t");
    TliteDB& db = *d.sqlite();
    TiList ids;
    db.getRowIDs("t", "", ids);
    ASSERT_EQ(d.getRecords(), int32_t(ids.size()));
    const auto alone = [&](int32_t col, int32_t row) {
      const std::string where = "ROWID = " + std::to_string(ids[size_t(row)]);
      return db.getS("t", d.getcolumns().getName(col), where);
    };
    const auto agrees = [&](const std::vector<int32_t>& rows, const char* what) {
      SCOPED_TRACE(what);
      int bad = 0;
      for (int32_t col = 0; col < 4; ++col)
        for (int32_t r : rows)
          if (d.getRawItem(col, r) != alone(col, r) && ++bad < 5)
            ADD_FAILURE() << "column " << col << " row " << r << ": " << d.getRawItem(col, r)
                          << " against " << alone(col, r);
    };
    std::vector<int32_t> down(size_t(d.getRecords())), up, jumps;
    for (size_t i = 0; i < down.size(); ++i) down[i] = int32_t(i);
    up.assign(down.rbegin(), down.rend());
    std::mt19937 rng(7);
    for (int k = 0; k < 500; ++k) jumps.push_back(int32_t(rng() % down.size()));
    agrees(down, "down");
    agrees(up, "up");
    agrees(jumps, "jumps");
    // a row-major paint: every column of a row, row after row
    for (int32_t r = 1020; r < 1030; ++r)
      for (int32_t col = 0; col < 4; ++col) EXPECT_EQ(d.getRawItem(col, r), alone(col, r));

    // changes made here, through the connection and from outside
    ASSERT_TRUE(d.setrawitem(1, 1500, "set here"));
    EXPECT_EQ(d.getRawItem(1, 1500), "set here");
    db.ExecSQL("UPDATE t SET name = 'by sql' WHERE ROWID = " + std::to_string(ids[1501]));
    EXPECT_EQ(d.getRawItem(1, 1501), "by sql"); // read on from the row before
    kvtest::runTool({"sqlite3", file, "UPDATE t SET name = 'shell' WHERE k = 3"});
    EXPECT_EQ(d.getRawItem(1, 2), "shell");
    kvtest::runTool({"sqlite3", file, "DELETE FROM t WHERE k = 4"});
    // another connection's change is seen from the next read that does not go
    // on down the column
    EXPECT_EQ(d.getRawItem(1, 0), "n1");
    EXPECT_EQ(d.getRawItem(1, 3), ""); // gone since the table was opened
    ASSERT_TRUE(d.swapRows(10, 2000));
    ASSERT_TRUE(d.deleteRow(5));
    ASSERT_TRUE(d.insertRow(7));
    db.getRowIDs("t", "", ids);
    ASSERT_EQ(d.getRecords(), int32_t(ids.size()));
    agrees(down.size() > ids.size() ? std::vector<int32_t>(down.begin(), down.end() - 1) : down,
           "after the changes");
    ASSERT_TRUE(d.RenameColumn(1, "label"));
    ASSERT_TRUE(d.MoveColumnLeft(1));
    EXPECT_EQ(d.getRawItem(0, 0), alone(0, 0));
    EXPECT_EQ(d.getRawItem(0, 0), "n1");
  }
}

TEST_F(DataTest, SqliteTableSavesAsDbaseAndCsv) {
  KV_NEED_TOOL("sqlite3");
  KV_NEED_TOOL("ogrinfo");
  const std::string file = dir + "s.db";
  kvtest::runTool({"sqlite3", file,
                   "CREATE TABLE t (name TEXT, qty INTEGER, h REAL);"
                   "INSERT INTO t VALUES ('oak, english',3,1.5),('ash',7,2.25),('elm',9,0),"
                   "('Ŵyddgrug ŷ',1,2),('wide',1,1e30);"});
  Tdata d;
  ASSERT_TRUE(d.sqlLiteOpen(file));
  d.setTable("t");
  ASSERT_TRUE(d.saveAs(dir + "s.dbf", {1, 0})) << d.err();
  const std::string out = ogr(dir + "s.dbf");
  EXPECT_NE(out.find("Feature Count: 2"), std::string::npos) << out;
  EXPECT_NE(out.find("NAME (String) = oak, english"), std::string::npos) << out;
  EXPECT_NE(out.find("QTY (Integer"), std::string::npos) << out;
  EXPECT_NE(out.find(") = 7"), std::string::npos) << out;
  EXPECT_NE(out.find("H (Real) = 2.25"), std::string::npos) << out;
  // text in any language survives; a number too wide for its field fails
  // the save and leaves the table written before as it was
  ASSERT_TRUE(d.saveAs(dir + "w.dbf", {3, 0})) << d.err();
  EXPECT_NE(ogr(dir + "w.dbf").find("NAME (String) = Ŵyddgrug ŷ"), std::string::npos);
  const std::string before = kvtest::readFile(dir + "s.dbf");
  EXPECT_FALSE(d.saveAs(dir + "s.dbf", {0, 4}));
  EXPECT_NE(d.err().find("too wide"), std::string::npos) << d.err();
  EXPECT_EQ(kvtest::readFile(dir + "s.dbf"), before);
  ASSERT_TRUE(d.saveAs(dir + "s.csv", {0, 1, 2}));
  EXPECT_EQ(
      kvtest::readFile(dir + "s.csv"),
      "\"name\",\"qty\",\"h\"\r\n\"oak, english\",3,1.5\r\n\"ash\",7,2.25\r\n\"elm\",9,0.0\r\n");
}

TEST_F(DataTest, KindsWithoutASourceSayWhy) {
  kvtest::writeFile(dir + "a.csv", "a,b\n1,2\n");
  Tdata d;
  d.setname(dir + "a.csv");
  EXPECT_EQ(d.filetype(), file_csv);
  EXPECT_NE(d.err().find("no reader of CSV tables is registered"), std::string::npos) << d.err();
  EXPECT_EQ(d.getRecords(), 0);
  EXPECT_EQ(d.getcolumns().getcount(), 0);
  EXPECT_FALSE(d.setrawitem(0, 0, "x"));
  d.setname(dir + "b.xlsx");
  EXPECT_EQ(d.filetype(), file_xlsx);
  EXPECT_NE(d.err().find("no reader of workbooks is registered"), std::string::npos) << d.err();

  // damaged or missing files leave the table without a store
  kvtest::writeFile(dir + "bad.dbf", "not a table at all, just some text");
  d.setname(dir + "bad.dbf");
  EXPECT_EQ(d.dbf(), nullptr);
  EXPECT_FALSE(d.err().empty());
  d.setname(dir + "missing.dbf");
  EXPECT_EQ(d.getRecords(), 0);
  kvtest::writeFile(dir + "bad.db", "SQLite? no");
  d.setname(dir + "bad.db");
  EXPECT_EQ(d.sqlite(), nullptr);
  EXPECT_FALSE(d.saveAs(dir + "x.dbf"));
}
