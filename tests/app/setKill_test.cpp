// Saves of file sets killed between their renames: a shapefile set, a dBase
// table with its code page file, and a project with its live layer. The
// saving side runs again in this program under strace, which ends it by
// SIGKILL exactly at one rename of the set (its fault injection), one run
// per rename. Opening the set afterwards (our readers) and the next start's
// clean-up must give the new version whole, with no journal or temporary
// file left, and GDAL must read the same. Nothing here depends on timing.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/r_startup.h"
#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "foundation/r_messages.h"
#include "graphics/r_view.h"
#include "foundation/r_ini.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_dbase.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

constexpr int setKillObjects = 50;

// Version v of a drawing: points at y = 2000 + v with the text "v<v>" in the
// column "ver".
void setKillFill(TgobArray& g, int v) {
  g.clear();
  if (g.getColumns().indexOf("ver") < 0) g.addColumn("ver", "", ftString);
  const int32_t col = g.getColumns().indexOf("ver");
  for (int32_t i = 0; i < setKillObjects; i++)
    g.getItem(g.addPoint(1000.0 + i, 2000.0 + v))->setcol(col, "v" + std::to_string(v));
}

// The version a drawing holds whole, by its points and its table; -1 (why
// says why) when none.
int setKillVersionOf(TgobArray& g, std::string& why) {
  const int32_t col = g.getColumns().indexOf("ver");
  if (g.getcount() != setKillObjects || col < 0) {
    why = std::to_string(g.getcount()) + " objects";
    return -1;
  }
  const int v = int(g.getItem(0)->xy[0][0].y - 2000.0);
  for (int32_t i = 0; i < g.getcount(); i++) {
    Tgob* ob = g.getItem(i);
    if (int(ob->xy[0][0].y - 2000.0) != v || ob->getcol(col) != "v" + std::to_string(v)) {
      why = "object " + std::to_string(i) + " has points of one version and a row of another ('" +
            ob->getcol(col) + "')";
      return -1;
    }
  }
  return v;
}

// The dBase table: rows holding a pound sign, in code page 850 for version 0
// and in UTF-8 (named by a ".cpg" file) for version 1, so that a table read
// through the other version's code page file shows.
bool setKillSaveTable(const std::string& file, int v) {
  registerDbaseExport();
  const std::vector<TexportHooks::Field> fields = {{"VER", 'C', 12, 0}};
  std::vector<TStrings> rows(setKillObjects, TStrings{"£ v" + std::to_string(v)});
  return exportHooks.saveDbf(file, fields, rows, v == 1);
}

int setKillTableVersion(const std::string& file, std::string& why) {
  Tdbf t;
  t.readonly = true;
  t.setfname(file);
  if (t.records() != setKillObjects) {
    why = std::to_string(t.records()) + " rows";
    return -1;
  }
  const std::string first = t.getString(0, 0);
  for (int32_t r = 0; r < t.records(); ++r)
    if (t.getString(0, r) != first || (first != "£ v0" && first != "£ v1")) {
      why = "row " + std::to_string(r) + " reads '" + t.getString(0, r) + "'";
      return -1;
    }
  return first.back() - '0';
}

struct SetKillCase {
  const char* kind;
  std::string file; // the set's main file
  std::function<bool(int)> save;
  std::function<int(std::string&)> version; // through our reader
};

std::vector<SetKillCase> setKillCases(const std::string& dir) {
  std::vector<SetKillCase> cases;
  {
    const std::string file = dir + "points.shp";
    cases.push_back({"shapefile", file,
                     [file](int v) {
                       TgobArray g;
                       setKillFill(g, v);
                       return SaveVectorFile(g, file);
                     },
                     [file](std::string& why) {
                       TgobArray back;
                       TReadShp r;
                       if (!r.Read(back, file)) {
                         why = "the set does not open: " + r.err();
                         return -1;
                       }
                       return setKillVersionOf(back, why);
                     }});
  }
  {
    const std::string file = dir + "table.dbf";
    cases.push_back({"table", file, [file](int v) { return setKillSaveTable(file, v); },
                     [file](std::string& why) { return setKillTableVersion(file, why); }});
  }
  {
    const std::string file = dir + "kill.geo";
    cases.push_back({"project", file,
                     [file](int v) {
                       settings().writestring("preferences", "start project", "none");
                       startUpProject.clear();
                       Tview view;
                       Tproject p(&view, nullptr);
                       setKillFill(p.live->liveG(), v);
                       p.title = "title v" + std::to_string(v);
                       return p.saveAs(file);
                     },
                     [file](std::string& why) {
                       Tview view;
                       Tproject q(&view, nullptr);
                       if (!q.LoadFromFile(file)) {
                         why = "the project does not open: " + q.err();
                         return -1;
                       }
                       const int v = setKillVersionOf(q.live->liveG(), why);
                       if (v >= 0 && q.title != "title v" + std::to_string(v)) {
                         why = "the live layer of version " + std::to_string(v) +
                               " beside the project file titled '" + q.title + "'";
                         return -1;
                       }
                       return v;
                     }});
  }
  return cases;
}

std::vector<std::string> setKillListing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string setKillJoin(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += n + " ";
  return s;
}

// One rename of a save as strace shows it: the call, its place among the
// calls of that name the process made (from 1), and its arguments.
struct SetKillRename {
  std::string call;
  int nth = 0;
  std::string args;
};

// The renames into `dir` in a strace log of the saving side.
std::vector<SetKillRename> setKillRenames(const std::string& log, const std::string& dir) {
  std::vector<SetKillRename> out;
  std::map<std::string, int> seen; // "<pid> <call>" -> calls so far
  std::istringstream in(log);
  std::string line;
  const std::regex call("^(\\d+) +(rename|renameat|renameat2)\\((.*)");
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_search(line, m, call)) continue;
    const int nth = ++seen[m[1].str() + " " + m[2].str()];
    const std::string args = m[3].str().substr(0, m[3].str().find(')'));
    if (args.find(dir) != std::string::npos) out.push_back({m[2].str(), nth, args});
  }
  return out;
}

// The saving side started again under strace with `traceOptions`.
kvtest::ToolResult setKillRunChild(const std::string& dir, const char* kind,
                                   const std::vector<std::string>& traceOptions) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> args = {
      "env", "KV_SET_KILL_DIR=" + dir, std::string("KV_SET_KILL_KIND=") + kind,
      // the leak checker of a sanitizer build cannot run under a tracer
      "ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") +
          "detect_leaks=0",
      "strace", "-f", "-s", "4096"};
  args.insert(args.end(), traceOptions.begin(), traceOptions.end());
  args.push_back(fs::read_symlink("/proc/self/exe").string());
  args.push_back("--gtest_filter=SetKill.SavingTheNextVersionOverASetGivesItWhole");
  return kvtest::runTool(args);
}

} // namespace

// The saving side of the test below, which starts it with KV_SET_KILL_DIR
// and KV_SET_KILL_KIND set: it saves version 1 of that set over version 0
// there. On its own it saves both versions of every set in a folder of its
// own and reads each back.
TEST(SetKill, SavingTheNextVersionOverASetGivesItWhole) {
  const char* given = std::getenv("KV_SET_KILL_DIR");
  const char* kind = std::getenv("KV_SET_KILL_KIND");
  if (given && *given && kind) {
    for (const SetKillCase& c : setKillCases(given))
      if (std::string(c.kind) == kind) {
        ASSERT_TRUE(c.save(1)) << c.kind;
      }
    return;
  }
  const std::string dir = kvtest::freshDir("set-save");
  for (const SetKillCase& c : setKillCases(dir)) {
    SCOPED_TRACE(c.kind);
    for (int v : {0, 1}) {
      ASSERT_TRUE(c.save(v));
      std::string why;
      EXPECT_EQ(c.version(why), v) << why;
    }
  }
}

TEST(SetKill, ARenameCutShortByAKillIsFinishedWhenTheSetIsNextOpened) {
  KV_NEED_TOOL("strace");
  const std::string root = kvtest::freshDir("set-kill");
  for (const char* kind : {"shapefile", "table", "project"}) {
    SCOPED_TRACE(kind);
    const std::string dir = root + kind + "/";
    fs::create_directories(dir);
    const SetKillCase c = [&] {
      for (const SetKillCase& k : setKillCases(dir))
        if (std::string(k.kind) == kind) return k;
      return SetKillCase{};
    }();
    // the folder as a finished save of each version leaves it
    std::string clean[2];
    for (int v : {1, 0}) {
      ASSERT_TRUE(c.save(v));
      clean[v] = setKillJoin(setKillListing(dir));
    }
    // the renames of one whole save, as strace sees them
    const std::string log = root + kind + "-renames.txt";
    const kvtest::ToolResult whole =
        setKillRunChild(dir, kind, {"-o", log, "-e", "trace=rename,renameat,renameat2"});
    if (whole.exitCode != 0 && whole.err.find("ptrace") != std::string::npos)
      GTEST_SKIP() << "strace cannot trace here: " << whole.err;
    ASSERT_EQ(whole.exitCode, 0) << whole.out << whole.err;
    const std::vector<SetKillRename> renames = setKillRenames(kvtest::readFile(log), dir);
    ASSERT_GE(renames.size(), 2u) << kvtest::readFile(log);
    for (const SetKillRename& r : renames) {
      SCOPED_TRACE("killed at " + r.call + " " + std::to_string(r.nth) + ": " + r.args);
      ASSERT_TRUE(c.save(0));
      const std::string killLog = root + kind + "-kill.txt";
      const kvtest::ToolResult killed =
          setKillRunChild(dir, kind,
                          {"-o", killLog, "-e", "trace=" + r.call, "-e",
                           "inject=" + r.call + ":signal=KILL:when=" + std::to_string(r.nth)});
      ASSERT_NE(killed.exitCode, 0) << "the save was not killed";
      // the kill came at the rename meant: the last one strace saw
      const std::vector<SetKillRename> seen = setKillRenames(kvtest::readFile(killLog), dir);
      ASSERT_FALSE(seen.empty());
      const std::regex hex("part-[0-9a-f]{16}");
      ASSERT_EQ(std::regex_replace(seen.back().args, hex, "#"),
                std::regex_replace(r.args, hex, "#"));
      // A kill while a file of the set was still being written (a rename
      // into a temporary name) leaves the old version; once the files take
      // the set's names, the new one.
      const size_t to = r.args.rfind(", ");
      const int want = r.args.find(".part-", to) == std::string::npos ? 1 : 0;
      std::string why;
      EXPECT_EQ(c.version(why), want) << why << "\n" << setKillJoin(setKillListing(dir));
      // GDAL reads the same set
      if (std::string(kind) == "shapefile" && kvtest::haveTool("ogrinfo")) {
        const std::string out = kvtest::runTool({"ogrinfo", "-al", "-q", c.file}).out;
        const std::string row = "ver (String) = v" + std::to_string(want),
                          point = " " + std::to_string(2000 + want) + ")";
        size_t rows = 0, points = 0;
        for (size_t at = out.find(row); at != std::string::npos; at = out.find(row, at + 1)) ++rows;
        for (size_t at = out.find(point); at != std::string::npos; at = out.find(point, at + 1))
          ++points;
        EXPECT_EQ(rows, size_t(setKillObjects)) << out;
        EXPECT_EQ(points, size_t(setKillObjects)) << out;
      }
      // and the next start's clean-up leaves the folder as a finished save
      removeStaleTemporaries({dir}, fs::file_time_type::clock::now() + std::chrono::seconds(1));
      EXPECT_EQ(setKillJoin(setKillListing(dir)), clean[want]);
    }
  }
}

// The start-up clean-up finishes a set that no reader has opened since the
// kill before it removes stale temporaries, which would otherwise take the
// new files the set still needs.
TEST(SetKill, TheStartUpCleanUpFinishesACutShortSetBeforeItRemovesTemporaries) {
  KV_NEED_TOOL("strace");
  const std::string dir = kvtest::freshDir("set-kill-start");
  const SetKillCase c = setKillCases(dir)[0];
  ASSERT_TRUE(c.save(1));
  const std::string clean = setKillJoin(setKillListing(dir));
  ASSERT_TRUE(c.save(0));
  const std::string log = dir + "../set-kill-start-renames.txt";
  const kvtest::ToolResult whole =
      setKillRunChild(dir, c.kind, {"-o", log, "-e", "trace=rename,renameat,renameat2"});
  if (whole.exitCode != 0 && whole.err.find("ptrace") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << whole.err;
  // the second rename to one of the set's own names: one side has its new
  // file, the others wait
  std::vector<SetKillRename> renames;
  for (const SetKillRename& r : setKillRenames(kvtest::readFile(log), dir))
    if (r.args.find(".part-", r.args.rfind(", ")) == std::string::npos) renames.push_back(r);
  ASSERT_GE(renames.size(), 2u);
  const SetKillRename& second = renames[1];
  ASSERT_TRUE(c.save(0));
  const kvtest::ToolResult killed = setKillRunChild(
      dir, c.kind,
      {"-o", "/dev/null", "-e", "trace=" + second.call, "-e",
       "inject=" + second.call + ":signal=KILL:when=" + std::to_string(second.nth)});
  ASSERT_NE(killed.exitCode, 0);
  removeStaleTemporaries({dir}, fs::file_time_type::clock::now() + std::chrono::seconds(1));
  EXPECT_EQ(setKillJoin(setKillListing(dir)), clean);
  std::string why;
  EXPECT_EQ(c.version(why), 1) << why;
}
