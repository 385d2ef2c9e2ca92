// The optional recent-files database over a real SQLite file, judged with
// the sqlite3 shell.
#include "foundation/r_base.h"
#include "storage/r_sqlite.h"
#include "tests/common/kvtest.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_recent2.h"

using namespace korvane;

namespace recent2test {

// TrecentDb over the storage layer's SQLite connection.
class LiteRecent : public TrecentDb {
public:
  explicit LiteRecent(const std::string& file) { db.setfile(file); }
  bool exec(const std::string& sql, const std::vector<std::string>& values) override {
    const bool ok = db.ExecSQL(sql, params(values), true);
    if (!ok) err = db.err();
    return ok;
  }
  int64_t count(const std::string& sql, const std::vector<std::string>& values) override {
    const std::string s = db.getstr(sql, params(values));
    return s.empty() ? -1 : std::stoll(s);
  }
  static TsqlParams params(const std::vector<std::string>& values) {
    TsqlParams ps;
    for (const std::string& v : values) ps.push_back(TsqlParam::Text(v));
    return ps;
  }
  TliteDB db;
};

class Recent2Test : public ::testing::Test {
protected:
  void SetUp() override { createOs(); }
  void TearDown() override {
    recent2.reset();
    freeOs();
  }
};

} // namespace recent2test

using namespace recent2test;

TEST_F(Recent2Test, addStampsOneRowPerFileAndTable) {
  KV_NEED_TOOL("sqlite3");
  const std::string f = kvtest::freshDir("recent2") + "recent.sqlite";
  recent2 = std::make_unique<Trecent2>(std::make_unique<LiteRecent>(f));
  double now = 46000.25;
  recent2->now = [&] { return now; };
  const std::string odd = "/maps/it's \"x\".dra";
  EXPECT_TRUE(recent2->add(odd));
  now = 46001.5;
  recordRecent2(odd); // the same row again: only its time changes
  recordRecent2("/maps/book.xlsx", "Sheet 1");
  const auto r = kvtest::runTool(
      {"sqlite3", "-separator", "|", f,
       "SELECT name, \"table\", type, typeof(datetime), datetime FROM files ORDER BY rowid"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, odd + "||1|real|46001.5\n/maps/book.xlsx|Sheet 1|" +
                       std::to_string(os.getFileType("a.xlsx")) + "|real|46001.5\n");
}

TEST_F(Recent2Test, recordingIsSkippedWithoutTheDatabaseAndRefusalsAreErrors) {
  recordRecent2("/x.dra"); // no database: nothing happens
  class Refusing : public TrecentDb {
  public:
    bool exec(const std::string&, const std::vector<std::string>&) override {
      err = "disk I/O error";
      return false;
    }
    int64_t count(const std::string&, const std::vector<std::string>&) override { return 0; }
  };
  Trecent2 r(std::make_unique<Refusing>());
  EXPECT_FALSE(r.add("/x.dra"));
  EXPECT_NE(r.err().find("insert failed: disk I/O error"), std::string::npos) << r.err();
}
