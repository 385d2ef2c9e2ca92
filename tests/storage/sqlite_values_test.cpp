// Values and rows by key, settings and blobs, and the rule that caller
// values never reach SQL text.
#include "tests/storage/sqlite_fixture.h"

#include "drawing/r_Data.h"

using namespace korvane;
using kvsqlite::SqliteTest;

namespace {

void fillValues(TliteDB& d, const std::string& sql) {
  ASSERT_TRUE(d.ExecSQL(sql)) << d.lastError;
}

} // namespace

TEST_F(SqliteTest, ReadsByKeyAndAggregates) {
  TliteDB d;
  open(d, path("keys.db"));
  fillValues(d, "CREATE TABLE t (name TEXT, n INTEGER, x DOUBLE, b BLOB)");
  EXPECT_EQ(d.getMaxI("t", "n"), 0);
  EXPECT_EQ(d.getMaxI("t", "nope"), -1);
  fillValues(d, "INSERT INTO t VALUES ('abc', 1, 1.5, NULL), ('ABC', 5, 2.5, x'0102030405060708'), "
                "('b', 3, NULL, NULL)");
  EXPECT_EQ(d.getMaxI("t", "n"), 5);
  EXPECT_EQ(d.getMinI("t", "n", "n > 1"), 3);
  EXPECT_DOUBLE_EQ(d.getMaxD("t", "x"), 2.5);
  EXPECT_EQ(d.getI("t", "n", "name = 'zzz'"), -1);
  EXPECT_EQ(d.getD("t", "x", "name = 'zzz'"), -1);
  EXPECT_EQ(d.getRowID("t", "name = 'zzz'"), -1);
  EXPECT_EQ(d.getS("t", "name", "name = 'zzz'"), "");
  EXPECT_EQ(d.getS("t", "b", "n = 5"), "data");
  EXPECT_EQ(d.getColumnValue("t", "b", "n = 5"), "8");
  EXPECT_EQ(d.getColumnValue("t", "b", "n = 1"), "0");
  EXPECT_EQ(d.GetRowCount("missing"), 0);
  EXPECT_EQ(d.GetRowCount("t", "n > 1"), 2);
  EXPECT_DOUBLE_EQ(d.getTotal("t", "x", ""), 4.0);
  EXPECT_FALSE(d.exists("t", ""));
  EXPECT_TRUE(d.exists("t", "n = 3"));
  TStrings u;
  d.UniqueValuesList("t", "name", "", u);
  EXPECT_EQ(u, (TStrings{"abc", "b"}));
  TiList ids;
  d.getRowIDs("t", "n >= 3", ids);
  EXPECT_EQ(ids, (TiList{2, 3}));
}

TEST_F(SqliteTest, WritesByKey) {
  TliteDB d;
  open(d, path("write.db"));
  fillValues(d, "CREATE TABLE t (name TEXT, a TEXT, b TEXT, c TEXT)");
  EXPECT_TRUE(d.addnewRows("t", {"a", "b", "c"}, {"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(d.GetRowCount("t"), 2);
  EXPECT_TRUE(d.setColumnValue("t", "name", "a = '1'", "O'Neil's"));
  EXPECT_EQ(d.getS("t", "name", "a = '1'"), "O'Neil's");
  EXPECT_TRUE(d.setColumnValueByKey("t", "b", "new", "a", "9"));
  EXPECT_TRUE(d.setColumnValueByKey("t", "b", "again", "a", "9"));
  EXPECT_EQ(d.GetRowCount("t", "a = '9'"), 1);
  EXPECT_EQ(d.getS("t", "b", "a = '9'"), "again");

  fillValues(d, "INSERT INTO t (name) VALUES ('Road'), ('Road (1)')");
  EXPECT_EQ(d.uniqueName("t", "name", "Road"), "Road (2)");
  EXPECT_EQ(d.uniqueName("t", "name", "Lane"), "Lane");
  EXPECT_EQ(d.uniqueName("t", "name", "", "road"), "road (2)");

  EXPECT_FALSE(d.renameTable("t", "t"));
  EXPECT_TRUE(d.renameTable("t", "u"));
  EXPECT_TRUE(d.tableExists("u"));

  EXPECT_TRUE(d.DeleteColumns("u", "zz|b|yy"));
  EXPECT_FALSE(d.columnExists("u", "b"));
  EXPECT_TRUE(d.columnExists("u", "c"));

  ASSERT_TRUE(d.beginUpdate());
  EXPECT_FALSE(d.delete_("u", ""));
  d.endUpdate();
  EXPECT_GT(d.GetRowCount("u"), 0);
  EXPECT_TRUE(d.delete_("u", ""));
  EXPECT_EQ(d.GetRowCount("u"), 0);
}

TEST_F(SqliteTest, RowSwapsAndCopiesKeepEveryRow) {
  KV_NEED_TOOL("sqlite3");
  TliteDB d;
  open(d, path("swap.db"));
  fillValues(d, "CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT, n INTEGER, b BLOB)");
  fillValues(d, "INSERT INTO t VALUES (1, 'one', 10, x'01'), (2, 'two', 20, NULL), "
                "(999999, 'big', 30, x'0303')");
  ASSERT_TRUE(d.swapRows("t", 1, 999999));
  EXPECT_EQ(shell(path("swap.db"), "SELECT id, s, n, hex(b) FROM t ORDER BY id"),
            "1|big|30|0303\n2|two|20|\n999999|one|10|01\n");
  ASSERT_TRUE(d.swapRowids("t", 2, 999999));
  EXPECT_EQ(shell(path("swap.db"), "SELECT id, s FROM t ORDER BY id"),
            "1|big\n2|one\n999999|two\n");
  EXPECT_FALSE(d.swapRowids("t", 2, 5));
  ASSERT_TRUE(d.copyRow("t", 1, 2));
  EXPECT_EQ(shell(path("swap.db"), "SELECT id, s, n, hex(b) FROM t ORDER BY id"),
            "1|big|30|0303\n2|big|30|0303\n999999|two|20|\n");
  EXPECT_EQ(shell(path("swap.db"), "PRAGMA integrity_check"), "ok\n");
}

TEST_F(SqliteTest, CsvExportFollowsRfc4180) {
  TliteDB d;
  open(d, path("csv.db"));
  fillValues(d, "CREATE TABLE t (s TEXT, x DOUBLE, b BLOB)");
  fillValues(d, "INSERT INTO t VALUES ('say \"hi\", then go', 2.5, x'00'), (NULL, 3, NULL)");
  const std::string out = path("t.csv");
  ASSERT_TRUE(d.SaveAsCSV(out, "t", "", {}));
  EXPECT_EQ(kvtest::readFile(out),
            "\"s\",\"x\"\r\n\"say \"\"hi\"\", then go\",2.5\r\n\"\",3.0\r\n");
  ASSERT_TRUE(d.SaveAsCSV(out, "t", "", {2}));
  EXPECT_EQ(kvtest::readFile(out), "\"s\",\"x\"\r\n\"\",3.0\r\n");
  // a failing query leaves the file as it was
  EXPECT_FALSE(d.SaveAsCSV(out, "t", "nope = 1", {}));
  EXPECT_FALSE(d.SaveAsCSV(out, "missing", "", {}));
  EXPECT_EQ(kvtest::readFile(out), "\"s\",\"x\"\r\n\"\",3.0\r\n");
}

TEST_F(SqliteTest, SettingsAndBlobs) {
  TliteDB d;
  open(d, path("settings.db"));
  d.writeSetting("k", "v");
  EXPECT_EQ(d.readSetting("k", "def"), "def");
  d.createSettingsTable();
  EXPECT_EQ(d.readString("settings", "key", "def"), "def");
  d.writeString("settings", "key", "one");
  d.writeString("settings", "key", "it's two");
  EXPECT_EQ(d.readString("settings", "key", "def"), "it's two");
  EXPECT_EQ(d.GetRowCount("settings"), 1);
  EXPECT_TRUE(d.isColumnNull("settings", "blob", "`key` = 'key'"));
  d.writeSetting("k", "v1");
  d.writeSetting("k", "v2");
  EXPECT_EQ(d.readSetting("k", ""), "v2");

  fillValues(d, "CREATE TABLE b (id INTEGER, t TEXT, data BLOB, xy XYBLOB)");
  fillValues(d, "INSERT INTO b (id, t) VALUES (1, 'text')");
  TmemStream m{9, 9};
  EXPECT_FALSE(d.getColumnBlob("b", "t", "id = 1", m));
  EXPECT_EQ(m, (TmemStream{9, 9}));
  EXPECT_FALSE(d.getColumnBlob("b", "data", "id = 1", m));
  EXPECT_TRUE(m.empty());
  TmemStream data{1, 2, 3};
  EXPECT_TRUE(d.setColumnBlob("b", "data", "id = 1", &data));
  EXPECT_TRUE(d.getColumnBlob("b", "data", "id = 1", m));
  EXPECT_EQ(m, data);
  TmemStream none;
  EXPECT_TRUE(d.setColumnBlob("b", "data", "id = 1", &none));
  EXPECT_TRUE(d.isColumnNull("b", "data", "id = 1"));
  EXPECT_TRUE(d.isColumnNull("b", "data", "id = 42"));
  TmemStream xy;
  TsqlBase::XYtoMem({{{1, 2}, {3, 4}}}, xy);
  EXPECT_TRUE(d.setColumnBlob("b", "xy", "id = 1", &xy));
  TpolyXyValues v;
  EXPECT_TRUE(d.getColumnXY("b", "xy", "id = 1", v));
  EXPECT_EQ(v, (TpolyXyValues{{{1, 2}, {3, 4}}}));
  EXPECT_TRUE(d.setColumnNull("b", "xy", "id = 1"));
  EXPECT_FALSE(d.getColumnXY("b", "xy", "id = 1", v));
}

// Every operation that takes a value passes it as a bound parameter: the
// statement texts SQLite runs never hold it.
TEST_F(SqliteTest, CallerValuesNeverReachSqlText) {
  TliteDB d;
  open(d, path("trace.db"));
  std::vector<std::string> texts;
  d.setTrace([&texts](const std::string& s) { texts.push_back(s); });
  const std::string v = "MARK' OR 1=1; --";
  fillValues(d, "CREATE TABLE t (name TEXT, val TEXT, n INTEGER, b BLOB)");
  d.createSettingsTable();
  texts.clear();

  d.addNewValue("t", "name", v);
  d.setColumnValue("t", "val", "", v);
  d.setColumnValueByKey("t", "val", v, "name", v);
  d.writeString("settings", v, v, v);
  d.readString("settings", v, v, "");
  d.writeSetting(v, v);
  d.readSetting(v, "");
  d.uniqueName("t", "name", v);
  d.addnewRows("t", {"name", "val"}, {v, v});
  const TmemStream blob(v.begin(), v.end());
  d.setColumnBlob("t", "b", "n IS NULL", &blob);
  d.swapRows("t", 1, 2);
  d.copyRow("t", 1, 2);
  {
    TliteRead r(&d, "t");
    r.getnamed("name")->sets(v);
    r.getnamed("n")->seti(7);
    r.insertNew();
    r.getRowByKey("name", v);
    r.getRows("name", {v});
    r.refreshIDs();
    r.setstr(0, 0, v);
    r.setcolumnValues("val", v);
  }
  Tnotes notes;
  notes.settext(v, v);
  notes.gettext(v);
  notes.rename(v, v + "2");
  notes.db->setTrace([&texts](const std::string& s) { texts.push_back(s); });
  notes.settext(v, v);
  notes.deleteKey(v);

  ASSERT_GT(texts.size(), 20u);
  for (const auto& t : texts) EXPECT_EQ(t.find("MARK"), std::string::npos) << t;
  EXPECT_EQ(d.getS("t", "name", "rowid = 1"), v);
  EXPECT_EQ(d.readString("settings", v, v, ""), v);
}

TEST_F(SqliteTest, DescribesBlobsByContent) {
  TliteDB d;
  open(d, path("describe.db"));
  fillValues(d, "CREATE TABLE t (id INTEGER, b BLOB)");
  auto put = [&](int id, const std::string& bytes) {
    fillValues(d, "INSERT INTO t (id) VALUES (" + std::to_string(id) + ")");
    const TmemStream m(bytes.begin(), bytes.end());
    ASSERT_TRUE(d.setColumnBlob("t", "b", "id = " + std::to_string(id), &m));
  };
  // "ZQBLOB", a 32-bit name length, the name in UTF-16, then the file
  std::string zq = "ZQBLOB";
  const std::string name = "site plan.png";
  zq += char(name.size()) + std::string(3, '\0');
  for (char c : name) zq += std::string(1, c) + '\0';
  zq += "content";
  put(1, "%PDF-1.4 and the rest");
  put(2, "\x89PNG\r\n\x1a\n0123456");
  put(3, zq);
  put(4, "ZQNOTE followed by a note");
  put(5, "short");
  put(6, "anything else at all");
  const struct {
    int id;
    const char* expected;
  } cases[] = {{1, "pdf"}, {2, "png"}, {3, "site plan.png"}, {5, "5"}, {6, "jpg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(d.getColumnValue("t", "b", "id = " + std::to_string(c.id)), c.expected);
  }
  EXPECT_NE(d.getColumnValue("t", "b", "id = 4"), "25"); // a note is recognised

  fillValues(d, "CREATE TABLE typed (name TEXT, n INTEGER, x DOUBLE, when_ DATETIME, pic BLOB)");
  Tcolumns cols;
  ASSERT_TRUE(d.getColumns("typed", cols));
  ASSERT_EQ(cols.getcount(), 5);
  const int32_t types[] = {ftString, ftInteger, ftFloat, ftDateTime, ftBlob};
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cols.getitem(i)->fttype, types[i]);
  }
  EXPECT_EQ(cols.getName(3), "when_");
  EXPECT_FALSE(d.getColumns("missing", cols));
  EXPECT_EQ(cols.getcount(), 0);
}
