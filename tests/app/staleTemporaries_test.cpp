// Temporaries of saves ended by a kill are removed at the next start: only
// names of our own temporary forms, only files written before the start,
// never a link, a folder or a file a writer still holds locked.
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/r_startup.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

TEST(StaleTemporaries, OnlyOurOwnOldTemporariesAreRemoved) {
  struct Case {
    const char* id;
    const char* name;
    bool ours;
  } cases[] = {
      {"tmp-1.1 project save", ".parish.saving-3-123456.geo", true},
      {"tmp-1.2 live layer save", ".parish.saving-3-77.livelayer", true},
      {"tmp-1.3 live layer index", ".parish.saving-3-77.livelayer.kvx", true},
      {"tmp-1.4 styles, no extension", ".parish.saving-12-0", true},
      {"tmp-1.5 drawing", "roads.dra.part-0123456789abcdef", true},
      {"tmp-1.6 shapefile side", "roads.part-00000000ffffffff.dbf", true},
      {"tmp-1.7 not hidden", "parish.saving-3-1.geo", false},
      {"tmp-1.8 no number", ".parish.saving-.geo", false},
      {"tmp-1.9 words", ".parish.saving-my-work.geo", false},
      {"tmp-1.10 plain .part", "report.csv.part", false},
      {"tmp-1.11 download part", "film.mkv.part", false},
      {"tmp-1.12 short hex", "roads.dra.part-0123abcd", false},
      {"tmp-1.13 capital hex", "roads.dra.part-0123456789ABCDEF", false},
      {"tmp-1.14 two extensions", "roads.part-0123456789abcdef.dbf.bak", false},
      {"tmp-1.15 user's file", "parish.geo", false},
      {"tmp-1.16 only the mark", ".part-0123456789abcdef", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOwnTemporaryName(c.name), c.ours) << c.id;

  const std::string a = kvtest::freshDir("staletmp-a"), b = kvtest::freshDir("staletmp-b");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const Case& c : cases) {
    ASSERT_TRUE(kvtest::writeFile(a + c.name, "x"));
    fs::last_write_time(a + c.name, old);
  }
  // Written after the start; a link and a folder of our form; a file held
  // locked by a writer.
  ASSERT_TRUE(kvtest::writeFile(b + ".new.saving-1-1.geo", "x"));
  ASSERT_TRUE(kvtest::writeFile(b + "target.txt", "keep"));
  fs::create_symlink(b + "target.txt", b + ".link.saving-1-1.geo");
  fs::create_directory(b + ".dir.saving-1-1");
  ASSERT_TRUE(kvtest::writeFile(b + "held.dra.part-0123456789abcdef", "x"));
  for (const char* n : {".dir.saving-1-1", "held.dra.part-0123456789abcdef", "target.txt"})
    fs::last_write_time(b + n, old);
  const int held = ::open((b + "held.dra.part-0123456789abcdef").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto start = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  fs::last_write_time(b + ".new.saving-1-1.geo", start + std::chrono::seconds(30));

  EXPECT_EQ(removeStaleTemporaries({a, b, a, b + "gone/"}, start), 6);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(a + c.name), !c.ours) << c.id;
  for (const char* n :
       {".new.saving-1-1.geo", ".dir.saving-1-1", "held.dra.part-0123456789abcdef", "target.txt"})
    EXPECT_TRUE(fs::exists(b + n)) << n;
  EXPECT_TRUE(fs::is_symlink(b + ".link.saving-1-1.geo"));
  ::close(held);
}
