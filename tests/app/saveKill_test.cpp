// Saves killed at random moments: a child process saves a project, a live
// layer, a shapefile, a GeoPackage and a CSV export over and over, switching
// between two versions, and is ended by SIGKILL at a seeded random moment of
// its first saves. After each kill the file (each file of a set) holds one
// version whole and opens, and the start-up clean-up leaves the folder as a
// finished save does. Only the moment of each kill depends on timing; what is
// judged never does.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/r_startup.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_ini.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_csv.h"
#include "formats/r_shp.h"
#include "graphics/r_view.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

constexpr int killRounds = 60;   // kills per format
constexpr int killObjects = 400; // objects in each version

// Version v of the drawing: the same points and attributes but for y (which
// is 2000 + v) and the text column ("v0" or "v1").
void killFill(TgobArray& g, int v) {
  g.clear();
  if (g.getColumns().indexOf("ver") < 0) g.addColumn("ver", "", ftString);
  const int32_t col = g.getColumns().indexOf("ver");
  for (int32_t i = 0; i < killObjects; i++) {
    Tgob* ob = g.getItem(g.addPoint(1000.0 + i, 2000.0 + v));
    ob->setcol(col, "v" + std::to_string(v));
  }
}

// The version a read drawing holds whole, from its y values and, when
// `byColumn`, its text column too; -1 when it holds no single version whole.
int killVersionOf(TgobArray& g, bool byColumn, std::string& why) {
  if (g.getcount() != killObjects) {
    why = std::to_string(g.getcount()) + " objects";
    return -1;
  }
  const int32_t col = g.getColumns().indexOf("ver");
  int v = -1, textV = -1;
  for (int32_t i = 0; i < g.getcount(); i++) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty() || ob->xy[0].empty()) {
      why = "object " + std::to_string(i) + " empty";
      return -1;
    }
    const int y = int(ob->xy[0][0].y - 2000.0);
    const std::string text = col >= 0 ? ob->getcol(col) : std::string();
    const int t = text == "v0" ? 0 : text == "v1" ? 1 : -1;
    if (i == 0) v = y, textV = t;
    if (y != v || (y != 0 && y != 1) || ob->xy[0][0].x != 1000.0 + i) {
      why = "points of two versions";
      return -1;
    }
    if (byColumn && (t < 0 || t != textV)) {
      why = "table rows of two versions ('" + text + "')";
      return -1;
    }
  }
  return v;
}

std::vector<std::string> killListing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string killJoin(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += n + " ";
  return s;
}

struct KillCase {
  const char* id;
  std::function<bool(int version)> save;      // one save of version 0 or 1
  std::function<int(std::string& why)> check; // the version on the disk, -1 torn
};

// Runs `killRounds` kills of `c`'s saves in `dir`; the figures in `report`.
void killRun(const KillCase& c, const std::string& dir, uint32_t seed, std::string& report) {
  SCOPED_TRACE(c.id);
  // A finished save twice: the folder as it is after a save, and the time
  // one save takes, which spreads the kills over the whole of a save.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(c.save(1));
  ASSERT_TRUE(c.save(0));
  const auto saveTime = (std::chrono::steady_clock::now() - t0) / 2;
  const std::vector<std::string> clean = killListing(dir);
  std::mt19937 rng(seed);
  const int64_t spread = std::max<int64_t>(
      200, std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 3);
  int leftTemporaries = 0, newVersion = 0;
  int last = 0;
  for (int round = 0; round < killRounds; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const int64_t delay = std::uniform_int_distribution<int64_t>(0, spread)(rng);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      const char go = 'g';
      if (::write(ready[1], &go, 1) != 1) ::_exit(2);
      for (int k = 0; k < 1000; ++k)
        if (!c.save((last + 1 + k) % 2)) ::_exit(3);
      ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself: " << status;

    std::string why;
    const int v = c.check(why);
    ASSERT_GE(v, 0) << why;
    if (v != last) ++newVersion;
    last = v;
    // the next start's clean-up: the folder is as a finished save leaves it
    const auto now = fs::file_time_type::clock::now() + std::chrono::seconds(1);
    leftTemporaries += removeStaleTemporaries({dir}, now) > 0;
    ASSERT_EQ(killJoin(killListing(dir)), killJoin(clean));
  }
  report +=
      std::string(c.id) + ": " + std::to_string(killRounds) + " kills, " +
      std::to_string(leftTemporaries) + " left temporaries, " + std::to_string(newVersion) +
      " found the other version; one save " +
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count()) +
      " us\n";
}

} // namespace

TEST(SaveKill, EveryKilledSaveLeavesAWholeFileAndNoTemporaryAfterTheNextStart) {
  const std::string root = kvtest::freshDir("save-kill");
  std::string report;
  uint32_t seed = 72;

  {
    const std::string dir = root + "project/";
    fs::create_directories(dir);
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    Tview view;
    Tproject p(&view, nullptr);
    const std::string file = dir + "kill.geo";
    const KillCase c{"project",
                     [&](int v) {
                       killFill(p.live->liveG(), v);
                       return p.saveAs(file);
                     },
                     [&](std::string& why) {
                       Tproject q(&view, nullptr);
                       if (!q.LoadFromFile(file)) {
                         why = "project does not open: " + q.err();
                         return -1;
                       }
                       return killVersionOf(q.live->liveG(), true, why);
                     }};
    killRun(c, dir, seed++, report);
  }
  {
    const std::string dir = root + "live/";
    fs::create_directories(dir);
    TgobArray g;
    const std::string file = dir + "live layer.dra";
    const KillCase c{"live layer",
                     [&](int v) {
                       killFill(g, v);
                       return SaveDraFile(g, file);
                     },
                     [&](std::string& why) {
                       TgobArray back;
                       if (!ReadDra(back, file)) {
                         why = "drawing does not open: " + back.err();
                         return -1;
                       }
                       return killVersionOf(back, true, why);
                     }};
    killRun(c, dir, seed++, report);
  }
  {
    const std::string dir = root + "shp/";
    fs::create_directories(dir);
    TgobArray g;
    const std::string file = dir + "points.shp";
    const KillCase c{"shapefile",
                     [&](int v) {
                       killFill(g, v);
                       return SaveVectorFile(g, file);
                     },
                     [&](std::string& why) {
                       // The sides take their names one after another; a
                       // kill between two renames is finished when the set
                       // is opened, so the points and the rows are of one
                       // version.
                       TgobArray back;
                       TReadShp r;
                       if (!r.Read(back, file)) {
                         why = "shapefile does not open: " + r.err();
                         return -1;
                       }
                       return killVersionOf(back, true, why);
                     }};
    killRun(c, dir, seed++, report);
  }
  {
    const std::string dir = root + "gpkg/";
    fs::create_directories(dir);
    TgobArray g;
    const std::string file = dir + "points.gpkg";
    const KillCase c{"GeoPackage",
                     [&](int v) {
                       killFill(g, v);
                       return writeGpkg(&g, 27700, file, false);
                     },
                     [&](std::string& why) {
                       TreadGpKg r;
                       TgobArray back;
                       if (!r.setname(file) || !r.read(back)) {
                         why = "GeoPackage does not open: " + r.err();
                         return -1;
                       }
                       return killVersionOf(back, true, why);
                     }};
    killRun(c, dir, seed++, report);
  }
  {
    const std::string dir = root + "csv/";
    fs::create_directories(dir);
    TgobArray g;
    const std::string file = dir + "points.csv";
    std::string versions[2];
    for (int v = 0; v < 2; ++v) {
      killFill(g, v);
      Tcsv csv;
      ASSERT_TRUE(csv.write(g, file)) << csv.err();
      versions[v] = kvtest::readFile(file);
    }
    const KillCase c{"CSV export",
                     [&](int v) {
                       killFill(g, v);
                       Tcsv csv;
                       return csv.write(g, file);
                     },
                     [&](std::string& why) {
                       const std::string now = kvtest::readFile(file);
                       if (now == versions[0]) return 0;
                       if (now == versions[1]) return 1;
                       why = "CSV of " + std::to_string(now.size()) +
                             " bytes matches neither version";
                       return -1;
                     }};
    killRun(c, dir, seed++, report);
  }
  std::printf("%s", report.c_str());
  RecordProperty("kills", report);
}
