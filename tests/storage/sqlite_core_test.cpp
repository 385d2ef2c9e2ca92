// SQLite binding, database file and schema operations.
#include <algorithm>
#include <filesystem>
#include <vector>
#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/r_os_files.h"
#include "platform/shell/sh_folders.h"
#include "tests/storage/sqlite_fixture.h"

using namespace korvane;
using kvsqlite::SqliteTest;

namespace {

std::string bytes(const TmemStream& m) {
  return std::string(m.begin(), m.end());
}

void fill(TliteDB& d, const std::string& sql) {
  ASSERT_TRUE(d.ExecSQL(sql)) << d.lastError;
}

} // namespace

// ---------------------------------------------------------------------------
// binding

TEST(SqliteBinding, TextsAndTypes) {
  EXPECT_EQ(TsqlBase::errorMessage(27), "Unknown SQLite Error Code \"27\"");
  EXPECT_EQ(TsqlBase::errorMessage(5), "The database file is locked");
  EXPECT_EQ(TsqlBase::errorMessage(101), "sqlite3_step() has finished executing");
  EXPECT_EQ(TsqlBase::q("O'Neil"), "'O''Neil'");
  EXPECT_EQ(TsqlBase::q(""), "''");
  EXPECT_EQ(TsqlBase::k("O'Neil"), "O''Neil");
  EXPECT_EQ(TsqlBase::dequote("O''Neil"), "O'Neil");
  EXPECT_EQ(TsqlBase::qn("a`b"), "`a``b`");

  EXPECT_EQ(TsqlBase::TypeName(14), "INTEGER PRIMARY KEY AUTOINCREMENT");
  EXPECT_EQ(TsqlBase::TypeCode("INTEGER PRIMARY KEY AUTOINCREMENT"), 25);
  EXPECT_EQ(TsqlBase::TypeCode("point"), 15);
  EXPECT_EQ(TsqlBase::TypeCode("DATETIME"), 11);
  EXPECT_EQ(TsqlBase::TypeCode("whatever"), 1);
  EXPECT_EQ(TsqlBase::genericType(52), 3);
  EXPECT_EQ(TsqlBase::genericType(5), 1);
  EXPECT_EQ(TsqlBase::genericType(62), 1);
  EXPECT_EQ(TsqlBase::genericType(29), 15);

  const struct {
    const char* decl;
    int32_t code;
  } decl[] = {{"DATETIME", 11},     {"VARCHAR(20)", 1}, {"POINT", 15},   {"GEOMETRY", 6},
              {"XYBLOB", 61},       {"PERCENTINT", 52}, {"bigint", 3},   {"NUMERIC", 6},
              {"AREADOUBLE", 27},   {"NOTEBLOB", 29},   {"BOOLTEXT", 5}, {"", 6},
              {"MULTIPOLYGON", 15}, {"MULTIPOINT", 3}};
  for (const auto& c : decl) {
    SCOPED_TRACE(c.decl);
    EXPECT_EQ(TliteDB::declTypeCode(c.decl), c.code);
  }
  EXPECT_TRUE(TsqlBase::validBlobName("xyblob"));
  EXPECT_TRUE(TsqlBase::validBlobName("POINT"));
  EXPECT_FALSE(TsqlBase::validBlobName("MULTIPOINT"));
  EXPECT_FALSE(TsqlBase::validBlobName("geometry"));
}

TEST(SqliteBinding, XyBlobLayout) {
  TmemStream m;
  TsqlBase::XYtoMem({}, m);
  EXPECT_EQ(bytes(m), std::string("\x10\0\0\0\0\0\0\0", 8));
  TpolyXyValues back{{{9, 9}}};
  EXPECT_FALSE(TsqlBase::MemToXY(&m, back));

  // two parts of 3 and 1 points: 8 + (4 + 48) + (4 + 16) bytes
  const TpolyXyValues xy{{{1, 2}, {3, 4}, {-0.5, 1e6}}, {{7, 8}}};
  TsqlBase::XYtoMem(xy, m);
  ASSERT_EQ(m.size(), 80u);
  auto f64 = [](double d) {
    std::string s(8, '\0');
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) s[size_t(i)] = char(u >> (8 * i));
    return s;
  };
  const std::string expect = std::string("\x10\0\0\0\x02\0\0\0\x03\0\0\0", 12) + f64(1) + f64(2) +
                             f64(3) + f64(4) + f64(-0.5) + f64(1e6) + std::string("\x01\0\0\0", 4) +
                             f64(7) + f64(8);
  EXPECT_EQ(bytes(m), expect);
  TpolyXyValues r;
  ASSERT_TRUE(TsqlBase::MemToXY(&m, r));
  EXPECT_EQ(r, xy);

  // every cut of the blob and a wrong record size are refused, the list untouched
  for (size_t n = 0; n < m.size(); ++n) {
    TpolyXyValues keep{{{5, 5}}};
    EXPECT_FALSE(TsqlBase::MemToXY(m.data(), int64_t(n), keep)) << n;
    EXPECT_EQ(keep, (TpolyXyValues{{{5, 5}}}));
  }
  TmemStream bad = m;
  bad[0] = 8;
  EXPECT_FALSE(TsqlBase::MemToXY(&bad, r));
  bad = m;
  bad[4] = 0xFF, bad[5] = 0xFF, bad[6] = 0xFF, bad[7] = 0x7F; // huge part count
  EXPECT_FALSE(TsqlBase::MemToXY(&bad, r));
  bad = m;
  bad[8] = 0xFE, bad[9] = 0xFF, bad[10] = 0xFF, bad[11] = 0xFF; // negative point count
  EXPECT_FALSE(TsqlBase::MemToXY(&bad, r));
}

TEST_F(SqliteTest, LibraryComesFromTheSystemPath) {
  TliteDB d;
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->loaded());
  EXPECT_EQ(q->dllname, "libsqlite3.so.0");
  EXPECT_TRUE(isSqlite(path("none.db")) == false);
}

TEST_F(SqliteTest, RegistryFindsByNameAnyCase) {
  TliteDB a, b;
  open(a, path("Reg.db"));
  EXPECT_EQ(q->find(path("REG.DB")), &a);
  EXPECT_TRUE(q->inUse(path("reg.db")));
  EXPECT_EQ(q->find(path("other.db")), nullptr);
  // copying a file onto itself in another letter case closes nothing
  q->copyfile(path("Reg.db"), path("REG.db"));
  EXPECT_NE(a.db(), nullptr);
}

TEST_F(SqliteTest, CopyFileReopensDatabasesOnTheTarget) {
  TliteDB src, dst;
  open(src, path("src.db"));
  fill(src, "CREATE TABLE t (a)");
  fill(src, "INSERT INTO t VALUES (1)");
  open(dst, path("dst.db"));
  EXPECT_TRUE(dst.tables().empty());
  q->copyfile(path("src.db"), path("dst.db"));
  EXPECT_TRUE(dst.valid());
  EXPECT_EQ(dst.GetRowCount("t"), 1);
  EXPECT_TRUE(isSqlite(path("dst.db")));
}

// ---------------------------------------------------------------------------
// database file

// A commit refused by a deferred foreign key: the failure reaches the caller
// and nothing of the transaction stays in the database.
TEST_F(SqliteTest, FailedCommitIsReportedAndRolledBack) {
  TliteDB d;
  open(d, path("commit.db"));
  fill(d, "CREATE TABLE p (id INTEGER PRIMARY KEY)");
  fill(d, "CREATE TABLE c (pid INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)");
  d.RawExecSQL("PRAGMA foreign_keys = ON", TsqlParams{});
  EXPECT_FALSE(d.ExecSQL("INSERT INTO c VALUES (5)"));
  EXPECT_EQ(d.GetRowCount("c"), 0);
  ASSERT_TRUE(d.beginUpdate());
  EXPECT_TRUE(d.ExecSQL("INSERT INTO c VALUES (6)"));
  EXPECT_FALSE(d.endUpdate());
  EXPECT_EQ(d.GetRowCount("c"), 0);
  // The connection is usable again, and a good transaction commits.
  ASSERT_TRUE(d.beginUpdate());
  EXPECT_TRUE(d.ExecSQL("INSERT INTO p VALUES (6)"));
  EXPECT_TRUE(d.ExecSQL("INSERT INTO c VALUES (6)"));
  EXPECT_TRUE(d.endUpdate());
  EXPECT_EQ(d.GetRowCount("c"), 1);
}

TEST_F(SqliteTest, OpenCreatesOrRefuses) {
  TliteDB d;
  open(d, path("new.db"));
  EXPECT_TRUE(d.valid());
  EXPECT_TRUE(d.tables().empty());
  EXPECT_EQ(d.database(), path("new.db"));

  const std::string junk = "this is not a database file, only some text padding it out";
  kvtest::writeFile(path("junk.db"), junk);
  TliteDB j;
  open(j, path("junk.db"));
  EXPECT_FALSE(j.valid());
  EXPECT_TRUE(j.FailedToOpen());
  EXPECT_EQ(j.database(), "");
  EXPECT_EQ(kvtest::readFile(path("junk.db")), junk);
}

// A private temporary database is a file in the program's temporary folder
// that is gone from the folder while it is open (nothing of it can stay), holds more
// than its page cache, and ends with its connection.
TEST_F(SqliteTest, PrivateTemporaryDatabaseIsAFileAlreadyRemoved) {
  // the files this process holds that are gone from their folders
  auto removedFiles = [] {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
      if (!ec && target.size() > 10 && target.ends_with(" (deleted)")) out.push_back(target);
    }
    return out;
  };
  const size_t before = removedFiles().size();
  {
    TliteDB d;
    d.suppressErrorMessages = true;
    d.setPrivateTemporary();
    ASSERT_TRUE(d.valid());
    EXPECT_EQ(d.database(), ":temporary:");
    d.RawExecSQL("PRAGMA cache_size=50");
    fill(d, "CREATE TABLE t (k INTEGER, s TEXT)");
    ASSERT_TRUE(d.beginUpdate());
    const std::string text(1000, 'x');
    for (int32_t i = 0; i < 20000; ++i)
      ASSERT_TRUE(d.ExecSQL("INSERT INTO t VALUES (?, ?)",
                            TsqlParams{TsqlParam::Int(i), TsqlParam::Text(text)}, false));
    ASSERT_TRUE(d.endUpdate());
    EXPECT_EQ(d.getstr("SELECT count(*) FROM t"), "20000");
    EXPECT_EQ(d.getstr("SELECT length(s) FROM t WHERE k = 19999"), "1000");
    const std::vector<std::string> held = removedFiles();
    ASSERT_EQ(held.size(), before + 1);
    // in the program's temporary folder, whatever SQLite would choose
    EXPECT_TRUE(std::any_of(held.begin(), held.end(), [](const std::string& f) {
      return f.starts_with(platform::tempFolder());
    })) << held.back();
    // a second one is a database of its own
    TliteDB e;
    e.suppressErrorMessages = true;
    e.setPrivateTemporary();
    ASSERT_TRUE(e.valid());
    EXPECT_TRUE(e.tables().empty());
  }
  EXPECT_EQ(removedFiles().size(), before);
}

TEST_F(SqliteTest, ExecReportsAndRollsBackItsOwnTransaction) {
  TliteDB d;
  open(d, path("exec.db"));
  fill(d, "CREATE TABLE t (a INTEGER UNIQUE, b BLOB)");
  fill(d, "INSERT INTO t (a) VALUES (1)");

  EXPECT_FALSE(d.ExecSQL("SELECT * FROM t"));
  EXPECT_NE(d.lastError.find("Error executing SQL statement"), std::string::npos);
  EXPECT_NE(d.lastError.find("sqlite3_step() has another row ready"), std::string::npos);

  TmemStream blob{1, 2, 3};
  EXPECT_TRUE(d.ExecSQL("INSERT INTO t (a) VALUES (2)", &blob));
  EXPECT_NE(d.lastError.find("SQL must include a ? parameter"), std::string::npos);

  TmemStream empty;
  EXPECT_TRUE(d.ExecSQL("INSERT INTO t (a, b) VALUES (3, ?)", &empty));
  EXPECT_TRUE(d.isColumnNull("t", "b", "a = 3"));
  EXPECT_EQ(d.getstr("SELECT typeof(b) FROM t WHERE a = 3"), "null");

  // a failing statement changes nothing and leaves no transaction open
  EXPECT_FALSE(d.ExecSQL("INSERT INTO t (a) VALUES (4), (1)"));
  EXPECT_EQ(d.GetRowCount("t"), 3);
  EXPECT_FALSE(d.inTransaction());

  // inside the caller's transaction: no commit of its own; the failure
  // undoes only itself
  ASSERT_TRUE(d.beginUpdate());
  EXPECT_FALSE(d.beginUpdate());
  EXPECT_NE(d.lastError.find("Transaction already open"), std::string::npos);
  EXPECT_TRUE(d.inTransaction());
  EXPECT_TRUE(d.ExecSQL("INSERT INTO t (a) VALUES (5)"));
  EXPECT_FALSE(d.ExecSQL("INSERT INTO t (a) VALUES (6), (1)"));
  EXPECT_TRUE(d.inTransaction());
  TliteDB other;
  open(other, path("exec.db"));
  EXPECT_EQ(other.GetRowCount("t"), 3);
  d.endUpdate();
  EXPECT_EQ(other.GetRowCount("t"), 4);

  sqlite3_stmt* none = nullptr;
  EXPECT_FALSE(d.getnext(none));
  EXPECT_EQ(d.lastGetNext, 21);
}

TEST_F(SqliteTest, CloseCommitsAnOpenTransaction) {
  {
    TliteDB d;
    open(d, path("close.db"));
    fill(d, "CREATE TABLE t (a)");
    ASSERT_TRUE(d.beginUpdate());
    fill(d, "INSERT INTO t VALUES (1)");
  }
  KV_NEED_TOOL("sqlite3");
  EXPECT_EQ(shell(path("close.db"), "SELECT count(*) FROM t"), "1\n");
}

TEST_F(SqliteTest, ReadsValuesByKind) {
  TliteDB d;
  open(d, path("read.db"));
  fill(d, "CREATE TABLE t (s TEXT, d DOUBLE, i INTEGER, b BLOB, xy XYBLOB)");
  TmemStream xy;
  TsqlBase::XYtoMem({{{1, 2}}}, xy);
  ASSERT_TRUE(d.ExecSQL("INSERT INTO t VALUES ('0', 2.5, 7, x'0102', ?)", &xy));
  fill(d, "INSERT INTO t VALUES ('', NULL, NULL, NULL, NULL)");
  sqlite3_stmt* st = d.start("SELECT * FROM t ORDER BY ROWID");
  ASSERT_TRUE(d.getnext(st));
  EXPECT_TRUE(d.getvalid(st, 0));
  EXPECT_EQ(d.getAsStr(st, 6, 1), "2.5");
  EXPECT_EQ(d.getAsStr(st, 3, 2), "7");
  EXPECT_EQ(d.getAsStr(st, 15, 3), "xxxx");
  TpolyXyValues v;
  EXPECT_TRUE(d.getXY(st, 4, v));
  EXPECT_EQ(v, (TpolyXyValues{{{1, 2}}}));
  ASSERT_TRUE(d.getnext(st));
  EXPECT_FALSE(d.getvalid(st, 0));
  EXPECT_EQ(d.getAsStr(st, 15, 3), "");
  EXPECT_FALSE(d.getnext(st));
  EXPECT_EQ(d.lastGetNext, 101);
  d.finish(st);
  EXPECT_EQ(st, nullptr);

  st = d.startInReverse("SELECT i FROM t");
  ASSERT_TRUE(d.getnext(st));
  EXPECT_FALSE(d.getvalid(st, 0));
  d.finish(st);
}

TEST_F(SqliteTest, BusyDatabaseIsRetriedThenReported) {
  TliteDB holder, d;
  open(holder, path("busy.db"));
  fill(holder, "CREATE TABLE t (a)");
  open(d, path("busy.db"));
  d.busyRetries = 3;
  d.busyPause = 10;
  holder.RawExecSQL("BEGIN EXCLUSIVE");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(d.ExecSQL("INSERT INTO t VALUES (1)"));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  EXPECT_GE(ms, 30);
  EXPECT_NE(d.lastError.find("The database file is locked"), std::string::npos);
  EXPECT_FALSE(d.inTransaction());

  // released while the retries run: the write goes through
  d.busyRetries = 100;
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    holder.RawExecSQL("COMMIT");
  });
  EXPECT_TRUE(d.ExecSQL("INSERT INTO t VALUES (2)")) << d.lastError;
  release.join();
  EXPECT_EQ(d.GetRowCount("t"), 1);
}

// Opening reads the schema, which another process's write lock holds off for
// a moment: the open waits like a busy step instead of leaving the database
// unusable (parallel processes sharing one settings file lost their writes).
TEST_F(SqliteTest, OpenWhileAnotherHoldsTheWriteLockWaits) {
  TliteDB holder;
  open(holder, path("held.db"));
  fill(holder, "CREATE TABLE t (a)");
  holder.RawExecSQL("BEGIN EXCLUSIVE");
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    holder.RawExecSQL("COMMIT");
  });
  TliteDB d;
  d.busyRetries = 100;
  d.busyPause = 10;
  d.setfile(path("held.db"));
  release.join();
  EXPECT_TRUE(d.valid()) << d.lastError;
  EXPECT_TRUE(d.ExecSQL("INSERT INTO t VALUES (1)")) << d.lastError;

  // held for longer than the retries: reported, never a silent half-open file
  holder.RawExecSQL("BEGIN EXCLUSIVE");
  TliteDB late;
  late.suppressErrorMessages = true;
  late.busyRetries = 2;
  late.busyPause = 5;
  late.setfile(path("held.db"));
  EXPECT_FALSE(late.valid());
  holder.RawExecSQL("COMMIT");
}

// ---------------------------------------------------------------------------
// schema

TEST_F(SqliteTest, BuilderWritesTheExpectedCreateText) {
  TliteDB d;
  open(d, path("build.db"));
  d.startTable("t");
  d.addField("a", 1);
  d.addField("n", 6, "0");
  EXPECT_EQ(d.NewTableStr("t"), "CREATE TABLE `t` ('a' TEXT, 'n' DOUBLE DEFAULT 0);");

  d.startTable("t");
  d.addField("a", 1);
  d.addField("n", 6, "0");
  EXPECT_GE(d.finishTable(), 0);
  fill(d, "INSERT INTO t VALUES ('x', 1)");
  // building again replaces the table
  d.startTable("t");
  d.addField("a", 1);
  d.addField("n", 6, "0");
  EXPECT_GE(d.finishTable(), 0);
  EXPECT_EQ(d.GetRowCount("t"), 0);

  d.startTable("u");
  d.addField("flag", 5);
  d.addField("when", 11);
  d.addField("c", 51);
  d.addField("odd", 1, "x'); DROP TABLE t; --");
  EXPECT_EQ(d.NewTableStr("u"),
            "CREATE TABLE `u` ('flag' BOOLTEXT DEFAULT 'no', 'when' DATETIME DEFAULT "
            "(strftime('%Y-%m-%dT%H:%M:%fZ','now')), 'c' COLOURTEXT DEFAULT 'black:40', 'odd' "
            "TEXT DEFAULT 'x''); DROP TABLE t; --');");

  KV_NEED_TOOL("sqlite3");
  EXPECT_EQ(shell(path("build.db"), ".schema t"),
            "CREATE TABLE `t` ('a' TEXT, 'n' DOUBLE DEFAULT 0);\n");
}

TEST_F(SqliteTest, TableExistsMatchesTheWholeNameOnly) {
  TliteDB d;
  open(d, path("exists.db"));
  fill(d, "CREATE TABLE tx1 (a)");
  fill(d, "CREATE TABLE `My Table` (a)");
  EXPECT_FALSE(d.tableExists("t_1"));
  EXPECT_FALSE(d.tableExists("t%"));
  EXPECT_TRUE(d.tableExists("TX1"));
  EXPECT_TRUE(d.tableExists("my table"));
  EXPECT_TRUE(d.deleteTable("`tx1`"));
  EXPECT_FALSE(d.tableExists("tx1"));
  EXPECT_TRUE(d.columnExists("My Table", "a") == false); // declared without a type
  EXPECT_EQ(d.ColumnType("nope", "a"), 0);
}

namespace {

// A table with what a rebuild must keep: a key, a composite type, a check
// with a comma, a quoted name holding a comma, defaults, a unique
// constraint, an index and rows.
void makeRich(TliteDB& d) {
  fill(d, "CREATE TABLE `r` (id INTEGER PRIMARY KEY, \"a,b\" TEXT DEFAULT 'x,y', "
          "price DECIMAL(10,2) NOT NULL DEFAULT 0, kind TEXT CHECK (kind IN ('p','q')), "
          "UNIQUE (kind, price))");
  fill(d, "CREATE INDEX r_price ON r (price)");
  fill(d, "INSERT INTO r (id, \"a,b\", price, kind) VALUES (1, 'one', 1.5, 'p'), "
          "(2, 'two', 2.5, 'q'), (5, 'five', 5, 'p')");
}

std::string dump(const std::string& file) {
  return kvtest::runTool({"sqlite3", file, "SELECT * FROM r ORDER BY id"}).out;
}

} // namespace

TEST_F(SqliteTest, RebuildsKeepRowsConstraintsAndIndexes) {
  KV_NEED_TOOL("sqlite3");
  TliteDB d;
  open(d, path("rich.db"));
  makeRich(d);

  ASSERT_TRUE(d.insertField("r", "note", 1, 0, "none"));
  EXPECT_EQ(d.columnNames("r")[0].s, "note");
  EXPECT_EQ(dump(path("rich.db")), "none|1|one|1.5|p\nnone|2|two|2.5|q\nnone|5|five|5|p\n");
  ASSERT_TRUE(d.swapColumns("r", "note", "kind"));
  ASSERT_TRUE(d.renameColumn("r", "note", "remark"));
  EXPECT_FALSE(d.renameColumn("r", "remark", "price"));
  EXPECT_EQ(dump(path("rich.db")), "p|1|one|1.5|none\nq|2|two|2.5|none\np|5|five|5|none\n");

  const std::string schema = shell(path("rich.db"), ".schema r");
  EXPECT_NE(schema.find("CHECK (kind IN ('p','q'))"), std::string::npos) << schema;
  EXPECT_NE(schema.find("DECIMAL(10,2) NOT NULL DEFAULT 0"), std::string::npos);
  EXPECT_NE(schema.find("\"a,b\" TEXT DEFAULT 'x,y'"), std::string::npos);
  EXPECT_NE(schema.find("UNIQUE (kind, price)"), std::string::npos);
  EXPECT_NE(schema.find("CREATE INDEX r_price ON r (price)"), std::string::npos);
  EXPECT_EQ(shell(path("rich.db"), "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(shell(path("rich.db"), "SELECT count(*) FROM sqlite_master WHERE name='t1_backup'"),
            "0\n");

  // a key still refuses duplicates, defaults still apply
  EXPECT_FALSE(d.ExecSQL("INSERT INTO r (id, kind) VALUES (1, 'p')"));
  fill(d, "INSERT INTO r (id, kind) VALUES (9, 'q')");
  EXPECT_EQ(d.getS("r", "a,b", "id = 9"), "x,y");

  // reordering without a column drops it with its data
  ASSERT_TRUE(d.ReorderColumns("r", {"id", "a,b", "kind", "price"}));
  EXPECT_FALSE(d.columnExists("r", "remark"));
  EXPECT_EQ(d.GetRowCount("r"), 4);
}

TEST_F(SqliteTest, FailedRebuildLeavesTheTableAsItWas) {
  KV_NEED_TOOL("sqlite3");
  TliteDB d;
  open(d, path("fail.db"));
  makeRich(d);
  const std::string before = shell(path("fail.db"), ".schema");
  const std::string rows = dump(path("fail.db"));
  // a NOT NULL column without default cannot take the existing rows: the
  // rebuild fails after the old table was dropped
  EXPECT_FALSE(d.insertField("r", "must", 1, 1, "", 3));
  // a unique column with one default fails on the second row
  EXPECT_FALSE(d.insertField("r", "u", 3, -1, "7", 2));
  EXPECT_FALSE(d.inTransaction());
  EXPECT_EQ(shell(path("fail.db"), ".schema"), before);
  EXPECT_EQ(dump(path("fail.db")), rows);
  EXPECT_EQ(shell(path("fail.db"), "PRAGMA integrity_check"), "ok\n");

  // inside the caller's transaction the failure undoes only the rebuild
  ASSERT_TRUE(d.beginUpdate());
  fill(d, "INSERT INTO r (id, kind) VALUES (7, 'q')");
  EXPECT_FALSE(d.insertField("r", "must", 1, 1, "", 3));
  d.endUpdate();
  EXPECT_EQ(d.GetRowCount("r"), 4);
}

TEST_F(SqliteTest, RebuildLeavesReferringRowsAlone) {
  TliteDB d;
  open(d, path("fk.db"));
  fill(d, "CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT)");
  fill(d, "CREATE TABLE child (pid INTEGER REFERENCES parent(id) ON DELETE CASCADE)");
  fill(d, "INSERT INTO parent VALUES (1, 'p')");
  fill(d, "INSERT INTO child VALUES (1)");
  d.RawExecSQL("PRAGMA foreign_keys = ON");
  ASSERT_TRUE(d.insertField("parent", "extra", 1, 1, ""));
  EXPECT_EQ(d.GetRowCount("child"), 1);
  EXPECT_EQ(d.getstr("PRAGMA foreign_keys"), "1");
  ASSERT_TRUE(d.beginUpdate());
  EXPECT_FALSE(d.insertField("parent", "more", 1, 1, ""));
  d.endUpdate();
  EXPECT_EQ(d.GetRowCount("child"), 1);
}

TEST_F(SqliteTest, CreationTextForChosenColumns) {
  TliteDB d;
  open(d, path("cts.db"));
  fill(d, "CREATE TABLE q1 (\"first\" TEXT, [second] INTEGER, third REAL, PRIMARY KEY (third))");
  EXPECT_EQ(d.TableCreationStr("q1", {"third", "first"}),
            "CREATE TABLE `q1` (third REAL,\r\"first\" TEXT)");
  EXPECT_EQ(d.TableCreationStr("q1", {"nothing"}), "");
  EXPECT_EQ(d.TableCreationStr("missing"), "");
}

// Without the library every operation fails as for a file that cannot be
// opened, and nothing calls through a missing entry point.
TEST_F(SqliteTest, MissingLibraryFailsCleanly) {
  TliteDB first; // makes the binding
  TsqlBase* loaded = q;
  TsqlBase none;
  none.h = nullptr;
  q = &none;
  {
    TliteDB d;
    open(d, path("nolib.db"));
    EXPECT_FALSE(d.valid());
    EXPECT_EQ(d.database(), "");
    EXPECT_EQ(d.start("SELECT 1"), nullptr);
    sqlite3_stmt* st = nullptr;
    EXPECT_FALSE(d.getnext(st));
    EXPECT_FALSE(d.ExecSQL("CREATE TABLE t (a)"));
    EXPECT_EQ(d.GetRowCount("t"), 0);
    EXPECT_EQ(d.getMaxI("t", "a"), -1);
    TliteRead r(&d, "t");
    EXPECT_FALSE(r.StartRead());
  }
  q = loaded;
  EXPECT_FALSE(osFiles().FileExists(path("nolib.db")));
}

// A table whose name is another table's name in quotes is a table of its
// own: deleting or copying it leaves the other as it was, and a name in the
// layer's attached form refers to the attached file only.
TEST_F(SqliteTest, QuotedNamesAreTablesOfTheirOwn) {
  KV_NEED_TOOL("sqlite3");
  const std::string f = path("names.db");
  ASSERT_EQ(kvtest::runTool({"sqlite3", f,
                             "create table victim(a); insert into victim values(1),(2);"
                             "create table \"`victim`\"(a); insert into \"`victim`\" values(3);"
                             "create table \"'victim'\"(b); insert into \"'victim'\" values(4);"})
                .exitCode,
            0);
  TliteDB d;
  open(d, f);
  ASSERT_TRUE(d.valid());
  EXPECT_NE(d.TableCreationStr("'victim'").find("(b)"), std::string::npos);
  EXPECT_TRUE(d.copyTable("'victim'", "copied"));
  EXPECT_EQ(shell(f, "select * from copied"), "4\n");
  EXPECT_TRUE(d.deleteTable("`victim`"));
  EXPECT_EQ(shell(f, "select group_concat(a) from victim"), "1,2\n");
  EXPECT_EQ(shell(f, "select count(*) from sqlite_master where name = '`victim`'"), "0\n");
}

// Names that read as a schema and a table, or as SQL, are tables of their
// own on every road: counted, read, imported from another file, exported to
// it and deleted, with the file's other tables as sqlite3 finds them.
TEST_F(SqliteTest, NamesNeverPickASchema) {
  KV_NEED_TOOL("sqlite3");
  const char* const names[] = {
      "newdb.'victim'", "newdb.victim", "newdb.\"victim\"",         "main.victim", "temp.victim",
      "[victim]",       "a'b",          "victim; DROP TABLE victim"};
  auto quoted = [](const std::string& n) {
    std::string q = "\"";
    for (char c : n) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  int k = 0;
  for (const std::string name : names) {
    SCOPED_TRACE(name);
    const std::string local = path("names" + std::to_string(k) + ".db");
    const std::string other = path("other" + std::to_string(k++) + ".db");
    const std::string q = quoted(name);
    // A file of a table "victim" and the table of the name, with their rows.
    auto make = [&](const std::string& file, const std::string& victims, const std::string& own) {
      return kvtest::runTool({"sqlite3", file,
                              "create table victim(a); insert into victim values" + victims +
                                  "; create table " + q + "(a); insert into " + q + " values" +
                                  own + ";"})
          .exitCode;
    };
    ASSERT_EQ(make(local, "(1),(2)", "(7),(8),(9)"), 0);
    ASSERT_EQ(make(other, "(5)", "(6)"), 0);
    TliteDB d;
    open(d, local);
    ASSERT_TRUE(d.valid());
    EXPECT_TRUE(d.tableExists(name));
    EXPECT_EQ(d.GetRowCount(name), 3);
    {
      TliteRead r(&d, name);
      EXPECT_TRUE(r.tableexists);
      ASSERT_TRUE(r.StartRead());
      int rows = 0;
      while (r.nextRow()) ++rows;
      EXPECT_EQ(rows, 3);
    }
    // Imported: the other file's table of that name replaces this one.
    d.ImportTables(other, {name});
    EXPECT_EQ(shell(local, "select group_concat(a) from " + q), "6\n");
    EXPECT_EQ(shell(other, "select group_concat(a) from victim"), "5\n");
    // Exported under its own name: it replaces the other file's table of
    // that name; under another, it is appended to that one.
    fill(d, "INSERT INTO " + q + " VALUES (4)");
    d.ExportTable(name, other, name);
    EXPECT_EQ(shell(other, "select group_concat(a) from " + q), "6,4\n");
    d.ExportTable(name, other, "victim");
    EXPECT_EQ(shell(other, "select group_concat(a) from victim"), "5,6,4\n");
    EXPECT_TRUE(d.deleteTable(name));
    EXPECT_EQ(shell(local, "select group_concat(name) from sqlite_master"), "victim\n");
    EXPECT_EQ(shell(local, "select group_concat(a) from victim"), "1,2\n");
  }
}
