// dBase tables on a disk that fills up: every write path (cells, rows, the
// attribute table's write-back, the builder and the table export) runs in a
// child process whose file-size limit stops the file from growing, and must
// report the failure and leave the user's file byte for byte as it was.
#include <csignal>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "storage/r_dataBase.h"
#include "storage/r_dbase.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// Runs `body` in a child whose files cannot grow past `limit` bytes (writes
// beyond fail with EFBIG, as on a full disk); answers the child's result, or
// -1 when it did not end normally.
int underSizeLimit(uint64_t limit, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class DbaseLimitsTest : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("dbaselimits");
  }
  // NAME C 30, QTY N 6 with `rows` rows; answers the file name.
  std::string table(const std::string& name, int rows) {
    const std::string file = dir + name;
    TdbfMake m;
    m.add("name", 'C', 30, 0);
    m.add("qty", 'N', 6, 0);
    EXPECT_TRUE(m.save(file));
    Tdbf t;
    t.setfname(file);
    for (int i = 0; i < rows; ++i) {
      const int32_t r = t.addrow();
      t.setStringValue(0, r, "row " + std::to_string(i));
      t.setIntegerValue(1, r, i);
    }
    return file;
  }
  std::string dir;
};

} // namespace

TEST_F(DbaseLimitsTest, RowsThatCannotBeStoredAreReportedAndTheFileKept) {
  const std::string file = table("rows.dbf", 50);
  const std::string before = kvtest::readFile(file);
  const struct {
    const char* id;
    std::function<bool(Tdbf&)> step; // true when the step claimed success
  } cases[] = {
      {"limit-1.1 addrow", [](Tdbf& t) { return t.addrow() >= 0; }},
      {"limit-1.2 insertRow", [](Tdbf& t) { return t.insertRow(3); }},
      {"limit-1.3 insertRowAsCopy", [](Tdbf& t) { return t.insertRowAsCopy(0); }},
      {"limit-1.4 addrowWithData",
       [](Tdbf& t) {
         std::vector<uint8_t> rec(size_t(t.recordsize), 'x');
         return t.addrowWithData(rec.data()) >= 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    kvtest::writeFile(file, before);
    const int rc = underSizeLimit(before.size(), [&] {
      Tdbf t;
      t.setfname(file);
      if (!t.isOpen()) return 2;
      if (c.step(t)) return 1;
      return t.err().empty() ? 3 : 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(kvtest::readFile(file), before);
    Tdbf t;
    t.setfname(file);
    EXPECT_EQ(t.records(), 50);
    EXPECT_EQ(t.getString(0, 49), "row 49");
  }
}

TEST_F(DbaseLimitsTest, AttributeTableWritesBackOnlyWholeTables) {
  const std::string file = table("user.dbf", 40);
  const std::string before = kvtest::readFile(file);
  // the rows that do not fit are refused; the edits that did are written back
  const int rc = underSizeLimit(before.size(), [&] {
    Tdata d;
    d.setname(file);
    if (d.getRecords() != 40) return 2;
    if (!d.setrawitem(0, 1, "changed")) return 3; // in place: fits
    if (d.insertRow(0)) return 4;
    if (d.addrow() >= 0) return 5;
    if (d.err().empty()) return 6;
    return d.updateOriginal() ? 0 : 7;
  });
  EXPECT_EQ(rc, 0);
  Tdbf t;
  t.setfname(file);
  EXPECT_EQ(t.records(), 40);
  EXPECT_EQ(t.getString(0, 0), "row 0");
  EXPECT_EQ(t.getString(0, 1), "changed");
  EXPECT_EQ(t.getString(0, 39), "row 39");
}

TEST_F(DbaseLimitsTest, AWorkingCopyThatMissedAWriteIsNotCopiedBack) {
  const std::string file = table("user.dbf", 5);
  const std::string before = kvtest::readFile(file);
  const int rc = underSizeLimit(1 << 20, [&] {
    Tdata d;
    d.setname(file);
    // the first edit makes the working copy
    if (!d.setrawitem(0, 0, "row 0")) return 8;
    const std::string copy = d.dbf()->filename();
    // the working copy's descriptor is made read-only under the table, so
    // that its next write fails half way through an edit
    for (int fd = 3; fd < 1024; ++fd) {
      char link[4096];
      const std::string proc = "/proc/self/fd/" + std::to_string(fd);
      const ssize_t n = ::readlink(proc.c_str(), link, sizeof link);
      if (n > 0 && std::string(link, size_t(n)) == copy) {
        const int ro = ::open(copy.c_str(), O_RDONLY);
        ::dup2(ro, fd);
        ::close(ro);
      }
    }
    if (d.setrawitem(0, 1, "lost")) return 2;
    if (d.err().empty()) return 3;
    if (d.updateOriginal()) return 4;
    // rebuilding the fields copies the damage; the mark goes with it
    if (!d.addColumn(ftString, "extra", "")) return 6;
    return d.updateOriginal() ? 5 : 0;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(kvtest::readFile(file), before);
}

TEST_F(DbaseLimitsTest, NewTablesAndExportsReplaceTheOldFileOnlyWhenWhole) {
  registerDbaseExport();
  const std::string file = table("old.dbf", 30);
  const std::string before = kvtest::readFile(file);
  std::vector<TStrings> rows;
  for (int i = 0; i < 300; ++i) rows.push_back({"object " + std::to_string(i), "true"});
  const struct {
    const char* id;
    std::function<bool()> write;
  } cases[] = {
      {"limit-2.1 export",
       [&] {
         return exportHooks.saveDbf(file, {{"NAME", 'C', 20, 0}, {"OK", 'C', 5, 0}}, rows, false);
       }},
      {"limit-2.2 export utf8",
       [&] {
         return exportHooks.saveDbf(file, {{"NAME", 'C', 20, 0}}, rows, true);
       }},
      {"limit-2.3 extract",
       [&] {
         Tdbf t;
         t.setfname(file);
         TiList all;
         for (int i = 0; i < 60; ++i) all.push_back(i % 30);
         return t.makeExtractFromRowNumbers(file, all);
       }},
      {"limit-2.4 builder",
       [&] {
         TdbfMake m;
         for (int i = 0; i < 80; ++i) m.add("f" + std::to_string(i), 'C', 10, 0);
         return m.save(file);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const int rc = underSizeLimit(before.size(), [&] { return c.write() ? 1 : 0; });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(kvtest::readFile(file), before);
  }
  // no temporary file is left beside the table
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string(), "old.dbf");
}

// A real full disk: a small file system of its own (a private mount, where
// the test may make one; skipped otherwise) filled to the last block. Every
// write path reports the failure and leaves its file byte for byte.
TEST_F(DbaseLimitsTest, AFullDiskFailsEveryWriteAndKeepsTheFiles) {
  const std::string mnt = dir + "small/";
  std::filesystem::create_directories(mnt);
  constexpr int kSkip = 77;
  const int rc = underSizeLimit(RLIM_INFINITY, [&]() -> int {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("kvfull", mnt.c_str(), "tmpfs", 0, "size=512k") != 0)
      return kSkip;
    const std::string file = mnt + "t.dbf";
    {
      TdbfMake m;
      m.add("name", 'C', 30, 0);
      if (!m.save(file)) return 2;
      Tdbf t;
      t.setfname(file);
      for (int i = 0; i < 100; ++i)
        if (t.addrow() < 0 || !t.setStringValue(0, i, "row " + std::to_string(i))) return 3;
    }
    TgobArray g;
    for (int i = 0; i < 100; ++i) g.add(o_point, TpolyXyValues{{{double(i), 1}}});
    const std::string dra = mnt + "d.dra";
    if (!SaveDraFile(g, dra)) return 4;
    // fill the disk
    const std::string filler = mnt + "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
    int step = 10;
    int32_t added = 0;
    {
      // rows fit while the file's last block has room; then they are refused
      Tdbf t;
      t.setfname(file);
      while (added < 1000 && t.addrow() >= 0) ++added;
      if (added == 1000 || t.err().empty()) return step;
    }
    const std::string dbfBefore = kvtest::readFile(file), draBefore = kvtest::readFile(dra);
    {
      Tdbf t;
      t.setfname(file);
      if (t.records() != 100 + added || t.numOfRecords != t.records()) return step + 1;
      if (t.getString(0, 99) != "row 99") return step + 2;
      if (t.insertRow(5)) return step + 3;
      if (t.insertRowAsCopy(0)) return step + 4;
    }
    registerDbaseExport();
    std::vector<TStrings> rows(200, TStrings{"x"});
    step = 20;
    if (exportHooks.saveDbf(file, {{"NAME", 'C', 30, 0}}, rows, false)) return step;
    TdbfMake m;
    m.add("other", 'C', 200, 0);
    for (int i = 0; i < 60; ++i) m.add("f" + std::to_string(i), 'C', 10, 0);
    if (m.save(file)) return step + 1;
    g.add(o_point, TpolyXyValues{{{1, 2}}});
    if (SaveDraFile(g, dra)) return step + 2;
    if (kvtest::readFile(file) != dbfBefore) return 30;
    if (kvtest::readFile(dra) != draBefore) return 31;
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(mnt)) entries += e.exists() ? 1 : 0;
    return entries == 3 ? 0 : 32; // the table, the drawing and the filler: no leftovers
  });
  if (rc == kSkip) GTEST_SKIP() << "no private file system can be mounted here";
  EXPECT_EQ(rc, 0);
}
