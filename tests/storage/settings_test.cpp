// The settings database: typed settings in group and key rows, in its own
// file and in a caller's database.
#include "storage/r_settings.h"

#include "foundation/r_base.h"
#include "tests/storage/sqlite_fixture.h"

using namespace korvane;
using kvsqlite::SqliteTest;

TEST_F(SqliteTest, SettingsReadBackEveryGroupKeyValueAndBlob) {
  TliteDB d;
  open(d, path("own.db"));
  os.setconfig(dir);
  TsettingsDB s("kvtest");
  std::vector<std::string> traced;
  d.setTrace([&](const std::string& sql) { traced.push_back(sql); });

  const struct {
    const char* group;
    const char* key;
    const char* value;
  } rows[] = {
      {"general", "name", "O'Neil's \"quoted\" text"},
      {"tiles", "max age", "1000"},
      {"Cymraeg", "ŵ ŷ", "Llanfairpwllgwyngyll ŵŷ £"},
      {"a'; DROP TABLE settings; --", "k", "v"},
  };
  for (const auto& r : rows) s.writestring(&d, r.group, r.key, r.value);
  s.writestring(&d, "general", "name", "second O'Neil"); // an update, not a second row
  const TmemStream blob{0, 1, 2, 0xFF, '\'', 0};
  s.writeBlob(&d, "general", "picture", &blob);
  s.writeBlob(&d, "general", "name", &blob);

  EXPECT_EQ(s.readString(&d, "general", "name", "def"), "second O'Neil");
  for (size_t i = 1; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.readString(&d, rows[i].group, rows[i].key, "def"), rows[i].value);
  }
  TmemStream back;
  EXPECT_TRUE(s.readBlob(&d, "general", "picture", back));
  EXPECT_EQ(back, blob);
  EXPECT_TRUE(s.readBlob(&d, "general", "name", back));
  EXPECT_EQ(back, blob);
  // a blob write makes a row whose value is empty, not missing
  EXPECT_EQ(s.readString(&d, "general", "picture", "def"), "");
  EXPECT_EQ(d.GetRowCount("settings"), 5);
  for (const auto& sql : traced) {
    EXPECT_EQ(sql.find("O'Neil"), std::string::npos) << sql;
    EXPECT_EQ(sql.find("DROP"), std::string::npos) << sql;
  }
  EXPECT_EQ(s.getSection(&d, "general"), (TStrings{"name=second O'Neil", "picture="}));

  // the sqlite3 shell sees the same texts, stored as given
  KV_NEED_TOOL("sqlite3");
  d.close();
  EXPECT_EQ(shell(path("own.db"), "SELECT value FROM settings WHERE \"group\" = 'Cymraeg'"),
            "Llanfairpwllgwyngyll ŵŷ £\n");
  EXPECT_EQ(shell(path("own.db"), "SELECT hex(blob) FROM settings WHERE key = 'picture'"),
            "000102FF2700\n");
}

TEST_F(SqliteTest, SettingsTypedReadsAndErasing) {
  os.setconfig(dir); // the instance's file goes into the configuration folder
  TsettingsDB& s = r_settings::settings();
  ASSERT_TRUE(s.db->valid());
  EXPECT_EQ(s.db->database(), os.configdir() + os.appname() + ".db");
  EXPECT_EQ(&s, &r_settings::settings());

  EXPECT_EQ(s.readInt("tiles", "max age", 1000), 1000);
  s.writeInt("tiles", "max age", 5);
  EXPECT_EQ(s.readInt("tiles", "max age", 1000), 5);
  s.writestring("tiles", "max age", "abc");
  EXPECT_EQ(s.readInt("tiles", "max age", 1000), 0);

  EXPECT_DOUBLE_EQ(s.readDouble("view", "scale", 2.5), 2.5);
  s.writeDouble("view", "scale", 1234.5678901);
  EXPECT_EQ(s.readString("view", "scale", ""), "1234.567890");
  s.writeDouble("view", "scale", 0.125, 2);
  EXPECT_EQ(s.readString("view", "scale", ""), "0.13");

  EXPECT_TRUE(s.readBool("view", "grid", true));
  s.writeBool("view", "grid", false);
  EXPECT_FALSE(s.readBool("view", "grid", true));
  for (const char* text : {"Yes", "true", "YES"}) {
    s.writestring("view", "grid", text);
    EXPECT_FALSE(s.readBool("view", "grid", true)) << text;
  }

  TmemStream m{1, 2, 3};
  EXPECT_FALSE(s.readBlob(s.db.get(), "view", "missing", m));
  EXPECT_TRUE(m.empty());
  s.writestring("view", "no blob", "x");
  EXPECT_FALSE(s.readBlob(s.db.get(), "view", "no blob", m));
  const TmemStream none;
  s.writeBlob(s.db.get(), "view", "empty blob", &none);
  EXPECT_FALSE(s.readBlob(s.db.get(), "view", "empty blob", m));

  EXPECT_TRUE(s.exists(s.db.get(), "view", "grid"));
  s.eraseValue(s.db.get(), "view", "grid");
  EXPECT_FALSE(s.exists(s.db.get(), "view", "grid"));
  EXPECT_EQ(s.getSection("view").size(), 3u);
  s.eraseSection("view");
  EXPECT_TRUE(s.getSection("view").empty());
  EXPECT_EQ(s.readInt("tiles", "max age", 7), 0); // other groups stay
}

TEST_F(SqliteTest, SettingsTableWithoutBlobColumnIsKept) {
  TliteDB d;
  open(d, path("old.db"));
  ASSERT_TRUE(d.ExecSQL("CREATE TABLE settings (`group` TEXT, `key` TEXT, `value` TEXT)"));
  os.setconfig(dir);
  TsettingsDB s("kvtest2");
  s.init(&d); // logs "not exist" and leaves the table alone
  EXPECT_FALSE(d.columnExists("settings", "blob"));
  s.writestring(&d, "g", "k", "v");
  EXPECT_EQ(s.readString(&d, "g", "k", ""), "v");

  // a named table and a different own table
  s.setTable("prefs");
  EXPECT_TRUE(s.db->tableExists("prefs"));
  s.writestring("g", "k", "in prefs");
  EXPECT_EQ(s.readString("g", "k", ""), "in prefs");
  EXPECT_EQ(s.readString(s.db.get(), "settings", "g", "k", "none"), "none");

  // an unusable database answers defaults and changes nothing
  TsettingsDB bad("no/such/folder/x");
  EXPECT_FALSE(bad.db->valid());
  bad.writeInt("g", "k", 3);
  EXPECT_EQ(bad.readInt("g", "k", 42), 42);
}
