// Table cursor, typed column values, rows by position, imports and the
// notes store.
#include <filesystem>
#include <regex>

#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "tests/storage/sqlite_fixture.h"

using namespace korvane;
using kvsqlite::SqliteTest;

namespace {

void fillCursor(TliteDB& d, const std::string& sql) {
  ASSERT_TRUE(d.ExecSQL(sql)) << d.lastError;
}

// Four rows a..d with numbers 1..4 and a blob in the second.
void makeRows(TliteDB& d) {
  fillCursor(d, "CREATE TABLE r (s TEXT, n INTEGER, x DOUBLE, b BLOB)");
  fillCursor(d, "INSERT INTO r VALUES ('a', 1, 0.5, NULL), ('b', 2, 2.5, x'0B0B'), "
                "('c', 3, NULL, NULL), ('d', 4, 4.5, NULL)");
}

std::string column(TliteDB& d, const std::string& col) {
  TStrings v;
  d.getColumnValues("r", col, "", v);
  std::string r;
  for (const auto& s : v) r += s + ";";
  return r;
}

} // namespace

TEST_F(SqliteTest, CursorReadsAndWrites) {
  TliteDB d;
  open(d, path("cursor.db"));
  makeRows(d);
  TliteRead missing(&d, "nothing");
  EXPECT_FALSE(missing.tableexists);
  EXPECT_EQ(missing.colCount(), 0);
  EXPECT_FALSE(missing.StartRead());

  TliteRead r(&d, "r");
  ASSERT_EQ(r.colCount(), 4);
  r.setWithRowID(true);
  ASSERT_TRUE(r.StartRead("", "-s"));
  ASSERT_TRUE(r.nextRow());
  EXPECT_EQ(r.getItem(0)->gets(), "d");
  EXPECT_EQ(r.rowid(), 4);
  r.finishRead();
  r.setWithRowID(false);
  EXPECT_EQ(r.getItem(0)->index, 0);

  ASSERT_TRUE(r.StartPartialRead("`n`, 's'", "n > 2"));
  ASSERT_TRUE(r.nextRow());
  EXPECT_EQ(r.getnamed("s")->gets(), "c");
  EXPECT_EQ(r.getnamed("n")->geti(), 3);
  EXPECT_EQ(r.getnamed("x")->gets(), ""); // not chosen
  EXPECT_TRUE(r.nextRow());
  EXPECT_FALSE(r.nextRow());
  EXPECT_TRUE(r.validRead);
  EXPECT_FALSE(r.StartPartialRead("s, nope", ""));

  ASSERT_TRUE(r.getRow("s = 'b'", true));
  EXPECT_EQ(r.getnamed("x")->gets(), "2.5");
  EXPECT_EQ(r.getnamed("b")->gets(), "xxxx");
  r.getnamed("x")->decplaces = 3;
  EXPECT_EQ(r.getnamed("x")->gets(), "2.5");
  EXPECT_DOUBLE_EQ(r.getnamed("n")->getMax(), 4);
  EXPECT_EQ(r.getnamed("b")->getMax(), 0);
  ASSERT_TRUE(r.getRow("s = 'c'", true));
  EXPECT_TRUE(r.getnamed("x")->getNull());
  EXPECT_EQ(r.getnamed("b")->gets(), "");
  EXPECT_TRUE(r.StartRead("s LIKE ''"));
  EXPECT_FALSE(r.nextRow());

  // a text with a quote is stored as given and read back the same
  r.clearvalues();
  r.getnamed("s")->sets("it's");
  r.getnamed("x")->setd(1.0 / 3);
  r.getnamed("n")->setd(3.5);
  EXPECT_EQ(r.getnamed("n")->fi, 4);
  ASSERT_TRUE(r.insertNew());
  EXPECT_EQ(d.getS("r", "s", "n = 4 AND x < 1"), "it's");
  EXPECT_EQ(d.getS("r", "x", "s = 'it''s'"), "0.333333");
  ASSERT_TRUE(r.getRowByKey("s", "it's"));
  EXPECT_EQ(r.getnamed("s")->gets(), "it's");

  EXPECT_TRUE(r.update("s = 'zzz'"));
  r.getnamed("n")->seti(40);
  ASSERT_TRUE(r.updateOrAdd("s = 'zzz'"));
  EXPECT_EQ(d.GetRowCount("r", "n = 40"), 1);
  r.getnamed("n")->seti(41);
  ASSERT_TRUE(r.updateOrAdd("n = 40"));
  EXPECT_EQ(d.GetRowCount("r"), 6);
  EXPECT_EQ(r.count(), 6);
  EXPECT_EQ(r.GetRowCount("n > 40"), 1);
  EXPECT_EQ(missing.count(), -1);

  EXPECT_EQ(r.FindOrAddCol("S", 1), 0);
  EXPECT_EQ(r.FindOrAddCol("extra", 3, "5"), 4);
  EXPECT_EQ(d.getI("r", "extra", "s = 'a'"), 5);
  EXPECT_TRUE(r.DeleteColumn("extra"));
  EXPECT_FALSE(d.columnExists("r", "extra"));
  EXPECT_EQ(r.colCount(), 4);

  r.delete_("n = 99");
  EXPECT_EQ(d.GetRowCount("r"), 6);
  r.delete_("n >= 40");
  EXPECT_EQ(d.GetRowCount("r"), 5);
}

TEST_F(SqliteTest, ColumnBlobsAsFilesAndDatabases) {
  TliteDB d;
  open(d, path("files.db"));
  fillCursor(d, "CREATE TABLE f (id INTEGER, content FILEBLOB, kind TEXT)");
  fillCursor(d, "INSERT INTO f VALUES (1, x'48656C6C6F', '../../evil')");
  TliteRead r(&d, "f");
  ASSERT_TRUE(r.getRow("id = 1", true));
  std::string name;
  // an extension from stored data is used only when it is 1 to 8 letters and digits
  ASSERT_TRUE(r.getnamed("content")->openFile(name, r.getnamed("kind")->gets()));
  EXPECT_EQ(osFiles().ExtractFileExt(name), "tmp");
  EXPECT_EQ(kvtest::readFile(name), "Hello");
  kvtest::writeFile(name, "Changed");
  r.clearvalues();
  r.getnamed("content")->closeFile(name);
  EXPECT_FALSE(osFiles().FileExists(name));
  ASSERT_TRUE(r.update("id = 1"));
  TmemStream m;
  ASSERT_TRUE(d.getColumnBlob("f", "content", "id = 1", m));
  EXPECT_EQ(std::string(m.begin(), m.end()), "Changed");

  // a file that cannot be read leaves no blob
  r.clearvalues();
  EXPECT_FALSE(r.getnamed("content")->storeFile(path("no such file")));
  ASSERT_TRUE(r.update("id = 1"));
  EXPECT_TRUE(d.isColumnNull("f", "content", "id = 1"));

  // a database kept in a blob column
  TLiteColumn* c = r.getnamed("content");
  {
    TliteDB inner;
    open(inner, path("inner.db"));
    fillCursor(inner, "CREATE TABLE z (a)");
    fillCursor(inner, "INSERT INTO z VALUES (42)");
  }
  r.clearvalues();
  ASSERT_TRUE(c->storeFile(path("inner.db")));
  ASSERT_TRUE(r.update("id = 1"));
  ASSERT_TRUE(r.getRow("id = 1", true));
  std::unique_ptr<TliteDB> inner;
  ASSERT_TRUE(c->openDB(inner));
  EXPECT_EQ(inner->getI("z", "a", "1"), 42);
  fillCursor(*inner, "INSERT INTO z VALUES (43)");
  r.clearvalues();
  c->closeDB(inner);
  ASSERT_TRUE(r.update("id = 1"));
  ASSERT_TRUE(r.getRow("id = 1", true));
  ASSERT_TRUE(c->openDB(inner));
  EXPECT_EQ(inner->GetRowCount("z"), 2);
}

TEST_F(SqliteTest, RowsByPositionAndRowMoves) {
  KV_NEED_TOOL("sqlite3");
  TliteDB d;
  open(d, path("rows.db"));
  makeRows(d);
  TliteRead r(&d, "r");
  r.refreshIDs();
  EXPECT_EQ(r.rows(), 4);
  EXPECT_FALSE(r.getRowAt(4, true));
  ASSERT_TRUE(r.getRowAt(1, true));
  EXPECT_EQ(r.getnamed("s")->gets(), "b");
  EXPECT_EQ(r.getstr(2, 0), "0.5");
  EXPECT_EQ(r.getstr(3, 1), "xxxx");

  const struct {
    const char* id;
    int32_t col;
    const char* value;
    const char* stored;
  } cells[] = {{"double-comma", 2, "2,5", "2.5"},
               {"double-text", 2, "abc", "0.0"},
               {"integer", 1, "12", "12"},
               {"text-quote", 0, "it's", "it's"}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(r.setstr(c.col, 0, c.value));
    const char* names[] = {"s", "n", "x"};
    EXPECT_EQ(d.getS("r", names[c.col], "rowid = 1"), c.stored);
  }
  ASSERT_TRUE(r.SetItem("extra", 6, 1, 2.25));
  EXPECT_EQ(d.getS("r", "extra", "rowid = 2"), "2.25");
  EXPECT_EQ(d.getS("r", "extra", "rowid = 1"), "0.0");
  EXPECT_TRUE(r.DeleteColumn("extra"));
  ASSERT_TRUE(d.beginUpdate());
  EXPECT_FALSE(r.setstr(0, 0, "no"));
  d.endUpdate();

  // the new values go into the second row; later rows move one place on
  fillCursor(d, "UPDATE r SET s = 'a' WHERE rowid = 1");
  r.clearvalues();
  ASSERT_TRUE(r.insertNewRow(2, false));
  EXPECT_EQ(column(d, "s"), "a;;b;c;d;");
  EXPECT_EQ(shell(path("rows.db"), "SELECT rowid, s, hex(b) FROM r ORDER BY rowid"),
            "1|a|\n2||\n3|b|0B0B\n4|c|\n5|d|\n");
  ASSERT_TRUE(r.insertNewRow(3, true));
  EXPECT_EQ(column(d, "s"), "a;;b;b;c;d;");
  ASSERT_TRUE(r.swapRows(1, 6));
  EXPECT_EQ(column(d, "s"), "d;;b;b;c;a;");
  EXPECT_EQ(shell(path("rows.db"), "PRAGMA integrity_check"), "ok\n");

  r.refreshIDs();
  EXPECT_FALSE(r.deleteRows({0, 9}));
  EXPECT_EQ(d.GetRowCount("r"), 6);
  EXPECT_TRUE(r.deleteRows({0, 2}));
  EXPECT_EQ(column(d, "s"), ";b;c;a;");
  EXPECT_EQ(r.getLastRowID(), 6);
  ASSERT_TRUE(r.gotoLastRow());
  EXPECT_EQ(r.getnamed("s")->gets(), "a");
  r.finishRead();
  EXPECT_EQ(r.getColumnValuesText(-1), "2\r\n4\r\n5\r\n6");

  ASSERT_TRUE(r.copyRows("s = 'c'", "`n` = 77"));
  EXPECT_EQ(d.GetRowCount("r", "n = 77"), 1);
  EXPECT_EQ(d.GetRowCount("r", "s = 'c'"), 2);
}

TEST_F(SqliteTest, ImportAndExportOfTables) {
  KV_NEED_TOOL("sqlite3");
  TliteDB other;
  open(other, path("other.db"));
  fillCursor(other, "CREATE TABLE src (s TEXT, n TEXT, zq_rowid INTEGER)");
  fillCursor(other, "INSERT INTO src VALUES ('p', 'x', 1), ('q', 'y', 2)");
  other.close();

  TliteDB d;
  open(d, path("main.db"));
  makeRows(d);
  TliteRead r(&d, "r");
  ASSERT_TRUE(r.importtable(path("other.db"), "src", "", "`x` = 9"));
  EXPECT_EQ(d.GetRowCount("r"), 6);
  EXPECT_TRUE(d.columnExists("r", "n (1)"));
  EXPECT_FALSE(d.columnExists("r", "zq_rowid"));
  EXPECT_EQ(d.GetRowCount("r", "x = 9"), 2);
  EXPECT_EQ(d.getS("r", "n (1)", "s = 'q'"), "y");

  const std::string out = path("r.csv");
  const TStrings wanted{"s", "n", "b"};
  ASSERT_TRUE(r.SaveAsCSV(out, "n < 3", &wanted));
  EXPECT_EQ(kvtest::readFile(out), "\"s\",\"n\"\r\n\"a\",1\r\n\"b\",2\r\n");

  // import under the same name replaces the local table
  d.ImportTable("src", path("other.db"), "src");
  EXPECT_EQ(d.GetRowCount("src"), 2);
  d.ImportTable("src", path("other.db"), "src", "n = 'x'");
  EXPECT_EQ(d.GetRowCount("src"), 1);
  EXPECT_FALSE(d.tableExists("x-src"));

  // export to a file that holds the table appends to it
  d.ExportTable("r", path("other.db"), "r2");
  d.ExportTable("r", path("other.db"), "r2", "n = 1");
  EXPECT_EQ(shell(path("other.db"), "SELECT count(*) FROM r2"), "7\n");

  fillCursor(d, "CREATE TABLE keyed (k TEXT, v TEXT)");
  fillCursor(d, "INSERT INTO keyed VALUES ('1', 'local')");
  TliteDB o2;
  open(o2, path("keyed.db"));
  fillCursor(o2, "CREATE TABLE keyed (k TEXT, v TEXT, w TEXT)");
  fillCursor(o2, "INSERT INTO keyed VALUES ('1', 'remote', 'w1'), ('2', 'remote', 'w2')");
  o2.close();
  EXPECT_TRUE(d.mergeTables("keyed", path("keyed.db"), "keyed", {"k"}));
  EXPECT_EQ(shell(path("main.db"), "SELECT k, v, w FROM keyed ORDER BY k"),
            "1|remote|w1\n2|remote|w2\n");
  EXPECT_FALSE(d.AppendRecords("keyed", path("keyed.db"), "keyed", ""));
  EXPECT_TRUE(d.AppendRecords("keyed", path("keyed.db"), "keyed", "k = '2'"));
  EXPECT_EQ(d.GetRowCount("keyed"), 3);

  d.Replace(path("keyed.db"));
  EXPECT_EQ(d.tables(), (TStrings{"keyed"}));
  EXPECT_EQ(d.GetRowCount("keyed"), 2);
}

// A blob that is no notes database is refused and leaves no copy behind.
TEST_F(SqliteTest, NotesBlobThatIsNoDatabaseLeavesNoFile) {
  const std::string probe = osFiles().tempfilename("probe");
  const std::filesystem::path folder = std::filesystem::path(probe).parent_path();
  std::remove(probe.c_str());
  const auto files = [&folder] {
    return std::distance(std::filesystem::directory_iterator(folder),
                         std::filesystem::directory_iterator());
  };
  const auto before = files();
  const std::string stamp = "SQLite format 3";
  TmemStream damaged(stamp.begin(), stamp.end());
  damaged.resize(3000, 0xFF);
  const struct {
    const char* id;
    TmemStream blob;
  } cases[] = {{"text", TmemStream(3000, 'x')}, {"cut header", damaged}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tnotes n;
    EXPECT_FALSE(n.LoadFromMem(c.blob));
    EXPECT_TRUE(n.database().empty());
    EXPECT_EQ(files(), before);
  }
}

TEST_F(SqliteTest, NotesStore) {
  Tnotes n;
  n.settext("memo", "it's here");
  ASSERT_FALSE(n.database().empty());
  EXPECT_EQ(n.getcount(), 1);
  EXPECT_EQ(n.systemKeys(), (TStrings{"memo"}));
  n.settext("memo", "second");
  EXPECT_EQ(n.gettext("memo"), "second");
  EXPECT_EQ(n.db->GetRowCount("notes"), 1);

  const std::string file = path("photo.txt");
  kvtest::writeFile(file, "first");
  n.add(file);
  kvtest::writeFile(file, "content");
  n.add(file);
  EXPECT_EQ(n.userKeys(), (TStrings{"photo.txt"}));
  EXPECT_EQ(n.db->GetRowCount("notes", "`name` = 'photo.txt'"), 1);
  const std::string copy = n.getfname("photo.txt");
  EXPECT_EQ(kvtest::readFile(copy), "content");
  EXPECT_EQ(n.getfname("photo.txt"), copy);
  EXPECT_EQ(n.getOriginal("photo.txt"), file);
  EXPECT_FALSE(n.isLink("photo.txt"));
  // a stored file carries the local time it was stored
  EXPECT_TRUE(std::regex_match(n.db->getS("notes", "date", "`name` = 'photo.txt'"),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

  n.setLink("gone", path("nothing here"));
  EXPECT_EQ(n.getcount(), 2);
  n.addAsLink(file);
  EXPECT_TRUE(n.isLink("photo.txt"));

  EXPECT_FALSE(n.rename("memo", "photo.txt"));
  EXPECT_TRUE(n.rename("memo", "note"));
  EXPECT_EQ(n.systemKeys(), (TStrings{"note"}));
  n.setChanged(false);
  EXPECT_FALSE(n.deleteKey("nothing"));
  EXPECT_TRUE(n.changed());

  // the store travels in a NOTEBLOB column and comes back whole
  TliteDB d;
  open(d, path("withnotes.db"));
  fillCursor(d, "CREATE TABLE t (id INTEGER, notes NOTEBLOB)");
  fillCursor(d, "INSERT INTO t (id) VALUES (1), (2)");
  ASSERT_TRUE(d.setColumnNotes("t", "notes", "id = 1", &n));
  TmemStream small(1999, 1);
  ASSERT_TRUE(d.setColumnBlob("t", "notes", "id = 2", &small));
  Tnotes back;
  EXPECT_FALSE(d.getColumnNotes("t", "notes", "id = 2", back));
  EXPECT_TRUE(back.database().empty());
  ASSERT_TRUE(d.getColumnNotes("t", "notes", "id = 1", back));
  EXPECT_EQ(back.gettext("note"), "second");
  EXPECT_EQ(back.userKeys(), (TStrings{"photo.txt"}));

  const std::string dbfile = back.database();
  const std::string extracted = back.getfname("photo.txt");
  back.preserveFile = true;
  back.clear();
  EXPECT_TRUE(osFiles().FileExists(dbfile));
  EXPECT_FALSE(osFiles().FileExists(extracted));
  std::remove(dbfile.c_str());
}
