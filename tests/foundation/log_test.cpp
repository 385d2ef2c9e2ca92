// The program log: line format, line ends, purging, deletion of old logs.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_log.h"
#include "platform/core/pl_file.h"
#include "platform/shell/sh_folders.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Sets a file's last-write time to `days` days ago.
void age(const std::string& path, double days) {
  const time_t t = time(nullptr) - time_t(days * 86400);
  struct utimbuf ub {
    t, t
  };
  ASSERT_EQ(utime(path.c_str(), &ub), 0);
}

bool exists(const std::string& p) {
  return fs::exists(p);
}

} // namespace

TEST(Tlog, inMemoryLinesSaveAndPurge) {
  const std::string dir = kvtest::freshDir("log");
  Tlog lg(dir);
  ASSERT_NE(lg.lines(), nullptr);
  // first line: user, executable, two blanks, start stamp "yyyy-mm-dd hh-mm-ss"
  const std::string first = (*lg.lines())[0];
  EXPECT_EQ(first.rfind(platform::userName() + " ", 0), 0u) << first;
  EXPECT_EQ(first.size() - first.rfind("  "), 2u + 19u) << first;
  for (int i = 1; i <= 999; ++i) lg.log("line " + std::to_string(i));
  ASSERT_EQ(lg.lines()->size(), 1000u);
  lg.log("line 1000"); // the 1001st line: a purge
  const auto& l = *lg.lines();
  ASSERT_EQ(l.size(), 204u);
  EXPECT_EQ(l[0], first);
  EXPECT_NE(l[1].find(" line 1"), std::string::npos);
  EXPECT_EQ(l[2], "purged");
  // the old lines 800 to 1000 follow
  EXPECT_NE(l[3].find(" line 800"), std::string::npos);
  EXPECT_NE(l.back().find(" line 1000"), std::string::npos);
  lg.save();
  const std::string bytes = kvtest::readFile(dir + "log.txt");
  EXPECT_EQ(bytes.substr(0, first.size() + 2), first + "\r\n");
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

// A log saving after each line appends the line to its files; they are
// written whole only when first saved and at each purge (a new file each
// time, by rename: counted by its inode), and always hold the lines kept.
TEST(Tlog, linesSavedEachTimeAreAppendedNotRewritten) {
  const std::string dir = kvtest::freshDir("logappend");
  Tlog lg(dir);
  lg.saveEachTime = true;
  lg.setUserDir(dir + "archive/");
  fs::create_directories(dir + "archive/");
  const std::string files[] = {dir + "log.txt",
                               dir + "archive/" + lg.userName + " " + lg.startTime + ".txt"};
  auto inode = [](const std::string& f) {
    struct stat st {};
    return stat(f.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  auto whole = [&] {
    std::string b;
    for (const std::string& l : *lg.lines()) b += l + "\r\n";
    return b;
  };
  ino_t last[2] = {0, 0};
  int writes[2] = {0, 0};
  for (int i = 1; i <= 2000; ++i) {
    lg.log("line " + std::to_string(i));
    for (int k = 0; k < 2; ++k) {
      const ino_t now = inode(files[k]);
      if (now != last[k]) ++writes[k];
      last[k] = now;
    }
    if (i == 500 || i == 999 || i == 1000 || i == 2000) {
      for (const std::string& f : files) EXPECT_EQ(kvtest::readFile(f), whole()) << i << " " << f;
    }
  }
  // The first save and two purges (at 1,001 lines and at 1,001 again).
  for (int k = 0; k < 2; ++k) EXPECT_EQ(writes[k], 3) << files[k];
  // A file removed meanwhile is written whole again.
  fs::remove(files[0]);
  lg.log("after removal");
  EXPECT_EQ(kvtest::readFile(files[0]), whole());
}

TEST(Tlog, namedFileAppendsWithCarriageReturns) {
  const std::string dir = kvtest::freshDir("named");
  std::string name;
  {
    Tlog lg(dir + "saved/");
    lg.log("one");
    name = dir + "run.txt";
    lg.setName(name);
    EXPECT_EQ(lg.lines(), nullptr);
    lg.log("two");
    const std::string bytes = kvtest::readFile(name);
    // lines written from memory end with CR LF, appended lines with CR alone
    const size_t firstEnd = bytes.find("\r\n");
    ASSERT_NE(firstEnd, std::string::npos);
    const std::string rest = bytes.substr(firstEnd + 2);
    EXPECT_NE(rest.find(" one\r\n"), std::string::npos) << rest;
    EXPECT_EQ(rest.substr(rest.size() - 5), " two\r");
  }
  // ending appends "finishing log" and copies the file to logdir + "log.txt"
  const std::string bytes = kvtest::readFile(name);
  EXPECT_EQ(bytes.substr(bytes.size() - 15), " finishing log\r");
  EXPECT_EQ(kvtest::readFile(dir + "saved/log.txt"), bytes);
}

// Every file a log writes is readable by its owner only, also when it
// replaces or extends one that others could read.
TEST(Tlog, filesAreTheOwnersOnly) {
  const std::string dir = kvtest::freshDir("logmode");
  const auto mode = [](const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 01000u;
  };
  fs::create_directories(dir + "saved/");
  for (const std::string& p : {dir + "log.txt", dir + "run.txt", dir + "saved/log.txt"}) {
    ASSERT_TRUE(kvtest::writeFile(p, "old\r"));
    ASSERT_EQ(chmod(p.c_str(), 0644), 0);
  }
  {
    Tlog mem(dir);
    mem.log("held in memory");
    mem.save();
    EXPECT_EQ(mode(dir + "log.txt"), 0600u);
    Tlog named(dir + "saved/");
    named.setName(dir + "run.txt");
    named.log("appended");
    EXPECT_EQ(mode(dir + "run.txt"), 0600u);
  }
  EXPECT_EQ(mode(dir + "saved/log.txt"), 0600u) << "the copy at the end";
}

// A log kept in memory appends each line to its file, rewriting it at each
// purge. Killed at random moments of that, it leaves every line before the
// kill whole (the one being appended may be cut short, as the system may
// end a write at a page's edge); the next log made in the folder removes
// the temporary file a killed rewrite left and keeps what is held.
TEST(Tlog, aKilledRewriteLeavesTheLastWholeLog) {
  const std::string dir = kvtest::freshDir("killed");
  const std::string file = dir + "log.txt";
  const std::string pad(150, 'p');
  std::mt19937 random(20261219);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Tlog lg(dir);
      lg.saveEachTime = true;
      for (int i = 0;; ++i) lg.log("line " + std::to_string(i) + " " + pad);
    }
    // The child has written at least one whole version before the kill.
    for (int i = 0; i < 5000 && !exists(file); ++i) usleep(1000);
    usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::string bytes = kvtest::readFile(file);
    ASSERT_GE(bytes.size(), 2u);
    // A cut last line: what there is of it is the start of a line.
    const size_t cut = bytes.rfind("\r\n") + 2;
    const std::string tail = bytes.substr(cut);
    // The start of "<ms> line <n> <pad>\r", cut anywhere.
    auto startOfLine = [&](const std::string& t) {
      size_t i = 0;
      auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        return i > from || i == t.size();
      };
      auto text = [&](const std::string& w) {
        for (size_t k = 0; k < w.size() && i < t.size(); ++k, ++i)
          if (t[i] != w[k]) return false;
        return true;
      };
      if (!digits() || !text(" line ") || !digits() || !text(" ")) return false;
      while (i < t.size() && t[i] == 'p') ++i;
      return i == t.size() || (i + 1 == t.size() && t[i] == '\r');
    };
    EXPECT_TRUE(startOfLine(tail)) << tail;
    bytes.resize(cut);
    size_t at = bytes.find("\r\n") + 2; // the first line: user, program, start
    EXPECT_EQ(bytes.rfind(platform::userName() + " ", 0), 0u);
    for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
      const std::string line = bytes.substr(at, end - at);
      if (line == "purged") continue;
      ASSERT_GT(line.size(), pad.size());
      ASSERT_EQ(line.substr(line.size() - pad.size() - 1), " " + pad) << line;
    }
    EXPECT_EQ(at, bytes.size());
    fs::remove(file);
  }
  // A temporary of another save in progress (locked), one of another
  // writer's file, and the user's own files stay.
  const std::string stale = dir + "log.txt.part-0123456789abcdef";
  const std::string held = dir + "log.txt.part-fedcba9876543210";
  const std::string other = dir + "notes.csv.part-0123456789abcdef";
  for (const std::string& f : {stale, held, other}) ASSERT_TRUE(kvtest::writeFile(f, "x"));
  int lock = platform::holdFileLock(held);
  ASSERT_GE(lock, 0);
  { Tlog next(dir); }
  platform::releaseFileLock(lock);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"log.txt", "log.txt.part-fedcba9876543210",
                                            "notes.csv.part-0123456789abcdef"}));
}

TEST(Tlog, userDirDeletesArchivedLogsOlderThanLimit) {
  const std::string dir = kvtest::freshDir("archive");
  struct Case {
    const char* name;
    double days;
    bool kept;
  } cases[] = {{"old.txt", 31, false},
               {"young.txt", 29, true},
               {"old.log", 40, true},
               {"OLD.TXT", 35, false},
               {".hidden.txt", 40, true}};
  for (const Case& c : cases) {
    kvtest::writeFile(dir + c.name, "x");
    age(dir + c.name, c.days);
  }
  Tlog lg(dir);
  lg.setUserDir(dir);
  for (const Case& c : cases) EXPECT_EQ(exists(dir + c.name), c.kept) << c.name;
}

TEST(Tlog, initNamesPerUserFileAndDropsTenDayOldLogs) {
  const std::string app = appNameFromPath(platform::programPath());
  const std::string user = platform::userName();
  const std::string base = platform::commonAppDataFolder() + "Korvane/" + app + "/log/";
  fs::create_directories(base + user);
  fs::create_directories(base + "someone else");
  struct Case {
    std::string path;
    double days;
    bool kept;
  } cases[] = {{base + user + "/a.txt", 11, false},
               {base + user + "/b.txt", 9, true},
               {base + user + "/c.dat", 30, true},
               {base + "someone else/d.txt", 30, true}};
  for (const Case& c : cases) {
    kvtest::writeFile(c.path, "x");
    age(c.path, c.days);
  }
  r_log::init();
  ASSERT_TRUE(r_log::log);
  for (const Case& c : cases) EXPECT_EQ(exists(c.path), c.kept) << c.path;
  const std::string name = r_log::log->filename();
  EXPECT_EQ(name.rfind(base + user + "/" + user + " ", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".txt");
  EXPECT_TRUE(exists(name));
  r_log::log.reset();
}

TEST(Tlog, firstUseLogNamesExecutableAndKeepsLinesInConfigFolder) {
  createOs();
  const std::string dir = kvtest::freshDir("config");
  os.setconfig(dir);
  r_log::log.reset();
  log("hello");
  ASSERT_TRUE(r_log::log);
  const auto& lines = *r_log::log->lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[1].find(platform::programPath() + "  compiled:"), std::string::npos);
  EXPECT_NE(kvtest::readFile(dir + "log.txt").find(" hello\r\n"), std::string::npos);
  freeOs();
  EXPECT_FALSE(r_log::log);
}
