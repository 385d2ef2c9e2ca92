// The journal of a set of files saved together: which journals are taken,
// what finishing one does to the folder, and when it is left alone.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/pl_saveSet.h"
#include "tests/common/kvtest.h"

using namespace korvane::platform;
namespace fs = std::filesystem;

namespace {

const std::string saveSetTag = ".part-0123456789abcdef";

std::string saveSetJournalOf(const std::string& dir, const std::string& main) {
  return dir + main + ".part-0000000000000000.journal";
}

// A folder as a save of "a.shp" killed after its first rename leaves it:
// the ".shx" has its new file, the ".dbf" and ".shp" wait under temporary
// names, and an old spatial index is still there.
std::vector<TsaveSetStep> saveSetKilledFolder(const std::string& dir) {
  for (const char* ext : {".shp", ".dbf"}) {
    kvtest::writeFile(dir + "a" + ext, "old");
    kvtest::writeFile(dir + "a" + saveSetTag + ext, "new");
  }
  kvtest::writeFile(dir + "a.shx", "new");
  kvtest::writeFile(dir + "a.qix", "old index");
  const std::vector<TsaveSetStep> steps = {{false, "a" + saveSetTag + ".shx", "a.shx"},
                                           {false, "a" + saveSetTag + ".dbf", "a.dbf"},
                                           {false, "a" + saveSetTag + ".shp", "a.shp"},
                                           {true, "", "a.qix"}};
  kvtest::writeFile(saveSetJournalOf(dir, "a.shp"), setJournalText(steps));
  return steps;
}

} // namespace

TEST(SaveSet, OnlyAWholeJournalNamingItsOwnSetIsTaken) {
  const std::string head = "korvane save set 1\n";
  const std::string shp = "rename\ta" + saveSetTag + ".shp\ta.shp\n";
  const struct {
    const char* id;
    std::string text;
    size_t steps; // 0: refused
  } cases[] = {
      {"whole", head + "rename\ta" + saveSetTag + ".dbf\ta.dbf\n" + shp + "remove\ta.cpg\nend\n",
       3},
      {"an index's temporary name",
       head + "rename\ta.shp.part-0123456789abcdef.kvx\ta.shp.kvx\n" + shp + "end\n", 2},
      {"cut short", head + shp, 0},
      {"cut inside the last line", head + shp + "en", 0},
      {"end without its line break", head + shp + "end", 0},
      {"text after the end", head + shp + "end\nremove\ta.cpg\n", 0},
      {"another header", "korvane save set 2\n" + shp + "end\n", 0},
      {"the main file never renamed", head + "rename\ta" + saveSetTag + ".dbf\ta.dbf\nend\n", 0},
      {"the main file removed", head + shp + "remove\ta.shp\nend\n", 0},
      {"a temporary name not of its target",
       head + "rename\tb" + saveSetTag + ".dbf\ta.dbf\n" + shp + "end\n", 0},
      {"a file of another set", head + shp + "remove\tb.cpg\nend\n", 0},
      {"a stem that only begins the same", head + shp + "remove\taa.cpg\nend\n", 0},
      {"another folder", head + shp + "remove\t../a.cpg\nend\n", 0},
      {"a folder inside", head + shp + "remove\ta.x/y\nend\n", 0},
      {"a bad escape", head + shp + "remove\ta.c%G0\nend\n", 0},
      {"an unknown step", head + shp + "copy\ta.cpg\nend\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<TsaveSetStep> steps;
    EXPECT_EQ(parseSetJournal(c.text, "a.shp", steps), c.steps > 0);
    EXPECT_EQ(steps.size(), c.steps);
  }
  // names with line breaks, tabs and '%' go through the text unchanged
  const std::vector<TsaveSetStep> odd = {{false, "a b" + saveSetTag + ".x\t%\n", "a b.x\t%\n"},
                                         {false, "a b" + saveSetTag + ".geo", "a b.geo"},
                                         {true, "", "a b.%41"}};
  std::vector<TsaveSetStep> back;
  ASSERT_TRUE(parseSetJournal(setJournalText(odd), "a b.geo", back));
  ASSERT_EQ(back.size(), odd.size());
  for (size_t i = 0; i < odd.size(); ++i) {
    EXPECT_EQ(back[i].remove, odd[i].remove);
    EXPECT_EQ(back[i].temp, odd[i].temp);
    EXPECT_EQ(back[i].target, odd[i].target);
  }
}

TEST(SaveSet, AKilledSavesJournalIsFinishedOnceAndOnlyWhenItStillHolds) {
  {
    SCOPED_TRACE("finished: every side takes its new file, the old index goes");
    const std::string dir = kvtest::freshDir("set-finish");
    saveSetKilledFolder(dir);
    EXPECT_EQ(finishSetSave(dir + "a.shp"), 1);
    for (const char* ext : {".shp", ".dbf", ".shx"})
      EXPECT_EQ(kvtest::readFile(dir + "a" + ext), "new") << ext;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.dbf", "a.shp", "a.shx"}));
    EXPECT_EQ(finishSetSave(dir + "a.shp"), 0);
  }
  {
    SCOPED_TRACE("the set was saved again after the kill: nothing is renamed");
    const std::string dir = kvtest::freshDir("set-newer");
    saveSetKilledFolder(dir);
    const std::string journal = saveSetJournalOf(dir, "a.shp");
    fs::last_write_time(journal, fs::last_write_time(dir + "a.dbf") - std::chrono::hours(1));
    EXPECT_EQ(finishSetSave(dir + "a.shp"), 0);
    EXPECT_EQ(kvtest::readFile(dir + "a.shp"), "old");
    EXPECT_EQ(kvtest::readFile(dir + "a.qix"), "old index");
    EXPECT_FALSE(fs::exists(journal));
  }
  {
    SCOPED_TRACE("a save still running holds its journal");
    const std::string dir = kvtest::freshDir("set-held");
    saveSetKilledFolder(dir);
    const std::string journal = saveSetJournalOf(dir, "a.shp");
    const int fd = ::open(journal.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(finishSetSaves(dir), 0);
    EXPECT_EQ(kvtest::readFile(dir + "a.shp"), "old");
    EXPECT_TRUE(fs::exists(journal));
    ::close(fd);
    EXPECT_EQ(finishSetSaves(dir), 1);
    EXPECT_EQ(kvtest::readFile(dir + "a.shp"), "new");
  }
  {
    SCOPED_TRACE("a journal cut short: the kill came before any rename");
    const std::string dir = kvtest::freshDir("set-cut");
    saveSetKilledFolder(dir);
    const std::string journal = saveSetJournalOf(dir, "a.shp");
    const std::string text = kvtest::readFile(journal);
    kvtest::writeFile(journal, text.substr(0, text.size() - 4));
    EXPECT_EQ(finishSetSave(dir + "a.shp"), 0);
    EXPECT_EQ(kvtest::readFile(dir + "a.dbf"), "old");
    EXPECT_FALSE(fs::exists(journal));
  }
}

TEST(SaveSet, ASaveHoldsItsJournalFromItsFirstRenameToItsLast) {
  const std::string dir = kvtest::freshDir("set-save");
  kvtest::writeFile(dir + "p" + saveSetTag + ".geo", "new");
  {
    TsaveSet set(dir + "p.geo");
    set.rename(dir + "p" + saveSetTag + ".geo", dir + "p.geo");
    std::string why;
    ASSERT_TRUE(set.begin(why)) << why;
    ASSERT_EQ(set.journal(), saveSetJournalOf(dir, "p.geo"));
    std::vector<TsaveSetStep> steps;
    EXPECT_TRUE(parseSetJournal(kvtest::readFile(set.journal()), "p.geo", steps));
    // a reader meanwhile leaves it, and a second save of the set is refused
    EXPECT_EQ(finishSetSave(dir + "p.geo"), 0);
    TsaveSet second(dir + "p.geo");
    second.rename(dir + "p" + saveSetTag + ".geo", dir + "p.geo");
    EXPECT_FALSE(second.begin(why));
    EXPECT_NE(why.find("another save"), std::string::npos) << why;
    EXPECT_TRUE(fs::exists(set.journal()));
    fs::rename(dir + "p" + saveSetTag + ".geo", dir + "p.geo");
    EXPECT_TRUE(set.end(why)) << why;
    EXPECT_FALSE(fs::exists(saveSetJournalOf(dir, "p.geo")));
  }
  {
    // a save that ends without its renames takes its journal with it
    TsaveSet set(dir + "p.geo");
    set.rename(dir + "p" + saveSetTag + ".geo", dir + "p.geo");
    std::string why;
    ASSERT_TRUE(set.begin(why)) << why;
  }
  EXPECT_FALSE(fs::exists(saveSetJournalOf(dir, "p.geo")));
  {
    // a side in another folder (a link's target): saved as before, with no journal
    const std::string other = kvtest::freshDir("set-elsewhere");
    TsaveSet set(dir + "p.geo");
    set.rename(dir + "p" + saveSetTag + ".geo", dir + "p.geo");
    set.rename(other + "p" + saveSetTag + ".styles", other + "p.styles");
    std::string why;
    EXPECT_TRUE(set.begin(why)) << why;
    EXPECT_TRUE(set.journal().empty());
  }
}
