// The backup database: file versions and their tree, live copies taken back
// newest first, purging by age and by file, the layout version, and the file
// as the sqlite3 shell sees it.
#include <gtest/gtest.h>

#include <algorithm>

#include "../common/kvtest.h"
#include "backup/r_backUp.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "storage/r_sqlite.h"

using namespace korvane;

namespace {
struct BackupDB : ::testing::Test {
  void SetUp() override {
    createOs();
    os.decimalseparator = ".";
    dir = kvtest::freshDir("backupdb");
    dbName = dir + "backup.db";
    KV_NEED_TOOL("sqlite3");
  }
  // A drawing file of `n` points at (1, 1), (2, 2) ...
  std::string drawingFile(const std::string& name, int n) {
    TgobArray g;
    for (int i = 1; i <= n; ++i) g.add(o_point, TpolyXyValues{{{double(i), double(i)}}});
    g.updateBounds();
    TwriteDra w;
    EXPECT_TRUE(w.write(g, dir + name)) << w.err();
    return dir + name;
  }
  std::string sql(const std::string& statement) {
    const auto r = kvtest::runTool({"sqlite3", dbName, statement});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  std::string dir, dbName;
};

// Empties `g` and adds `n` points.
void points(TgobArray& g, int n) {
  g.clear();
  for (int i = 1; i <= n; ++i) g.add(o_point, TpolyXyValues{{{double(i), 0}}});
  g.updateBounds();
}
} // namespace

TEST_F(BackupDB, fileVersionsFormASortedTree) {
  const std::string b = drawingFile("b.dra", 1);
  const std::string a = drawingFile("A.dra", 2);
  TbackUpDB store(dbName);
  ASSERT_TRUE(store.valid()) << store.err();
  int refreshed = 0;
  store.onRefreshTree = [&](TzqObject*) { ++refreshed; };

  ASSERT_TRUE(store.save(b)) << store.err();
  ASSERT_TRUE(store.save(a));
  drawingFile("b.dra", 3); // the file changes before it is saved over again
  ASSERT_TRUE(store.save(b));
  EXPECT_EQ(refreshed, 3);
  EXPECT_EQ(store.filenames(), (TStrings{a, b}));
  ASSERT_EQ(store.getVersions(b).size(), 2u);
  EXPECT_EQ(store.getVersions(dir + "B.DRA").size(), 2u); // case ignored
  EXPECT_TRUE(store.getVersions(dir + "c.dra").empty());

  // Versions of one second share a date; the newest row answers.
  const std::string date = store.getVersions(b)[1];
  EXPECT_EQ(store.get(b, date).getcount(), 3);
  std::unique_ptr<TsnapStream> mem;
  ASSERT_TRUE(store.get(a, store.getVersions(a)[0], mem));
  EXPECT_GT(mem->size(), TgobMem::headSize);
  EXPECT_FALSE(store.get(a, "1999-01-01 00:00:00", mem));
  EXPECT_FALSE(mem);
  EXPECT_EQ(store.get(a, "1999-01-01 00:00:00").getcount(), 0);

  // Only drawing files are stored or decoded.
  kvtest::writeFile(dir + "notes.txt", "text");
  EXPECT_FALSE(store.save(dir + "notes.txt"));
  EXPECT_NE(store.err().find("not a drawing file"), std::string::npos);
  EXPECT_FALSE(store.save(dir + "missing.dra"));
  EXPECT_FALSE(store.err().empty());
  sql("INSERT INTO files VALUES (x'00', '" + dir + "notes.txt', '" + date + "')");
  store.refreshTree();
  EXPECT_EQ(store.get(dir + "notes.txt", date).getcount(), 0);

  store.purge(dir + "notes.txt");
  // Deleting a date removes its versions; the two saves of b may have fallen
  // in one second or in two.
  EXPECT_TRUE(store.Delete(b, date));
  const TStrings left = store.getVersions(b);
  EXPECT_EQ(std::count(left.begin(), left.end(), date), 0);
  for (const std::string& d : left) EXPECT_TRUE(store.Delete(b, d));
  EXPECT_EQ(store.filenames(), (TStrings{a}));
  store.purge(a);
  EXPECT_TRUE(store.filenames().empty());
}

TEST_F(BackupDB, liveCopiesComeBackNewestFirst) {
  TbackUpDB store(dbName);
  TgobArray live;
  points(live, 1);
  EXPECT_FALSE(store.livePresent());
  EXPECT_FALSE(store.getLastLive(live));
  EXPECT_EQ(live.getcount(), 1);

  TgobArray first, second;
  points(first, 1);
  points(second, 2);
  ASSERT_TRUE(store.saveLive(first));
  ASSERT_TRUE(store.saveLive(second)); // very likely within the same second
  EXPECT_TRUE(store.filenames().empty());
  ASSERT_TRUE(store.getLastLive(live));
  EXPECT_EQ(live.getcount(), 2);
  EXPECT_TRUE(store.livePresent()); // the older copy is still there
  ASSERT_TRUE(store.getLastLive(live));
  EXPECT_EQ(live.getcount(), 1);
  EXPECT_FALSE(store.livePresent());

  // A damaged copy is reported, leaves the drawing alone and is dropped.
  sql("INSERT INTO files VALUES (x'0102', '" + store.liveName() + "', '2020-01-01 00:00:00')");
  EXPECT_FALSE(store.getLastLive(live));
  EXPECT_FALSE(store.err().empty());
  EXPECT_EQ(live.getcount(), 1);
  EXPECT_FALSE(store.livePresent());

  ASSERT_TRUE(store.saveLive(first));
  store.purgeLive();
  EXPECT_FALSE(store.livePresent());
}

TEST_F(BackupDB, purgeByAgeKeepsRecentVersionsAndLiveCopies) {
  const std::string a = drawingFile("a.dra", 1);
  {
    TbackUpDB store(dbName);
    ASSERT_TRUE(store.save(a));
  }
  sql("INSERT INTO files VALUES (x'00', '" + a +
      "', '2001-02-03 04:05:06');"
      "INSERT INTO files VALUES (x'00', '" +
      a + "', 'not a date');");
  TbackUpDB store(dbName); // opening purges by the 90-day default
  ASSERT_EQ(store.getVersions(a).size(), 1u);
  TgobArray live;
  points(live, 1);
  store.saveLive(live);
  sql("UPDATE files SET date = '2001-02-03 04:05:06' WHERE filename = '" + store.liveName() + "'");
  store.purge(0.5);
  EXPECT_EQ(store.getVersions(a).size(), 1u);
  sql("UPDATE files SET date = '2001-02-03 04:05:06'");
  store.purge(0.0);
  EXPECT_TRUE(store.filenames().empty());
  EXPECT_TRUE(store.livePresent());
}

TEST_F(BackupDB, layoutVersionDecidesWhetherTheTableSurvives) {
  const std::string a = drawingFile("a.dra", 2);
  // A table of an older layout, no version mark: dropped on opening.
  sql("CREATE TABLE files (data BLOB, name TEXT); INSERT INTO files VALUES (x'00', 'x')");
  {
    TbackUpDB store(dbName);
    ASSERT_TRUE(store.valid()) << store.err();
    EXPECT_TRUE(store.filenames().empty());
    ASSERT_TRUE(store.save(a));
    TgobArray live;
    points(live, 1);
    store.saveLive(live); // deleted when the store is freed
  }
  EXPECT_EQ(sql("PRAGMA user_version"), std::to_string(TbackUpDB::tableVersion) + "\n");
  EXPECT_EQ(sql("PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(sql("SELECT filename, length(data) > 48 FROM files"), a + "|1\n");
  EXPECT_EQ(sql("SELECT name, type FROM pragma_table_info('files')"),
            "data|BLOB\nfilename|TEXT\ndate|TEXT\n");

  TbackUpDB again(dbName); // the marked table and its versions stay
  ASSERT_EQ(again.getVersions(a).size(), 1u);
  EXPECT_EQ(again.get(a, again.getVersions(a)[0]).getcount(), 2);
}
