// The attribute table view over real dBase and SQLite files and a drawing:
// its commands, the setter and statistics, judged by dbfdump, ogrinfo,
// sqlite3 and Python's statistics module.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_collate.h"
#include "foundation/r_fileTypes.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/controls.h"
#include "storage/r_File.h"
#include "storage/r_dataBase.h"
#include "storage/r_tableFilter.h"
#include "storage/r_dataLinks.h"
#include "tables/ui/r_attEdit.h"
#include "tables/ui/r_columnDialogs.h"
#include "tables/ui/r_dataTable.h"
#include "tables/ui/r_filterDlg.h"
#include "tables/ui/r_grid.h"
#include "tables/r_pickLists.h"
#include "tables/ui/r_picklistDlg.h"
#include "tables/ui/r_strTable.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class DataTableTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    if (!recent) recent = std::make_unique<Trecent>();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 800, 600);
    t = new TdataTable(form.get());
    t->SetBounds(0, 0, 800, 600);
    t->ask = [this](const std::string& q) {
      questions.push_back(q);
      return answer;
    };
    t->report = [this](const std::string& s) { reports.push_back(s); };
    t->runDialog = [this](TmodalControl& d, const std::function<bool()>&) {
      return fill ? fill(d) : false;
    };
  }
  void TearDown() override { form.reset(); }
  // A dBase table made by ogr2ogr from CSV lines (the first the header).
  std::string makeDbf(const std::string& dir, const std::string& csv) {
    EXPECT_TRUE(kvtest::writeFile(dir + "t.csv", csv));
    const kvtest::ToolResult r = kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "t.dbf",
                                                  dir + "t.csv", "-oo", "AUTODETECT_TYPE=YES"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return dir + "t.dbf";
  }
  int32_t viscolOf(const std::string& name) {
    for (int32_t i = 0; i < t->visibleColumns().count(); ++i)
      if (strcasecmp(t->visibleColumns().getitem(i)->name.c_str(), name.c_str()) == 0) return i;
    return -1;
  }
  void command(int32_t id, const std::string& column, int32_t row = -1) {
    TZQgrid* g = t->strTable()->g;
    g->pendingCommandCol = viscolOf(column);
    g->frowOver = row;
    t->doCommand(id);
  }
  std::string shown(int32_t row, const std::string& column) {
    return t->cellText(viscolOf(column), row);
  }
  std::string dbfdump(const std::string& f) { return kvtest::runTool({"dbfdump", f}).out; }

  std::unique_ptr<Tform> form;
  TdataTable* t = nullptr;
  std::vector<std::string> questions, reports;
  bool answer = true;
  std::function<bool(TmodalControl&)> fill;
};

TEST(TableStatistics, ExamplesAndWordsThatAreNotNumbers) {
  createOs();
  struct Case {
    TStrings values;
    TStrings expected;
  } cases[] = {
      {{"1", "2", "3", "4"},
       {"records=4", "total=10", "min value=1", "max value=4", "mean value=2.5",
        "standard deviation=1.11803"}},
      // The word is counted apart and lowers nothing; the unit is dropped.
      {{"2.5", "", "abc", "4 m"},
       {"records=2", "total=6.5", "min value=2.5", "max value=4", "mean value=3.25",
        "standard deviation=0.75", "not numbers=1"}},
      {{"", "  "}, {"records=0"}},
      {{"x", "y"}, {"records=0", "not numbers=2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tableStatistics(c.values), c.expected);
}

TEST(TableStatistics, RandomColumnsAgreeWithPython) {
  KV_NEED_TOOL("python3");
  createOs();
  std::mt19937 rng(79);
  for (int k = 0; k < 5; ++k) {
    std::uniform_real_distribution<double> d(-1e4, 1e4);
    TStrings v;
    std::string py = "import statistics as s\nv=[";
    for (int i = 0; i < 500 + k * 300; ++i) {
      char buf[64];
      snprintf(buf, sizeof buf, "%.4f", d(rng));
      v.push_back(buf);
      py += std::string(buf) + ",";
    }
    py += "]\nprint('%.5f %.5f' % (s.fmean(v), s.pstdev(v)))\n";
    const kvtest::ToolResult r = kvtest::runTool({"python3", "-c", py});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const TStrings st = tableStatistics(v);
    double mean = 0, sd = 0;
    ASSERT_EQ(sscanf(r.out.c_str(), "%lf %lf", &mean, &sd), 2);
    EXPECT_NEAR(std::stod(st[4].substr(st[4].find('=') + 1)), mean, 1e-5);
    EXPECT_NEAR(std::stod(st[5].substr(st[5].find('=') + 1)), sd, 1e-5);
  }
}

TEST(TableUniqueValues, OncePerValueLetterCaseAsideInLocaleOrder) {
  createOs();
  EXPECT_EQ(tableUniqueValues({"b", "A", "a", "B", ""}), (TStrings{"A", "b"}));
}

TEST_F(DataTableTest, DbaseSortDeleteInsertAndColumnsLandInTheFile) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("dbfdump");
  const std::string dir = kvtest::freshDir("dt_dbf");
  const std::string f = makeDbf(dir, "id,name\n1,c\n2,a\n3,d\n4,b\n");
  ASSERT_TRUE(t->setname(f));
  ASSERT_EQ(t->strTable()->rows(), 4);
  // Sorted by name: a(2) b(4) c(1) d(3); displayed row 1 is id 4.
  command(d_sortascending, "NAME");
  EXPECT_TRUE(t->strTable()->g->ffiltered);
  EXPECT_EQ(shown(1, "ID"), "4");
  command(d_deleterow, "NAME", 1);
  EXPECT_EQ(t->strTable()->rows(), 3);
  EXPECT_EQ(shown(0, "NAME"), "a");
  EXPECT_EQ(shown(1, "NAME"), "c");
  EXPECT_EQ(shown(2, "NAME"), "d");
  // Insert above displayed row 0 of the whole table.
  command(d_clearfilters, "NAME");
  command(d_insertrow, "NAME", 0);
  EXPECT_EQ(t->strTable()->rows(), 4);
  EXPECT_EQ(shown(0, "NAME"), "");
  EXPECT_EQ(shown(1, "ID"), "1");
  // A new column with a default, then renamed and moved left.
  fill = [](TmodalControl& d) {
    auto& n = static_cast<TnewCol&>(d);
    n.newname = "KIND";
    n.fttype = ftString;
    n.decplaces = 0;
    n.default_ = "oak";
    return true;
  };
  command(d_addcolumn, "NAME");
  ASSERT_GE(viscolOf("KIND"), 0);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(shown(r, "KIND"), "oak") << r;
  fill = [](TmodalControl& d) {
    static_cast<TnameCol&>(d).newname = "TREE";
    return true;
  };
  command(d_renamecolumn, "KIND");
  command(d_moveleft, "TREE");
  ASSERT_TRUE(t->writeBack());
  const std::string so = kvtest::runTool({"ogrinfo", "-so", "-al", f}).out;
  const size_t id = so.find("ID:"), name = so.find("NAME:"), tree = so.find("TREE:");
  ASSERT_NE(tree, std::string::npos) << so;
  EXPECT_LT(id, tree);
  EXPECT_LT(tree, name) << so;
  const std::string dump = dbfdump(f);
  EXPECT_EQ(dump.find(" b "), std::string::npos) << dump;
  EXPECT_NE(dump.find("oak"), std::string::npos) << dump;
  EXPECT_NE(so.find("Feature Count: 4"), std::string::npos) << so;
}

TEST_F(DataTableTest, DeleteColumnAsksFirstAndNoKeepsIt) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("dt_delcol");
  const std::string f = makeDbf(dir, "id,name\n1,c\n");
  ASSERT_TRUE(t->setname(f));
  answer = false;
  command(d_deletecolumn, "NAME");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("\"name\""), std::string::npos) << questions[0];
  EXPECT_GE(viscolOf("NAME"), 0);
  answer = true;
  command(d_deletecolumn, "NAME");
  EXPECT_LT(viscolOf("NAME"), 0);
}

// A write-back made to fail: the file's place taken by a folder (which even
// root cannot copy over), and a read-only folder when not root.
TEST_F(DataTableTest, AWriteThatFailsIsReportedAndTheEditsStay) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("dbfdump");
  for (const bool readOnlyFolder : {false, true}) {
    if (readOnlyFolder && geteuid() == 0) continue; // root writes into a read-only folder
    reports.clear();
    const std::string dir = kvtest::freshDir("dt_fail");
    const std::string f = makeDbf(dir, "id,name\n1,c\n2,a\n");
    ASSERT_TRUE(t->setname(f));
    t->editCell(viscolOf("NAME"), 0, "zz");
    ASSERT_TRUE(t->data()->changed());
    if (readOnlyFolder) {
      ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
      ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    } else {
      ASSERT_EQ(::rename(f.c_str(), (dir + "aside.dbf").c_str()), 0);
      ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
    }
    const std::string other = makeDbf(kvtest::freshDir("dt_fail2"), "id,v\n9,1\n");
    EXPECT_FALSE(t->setname(other)) << readOnlyFolder;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_GT(reports[0].size(), std::string("The table's edits could not be written: ").size())
        << reports[0];
    // The view keeps its source and the edit.
    EXPECT_EQ(t->filename(), f);
    EXPECT_EQ(shown(0, "NAME"), "zz");
    EXPECT_TRUE(t->data()->changed());
    if (readOnlyFolder) {
      ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
      ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
    } else {
      ASSERT_EQ(::rmdir(f.c_str()), 0);
      ASSERT_EQ(::rename((dir + "aside.dbf").c_str(), f.c_str()), 0);
    }
    EXPECT_TRUE(t->setname(other));
    EXPECT_NE(dbfdump(f).find("zz"), std::string::npos);
  }
}

TEST_F(DataTableTest, SqliteEditsLandAtOnceAndSortThenDeleteRemovesThatRow) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("dt_sql");
  const std::string db = dir + "t.db";
  ASSERT_EQ(kvtest::runTool({"sqlite3", db,
                             "create table t(id integer, name text, v real);"
                             "insert into t values(1,'c',1.5),(2,'a',2),(3,'d',3),(4,'b',4);"})
                .exitCode,
            0);
  ASSERT_TRUE(t->setname(db + "|t"));
  ASSERT_EQ(t->strTable()->rows(), 4);
  t->editCell(viscolOf("name"), 2, "q");
  EXPECT_EQ(kvtest::runTool({"sqlite3", db, "select name from t where id=3"}).out, "q\n");
  command(d_sortdescending, "name");
  // The names are now c a q b: descending q c b a.
  EXPECT_EQ(shown(0, "id"), "3");
  command(d_deleterow, "name", 1);
  EXPECT_EQ(kvtest::runTool(
                {"sqlite3", db, "select group_concat(id) from (select id from t order by id)"})
                .out,
            "2,3,4\n");
  EXPECT_EQ(shown(1, "name"), "b");
  // Statistics of the real column go to the clipboard too.
  command(d_statistics, "v");
  const std::string clip = Clipboard().AsText();
  EXPECT_NE(clip.find("records=3\r\n"), std::string::npos) << clip;
  EXPECT_NE(clip.find("total=9\r\n"), std::string::npos) << clip;
}

// Table names that hold SQL's own characters open their own rows only: a
// cell edit and a row delete through the view reach that table alone, and
// sqlite3 shows every other table as it was.
TEST_F(DataTableTest, SqliteTableNamesNeverBecomeSql) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("dt_sqlnames");
  const std::string db = dir + "t.db";
  const std::vector<std::string> names = {
      "victim --.'", "a\"b",       "a]b",      "it's",     "x; drop table victim", "v -- c",
      "a.b",         "with space", "Straße ñ", "`victim`", "main.'victim'"};
  const auto ident = [](const std::string& n) {
    std::string r = "\"";
    for (char c : n) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
  };
  std::string sql = "create table victim(id integer, name text);"
                    "insert into victim values(1,'a'),(2,'b'),(3,'c');";
  for (size_t i = 0; i < names.size(); ++i)
    sql += "create table " + ident(names[i]) + "(id integer, name text); insert into " +
           ident(names[i]) + " values(1,'own" + std::to_string(i) + "'),(2,'two');";
  ASSERT_EQ(kvtest::runTool({"sqlite3", db, sql}).exitCode, 0);
  const auto rowsOf = [&](const std::string& n) {
    return kvtest::runTool(
               {"sqlite3", db,
                "select group_concat(name) from (select name from " + ident(n) + " order by id)"})
        .out;
  };
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const std::string own = "own" + std::to_string(i);
    ASSERT_TRUE(t->setname(db + "|" + names[i]));
    ASSERT_EQ(t->strTable()->rows(), 2) << shown(0, "name");
    EXPECT_EQ(shown(0, "name"), own);
    t->editCell(viscolOf("name"), 1, "edited");
    EXPECT_EQ(rowsOf(names[i]), own + ",edited\n");
    command(d_deleterow, "name", 0);
    EXPECT_EQ(rowsOf(names[i]), "edited\n");
    EXPECT_EQ(rowsOf("victim"), "a,b,c\n");
    for (size_t k = i + 1; k < names.size(); ++k)
      EXPECT_EQ(rowsOf(names[k]), "own" + std::to_string(k) + ",two\n") << names[k];
  }
  EXPECT_TRUE(reports.empty()) << reports.front();
}

// An SQLite table's rows are first taken from its first and last ROWID and
// counted after the first picture; a table with gaps is then shown from its
// rows, and nothing is written on the rows assumed.
TEST_F(DataTableTest, SqliteRowsAreCountedAfterTheFirstPaintAndGapsNeverTakeAnEdit) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("dt_sqlcount");
  const std::string db = dir + "t.db";
  ASSERT_EQ(kvtest::runTool({"sqlite3", db,
                             "create table t(id integer primary key, name text);"
                             "insert into t values(1,'a'),(2,'b'),(3,'c'),(4,'d'),(5,'e'),(6,'f');"
                             "create table g(id integer primary key, name text);"
                             "insert into g select * from t; delete from g where id in (2,4);"})
                .exitCode,
            0);
  const auto names = [&](const std::string& table) {
    return kvtest::runTool(
               {"sqlite3", db,
                "select group_concat(name, '') from (select name from " + table + " order by id)"})
        .out;
  };
  // Without gaps: the rows assumed are the table's, and edits land at once.
  ASSERT_TRUE(t->setname(db + "|t"));
  EXPECT_EQ(t->strTable()->rows(), 6);
  t->editCell(viscolOf("name"), 1, "B");
  EXPECT_EQ(names("t"), "aBcdef\n");
  EXPECT_TRUE(reports.empty());
  // With gaps, before the count: six rows shown, two of them empty; an edit
  // is not written, and the rows are shown as the table holds them.
  ASSERT_TRUE(t->setname(db + "|g"));
  EXPECT_EQ(t->strTable()->rows(), 6);
  EXPECT_EQ(shown(1, "name"), "");
  t->editCell(viscolOf("name"), 2, "X");
  EXPECT_EQ(names("g"), "acef\n");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(t->strTable()->rows(), 4);
  EXPECT_EQ(shown(1, "name"), "c");
  // Now counted, an edit lands on the row shown.
  t->editCell(viscolOf("name"), 2, "X");
  EXPECT_EQ(names("g"), "acXf\n");
  // A command chosen before the count is not carried out.
  ASSERT_TRUE(t->setname(db + "|g"));
  command(d_deleterow, "name", 1);
  EXPECT_EQ(names("g"), "acXf\n");
  EXPECT_EQ(reports.size(), 2u);
  // Rows listed before the count are not saved; all rows are.
  ASSERT_TRUE(t->setname(db + "|g"));
  EXPECT_FALSE(t->data()->saveAs(dir + "listed.csv", TiList{1}));
  EXPECT_NE(t->data()->err().find("nothing was changed"), std::string::npos) << t->data()->err();
  ASSERT_TRUE(t->setname(db + "|g"));
  ASSERT_TRUE(t->data()->saveAs(dir + "all.csv")) << t->data()->err();
  EXPECT_EQ(kvtest::runTool({"python3", "-c",
                             "import csv,sys; print(''.join(r[1] for r in "
                             "list(csv.reader(open(sys.argv[1])))[1:]))",
                             dir + "all.csv"})
                .out,
            "acXf\n");
  // In the running window the count follows the first paint.
  ASSERT_TRUE(t->setname(db + "|g"));
  EXPECT_EQ(t->strTable()->rows(), 6);
  form->Show();
  EXPECT_TRUE(kvui::pumpUntil([&] { return t->strTable()->rows() == 4; }));
  EXPECT_EQ(shown(3, "name"), "f");
  EXPECT_EQ(reports.size(), 2u);
}

// Sorts and statistics of an SQLite column take stored numbers as they are
// and every other value as its text: the same order and lines as reading
// each cell's text (values whose 15-digit text is exact).
TEST_F(DataTableTest, SqliteSortAndStatisticsOfStoredNumbersAgreeWithTheirTexts) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("dt_sqlnum");
  const std::string db = dir + "t.db";
  ASSERT_EQ(kvtest::runTool(
                {"sqlite3", db,
                 "create table t(id integer, v real, n integer, s text);"
                 "insert into t values"
                 "(1, 1.5, 3, '2'), (2, -2.25, -5, 'x'), (3, 1e20, 2147483648, '1.5'),"
                 "(4, 3, 2.5, null), (5, ' 7 ', '12', ' 4 words'), (6, 'abc', 'abc', '-1e3'),"
                 "(7, null, null, ''), (8, x'00ff', x'3132', 'abc'), (9, 1e999, 9, '0.1'),"
                 "(10, 0.1, -2147483648, '7'), (11, '12.5', 7, '3,5'), (12, -0.0, 0, '1e400'),"
                 "(13, 1.5, 3, '2'), (14, 5e-7, 1, 'inf');"})
                .exitCode,
            0);
  ASSERT_TRUE(t->setname(db + "|t"));
  Tdata& d = *t->data();
  // The cells' texts read one by one, in a filter's rows over them.
  class TextRows : public TfilterRows {
  public:
    explicit TextRows(Tdata& table) : d(table) {}
    int32_t count() override { return d.getRecords(); }
    int32_t type(int32_t column) override { return d.getcol(column)->fttype; }
    Tgob* object(int32_t) override { return nullptr; }
    std::string text(int32_t column, int32_t row) override { return d.getRawItem(column, row); }
    int32_t indexOf(const std::string& name) override { return d.getcolumns().indexOf(name); }
    void setText(int32_t, int32_t, const std::string&) override {}
    Tdata& d;
  } rows(d);
  TiList all;
  for (int32_t r = 0; r < d.getRecords(); ++r) all.push_back(r);
  for (const char* column : {"v", "n", "s", "id"}) {
    const int32_t n = d.getcolumns().indexOf(column);
    ASSERT_GE(n, 0);
    TStrings texts;
    for (int32_t r = 0; r < d.getRecords(); ++r) texts.push_back(d.getRawItem(n, r));
    for (const bool asc : {true, false}) {
      SCOPED_TRACE(std::string(column) + (asc ? " ascending" : " descending"));
      const bool numeric = d.getcol(n)->fttype != ftString;
      const std::vector<size_t> order = filterSortOrder(rows, all, n, asc, numeric);
      command(d_clearfilters, column);
      command(asc ? d_sortascending : d_sortdescending, column);
      TiList expected;
      for (size_t k : order) expected.push_back(all[k]);
      EXPECT_EQ(t->filter()->fList, expected);
    }
    SCOPED_TRACE(column);
    command(d_statistics, column);
    TStrings lines = tableStatistics(texts);
    std::string want;
    for (const std::string& l : lines) want += l + "\r\n";
    EXPECT_EQ(Clipboard().AsText(), want);
  }
  // The statistics of rows as shown: a filter leaves some out.
  command(d_clearfilters, "v");
  command(d_sortascending, "v");
  t->filter()->fList.resize(5);
  command(d_statistics, "v");
  TStrings firstFive;
  for (int32_t r : t->filter()->fList) firstFive.push_back(d.getRawItem(1, r));
  std::string want;
  for (const std::string& l : tableStatistics(firstFive)) want += l + "\r\n";
  EXPECT_EQ(Clipboard().AsText(), want);
}

TEST_F(DataTableTest, SetterExamplesOverRowsAsShown) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("dbfdump");
  const std::string dir = kvtest::freshDir("dt_set");
  const std::string f = makeDbf(dir, "id,name,n\n1,x,7\n2,x,5\n3,y,7\n4,x,5\n");
  ASSERT_TRUE(t->setname(f));
  // Filter "equals x", then "P" and a serial from 1: P1 P2 P3 on ids 1, 2, 4.
  fill = [](TmodalControl& d) {
    auto& fd = static_cast<TfilterDlg&>(d);
    fd.addCondition()->setValueText("x");
    return true;
  };
  command(d_addfilter, "NAME");
  ASSERT_EQ(t->strTable()->rows(), 3);
  fill = [](TmodalControl& d) {
    auto& a = static_cast<TattEdit&>(d);
    a.choose(0, att_constant, "P");
    a.choose(1, att_serial, "1");
    return a.canApply();
  };
  command(d_setvalues, "NAME");
  ASSERT_TRUE(t->writeBack());
  const std::string dump = dbfdump(f);
  for (const char* v : {"P1", "P2", "P3"}) EXPECT_NE(dump.find(v), std::string::npos) << dump;
  EXPECT_NE(dump.find(" y "), std::string::npos) << dump;
  // Integer target: n / 2 rounds halves to even (7/2 -> 4, 5/2 -> 2); divide
  // by 0 gives 0.
  struct Case {
    int32_t op;
    std::string by;
    std::vector<std::string> expect;
  } cases[] = {{op_divide, "2", {"4", "2", "4", "2"}},
               {op_divide, "0", {"0", "0", "0", "0"}},
               {op_add, "0", {"0", "0", "0", "0"}}};
  command(d_clearfilters, "N");
  for (const Case& c : cases) {
    fill = [&](TmodalControl& d) {
      auto& a = static_cast<TattEdit&>(d);
      a.choose(0, viscolOf("N") >= 0 ? t->data()->getcolumns().indexOf("N") : 0);
      a.choose(1, c.op);
      a.choose(2, att_constant, c.by);
      return a.canApply();
    };
    command(d_setvalues, "N");
    for (int r = 0; r < 4; ++r) EXPECT_EQ(shown(r, "N"), c.expect[size_t(r)]) << c.op << c.by << r;
  }
}

TEST_F(DataTableTest, ApplyNeedsATermWithASource) {
  TgobArray g;
  g.addColumn("name", "", ftString);
  TattEdit a(&g, &g.columns(), 0, nullptr);
  EXPECT_FALSE(a.canApply());
  TattEdit num(&g, &g.columns(), col_stylenum, nullptr);
  num.choose(1, op_subtract);
  EXPECT_FALSE(num.canApply());
  num.choose(0, col_stylenum);
  EXPECT_TRUE(num.canApply());
}

TEST_F(DataTableTest, FilterDialogShowsTheColumnsConditionsAndCancelRestoresThem) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("dt_filter");
  const std::string f = makeDbf(dir, "id,name\n1,x\n2,y\n3,x\n");
  ASSERT_TRUE(t->setname(f));
  fill = [](TmodalControl& d) {
    static_cast<TfilterDlg&>(d).addCondition()->setValueText("x");
    return true;
  };
  command(d_addfilter, "NAME");
  ASSERT_EQ(t->strTable()->rows(), 2);
  size_t seen = 0;
  fill = [&](TmodalControl& d) {
    auto& fd = static_cast<TfilterDlg&>(d);
    seen = fd.rows.size();
    fd.clearRow(fd.rows[0]);
    fd.addCondition()->setValueText("y");
    return false; // Cancel
  };
  command(d_addfilter, "NAME");
  EXPECT_EQ(seen, 1u);
  ASSERT_EQ(t->filter()->count(), 1);
  EXPECT_EQ(t->filter()->getItem(0)->strValue, "x");
  EXPECT_EQ(t->strTable()->rows(), 2);
}

TEST_F(DataTableTest, PickListDialogOkMakesTheListTheMemosLines) {
  const std::string dir = kvtest::freshDir("dt_pick");
  TpickListMan* saved = pickListMan;
  TpickListMan own(dir + "pickLists.txt", true);
  pickListMan = &own;
  pickListMan->addItems("Trees", {"oak", "ash", "elm"});
  Tdata data;
  TpicklistDlg d(&data, 0);
  d.listName = "Trees";
  d.prepare();
  d.memo->SetLines({"oak", "elm"});
  d.SaveIt();
  const int32_t i = pickListMan->find("Trees");
  ASSERT_GE(i, 0);
  EXPECT_EQ(*pickListMan->getitem(i), (TStrings{"oak", "elm"}));
  // Every list can be chosen from a column's menu, past position 99 too.
  for (int k = 0; k < 120; ++k) pickListMan->findOrAdd("list " + std::to_string(1000 + k));
  TgobArray g;
  g.addColumn("name", "", ftString);
  g.getItem(g.add(o_point, Txyvalues{{0, 0}}))->setcol(0, "a");
  ASSERT_TRUE(t->setg(&g));
  command(5000 + 110, "name");
  Tcolumn* c = t->visibleColumn(viscolOf("name"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->pickListName, pickListMan->getname(110));
  pickListMan = saved;
}

} // namespace

namespace {

TEST_F(DataTableTest, AWidthDragOnTheHeaderKeepsTheNewWidth) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("dt_drag");
  ASSERT_TRUE(t->setname(makeDbf(dir, "id,name\n1,c\n2,a\n")));
  form->Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
  TZQstrTable* st = t->strTable();
  st->g->redraw();
  const int32_t w0 = st->g->colwidths[0];
  const int border = st->Left() + t->Left() + st->leftmargin + w0;
  const int y = t->Top() + st->Top() + st->topmargin / 2;
  kvui::move(*form, border - 1, y);
  kvui::move(*form, border, y);
  kvui::button(*form, border, y, true);
  kvui::move(*form, border + 20, y);
  kvui::move(*form, border + 60, y);
  kvui::button(*form, border + 60, y, false);
  kvui::pumpUntil([&] { return false; }, 300);
  EXPECT_EQ(st->g->colwidths[0], w0 + 60);
}

} // namespace

namespace {

// A drawing's objects: the setter numbers the shown objects by their rows
// as shown (objects 4 and 9 under a filter get P1 and P2; unfiltered, all
// get P1 ...), and unique values of the column reach the clipboard.
TEST_F(DataTableTest, SetterOverADrawingNumbersTheObjectsAsShown) {
  TgobArray g;
  g.addColumn("name", "", ftString);
  for (int i = 0; i < 10; ++i)
    g.getItem(g.add(o_point, Txyvalues{{double(i), 0}}))
        ->setcol(0, i == 4 || i == 9 ? "keep" : "other");
  ASSERT_TRUE(t->setg(&g));
  fill = [](TmodalControl& d) {
    static_cast<TfilterDlg&>(d).addCondition()->setValueText("keep");
    return true;
  };
  command(d_addfilter, "name");
  ASSERT_EQ(t->strTable()->rows(), 2);
  auto setP = [](TmodalControl& d) {
    auto& a = static_cast<TattEdit&>(d);
    a.choose(0, att_constant, "P");
    a.choose(1, att_serial, "1");
    return a.canApply();
  };
  fill = setP;
  command(d_setvalues, "name");
  EXPECT_EQ(g.getItem(4)->getcol(0), "P1");
  EXPECT_EQ(g.getItem(9)->getcol(0), "P2");
  EXPECT_EQ(g.getItem(5)->getcol(0), "other");
  command(d_clearfilters, "name");
  command(d_exportunique, "name");
  // In the locale's order, as the program's other sorted lists.
  std::vector<std::string> order{"other", "P1", "P2"};
  localeSortTexts(order);
  EXPECT_EQ(Clipboard().AsText(), order[0] + "\r\n" + order[1] + "\r\n" + order[2] + "\r\n");
  fill = setP;
  command(d_setvalues, "name");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(g.getItem(i)->getcol(0), "P" + std::to_string(i + 1));
  EXPECT_TRUE(t->data()->changed());
}

} // namespace

// Three objects keyed by a "ref" column to an SQLite table whose rows are in
// another order and hold one row no object names. A filter on a linked
// column shows the objects whose linked row passes; a sort on it orders the
// objects by their linked values; the setter on it writes through the link
// into the rows of the objects shown, as sqlite3 reads them at once.
TEST_F(DataTableTest, LinkedColumnFiltersSortsAndSetsThroughTheLink) {
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("dt_link");
  const std::string db = dir + "owners.db";
  ASSERT_EQ(kvtest::runTool({"sqlite3", db,
                             "create table owners(ref text, owner text, size real);"
                             "insert into owners values('z','nobody',9),('c','Moss',1),"
                             "('a','Hill',3),('b','Hill',2);"})
                .exitCode,
            0);
  TgobArray g;
  g.addColumn("ref", "", ftString);
  for (const char* ref : {"a", "b", "c"})
    g.getItem(g.add(o_point, Txyvalues{{0, 0}}))->setcol(0, ref);
  TdataLinkLite link;
  link.setfname(db + "[owners]");
  ASSERT_NE(link.data, nullptr);
  link.setInternal("ref");
  link.setExternal("ref");
  ASSERT_TRUE(t->setg(&g));
  t->setLink(&link);
  t->reenter();
  ASSERT_GE(viscolOf("owner"), 0);
  auto refsShown = [&] {
    std::string out;
    for (int32_t r = 0; r < t->strTable()->rows(); ++r) out += shown(r, "ref");
    return out;
  };
  ASSERT_EQ(refsShown(), "abc");
  command(d_sortascending, "size");
  EXPECT_EQ(refsShown(), "cba");
  command(d_clearfilters, "size");

  fill = [](TmodalControl& d) {
    static_cast<TfilterDlg&>(d).addCondition()->setValueText("Hill");
    return true;
  };
  command(d_addfilter, "owner");
  EXPECT_EQ(refsShown(), "ab");
  command(d_sortascending, "size");
  EXPECT_EQ(refsShown(), "ba");

  fill = [](TmodalControl& d) {
    auto& a = static_cast<TattEdit&>(d);
    a.choose(0, att_constant, "P");
    a.choose(1, att_serial, "1");
    return a.canApply();
  };
  command(d_setvalues, "owner");
  EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports.front());
  EXPECT_EQ(
      kvtest::runTool({"sqlite3", db, "select group_concat(ref||'='||owner) from owners"}).out,
      "z=nobody,c=Moss,a=P2,b=P1\n");
  command(d_clearfilter, "owner");
  EXPECT_EQ(refsShown(), "abc");
}
