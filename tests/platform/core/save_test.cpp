// Saving by rename: the temporary file, permissions, links and the failures
// that must leave the old file whole (a file-size limit, a full disk, a
// read-only folder).
#include <fcntl.h>
#include <unistd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/core/pl_saveSet.h"
#include "tests/common/kvtest.h"

using namespace korvane::platform;
namespace fs = std::filesystem;

namespace {

mode_t saveModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

std::vector<std::string> saveListing(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

TEST(SaveFile, ReplacesWholeAndKeepsThePermissions) {
  const std::string dir = kvtest::freshDir("save-mode");
  const std::string f = dir + "notes.txt";
  ASSERT_TRUE(kvtest::writeFile(f, "old"));
  ASSERT_EQ(::chmod(f.c_str(), 0640), 0);

  TsaveFile s;
  std::string why;
  ASSERT_TRUE(s.begin(f, why)) << why;
  // a name of the program's own pattern beside the target, locked while written
  const std::string temp = s.path();
  EXPECT_EQ(fs::path(temp).parent_path(), fs::path(f).parent_path());
  EXPECT_TRUE(isSaveTempName(fs::path(temp).filename().string())) << temp;
  EXPECT_FALSE(removeUnlockedFile(temp));
  EXPECT_EQ(saveModeOf(temp), 0600u) << "others never read the bytes of a private file";
  ASSERT_TRUE(s.write("new bytes", why)) << why;
  EXPECT_EQ(kvtest::readFile(f), "old");
  ASSERT_TRUE(s.commit(why)) << why;
  EXPECT_EQ(kvtest::readFile(f), "new bytes");
  EXPECT_EQ(saveModeOf(f), 0640u);
  EXPECT_EQ(saveListing(dir), std::vector<std::string>{"notes.txt"});
  // unflushed (a log rewritten after each line): the same rename and permissions
  ASSERT_TRUE(saveFileBytes(f, "new bytes", why, false)) << why;
  EXPECT_EQ(kvtest::readFile(f), "new bytes");
  EXPECT_EQ(saveModeOf(f), 0640u);
  EXPECT_EQ(saveListing(dir), std::vector<std::string>{"notes.txt"});

  // a new file gets the default bits; the extension can stay last
  const std::string g = dir + "new.geo";
  TsaveFile n;
  ASSERT_TRUE(n.begin(g, why, true)) << why;
  EXPECT_EQ(fs::path(n.path()).extension(), ".geo");
  EXPECT_TRUE(isSaveTempName(fs::path(n.path()).filename().string())) << n.path();
  ASSERT_TRUE(n.commit(why)) << why;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(saveModeOf(g), 0666u & ~mask);

  // a save given up, or dropped, leaves the old file and nothing else
  for (bool dropped : {false, true}) {
    auto c = std::make_unique<TsaveFile>();
    ASSERT_TRUE(c->begin(f, why));
    ASSERT_TRUE(c->write("half", why));
    if (dropped)
      c.reset();
    else
      c->cancel();
    EXPECT_EQ(kvtest::readFile(f), "new bytes");
    EXPECT_EQ(saveListing(dir), (std::vector<std::string>{"new.geo", "notes.txt"}));
  }
}

TEST(SaveFile, ALinkAtTheTargetStaysALink) {
  const std::string dir = kvtest::freshDir("save-link");
  fs::create_directory(dir + "real");
  ASSERT_TRUE(kvtest::writeFile(dir + "real/map.csv", "old"));
  fs::create_symlink(dir + "real/map.csv", dir + "map.csv");
  std::string why;
  ASSERT_TRUE(saveFileBytes(dir + "map.csv", "new", why)) << why;
  EXPECT_TRUE(fs::is_symlink(dir + "map.csv"));
  EXPECT_EQ(kvtest::readFile(dir + "real/map.csv"), "new");
  EXPECT_EQ(saveListing(dir + "real"), std::vector<std::string>{"map.csv"});
}

TEST(SaveFile, AFileSizeLimitIsReportedAndTheOldFileKept) {
  const std::string dir = kvtest::freshDir("save-limit");
  const std::string f = dir + "big.dat";
  ASSERT_TRUE(kvtest::writeFile(f, "old file"));
  std::string why;
  const bool saved = kvtest::underFileSizeLimit(
      4096, [&] { return saveFileBytes(f, std::string(100000, 'x'), why); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(kvtest::readFile(f), "old file");
  EXPECT_EQ(saveListing(dir), std::vector<std::string>{"big.dat"});
}

// A small file system of our own shows a full disk and a read-only folder
// (which permission bits cannot show to a test running as root).
TEST(SaveFile, AFullDiskAndAReadOnlyFolderAreReportedAndTheOldFileKept) {
  const std::string dir = kvtest::freshDir("save-tmpfs") + "disk";
  fs::create_directory(dir);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  const std::string f = dir + "/layer.csv";
  ASSERT_TRUE(kvtest::writeFile(f, "old rows"));
  std::string why;
  EXPECT_FALSE(saveFileBytes(f, std::string(200000, 'r'), why));
  EXPECT_EQ(why, "No space left on device");
  EXPECT_EQ(kvtest::readFile(f), "old rows");
  EXPECT_EQ(saveListing(dir), std::vector<std::string>{"layer.csv"});

  ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  EXPECT_FALSE(saveFileBytes(f, "new rows", why));
  EXPECT_NE(why.find("Read-only file system"), std::string::npos) << why;
  EXPECT_EQ(kvtest::readFile(f), "old rows");
  ::umount(dir.c_str());
}

// Saving by folder descriptor, as extraction does: a link at the name is
// replaced itself, never written through; a file keeps its bits.
TEST(SaveFile, ByFolderDescriptorTheNameItselfIsReplaced) {
  const std::string dir = kvtest::freshDir("save-at");
  ASSERT_TRUE(kvtest::writeFile(dir + "outside.txt", "keep"));
  fs::create_symlink(dir + "outside.txt", dir + "link.txt");
  ASSERT_TRUE(kvtest::writeFile(dir + "plain.txt", "old"));
  ASSERT_EQ(::chmod((dir + "plain.txt").c_str(), 0640), 0);
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::string why;
  for (const char* name : {"link.txt", "plain.txt", "new.txt"}) {
    SCOPED_TRACE(name);
    TsaveFile s;
    ASSERT_TRUE(s.beginAt(folder, name, dir + name, why)) << why;
    EXPECT_TRUE(isSaveTempName(s.path())) << s.path();
    EXPECT_FALSE(removeUnlockedFile(dir + s.path()));
    ASSERT_TRUE(s.write(std::string("new ") + name, why)) << why;
    ASSERT_TRUE(s.commit(why)) << why;
    EXPECT_EQ(kvtest::readFile(dir + name), std::string("new ") + name);
  }
  EXPECT_FALSE(fs::is_symlink(dir + "link.txt"));
  EXPECT_EQ(kvtest::readFile(dir + "outside.txt"), "keep");
  EXPECT_EQ(saveModeOf(dir + "plain.txt"), 0640u);
  fs::create_directory(dir + "sub");
  TsaveFile d;
  EXPECT_FALSE(d.beginAt(folder, "sub", dir + "sub", why));
  EXPECT_EQ(why, "a folder has that name");
  EXPECT_FALSE(d.beginAt(folder, "../x", dir + "../x", why));
  ::close(folder);
  EXPECT_EQ(saveListing(dir),
            (std::vector<std::string>{"link.txt", "new.txt", "outside.txt", "plain.txt", "sub"}));
}

// A device, pipe or socket at the target, or reached through a link there,
// is never replaced by a plain file: the save is refused and the node stays.
TEST(SaveFile, APipeAtTheTargetIsRefusedAndStays) {
  const std::string dir = kvtest::freshDir("save-pipe");
  const std::string fifo = dir + "log.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir + "link.txt");
  for (const std::string& target : {fifo, dir + "link.txt"}) {
    SCOPED_TRACE(target);
    korvane::platform::TsaveFile f;
    std::string why;
    EXPECT_FALSE(f.begin(target, why));
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  }
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  korvane::platform::TsaveFile at;
  std::string why;
  EXPECT_FALSE(at.beginAt(folder, "log.txt", fifo, why));
  ::close(folder);
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    entries += bool(e.path().c_str()[0]);
  EXPECT_EQ(entries, 2) << "no temporary file is left";
}

// A copy by rename: a new target takes the source's permission bits and one
// replaced keeps its own; a source that is no regular file, or a copy a
// file-size limit stops, fails with its cause and keeps the old target.
TEST(SaveFile, CopiesReplaceWholeAndKeepTheOldTargetOnFailure) {
  const std::string dir = kvtest::freshDir("save-copy");
  const std::string big(200000, 'c');
  ASSERT_TRUE(kvtest::writeFile(dir + "source.pdf", big));
  ::chmod((dir + "source.pdf").c_str(), 0600);
  std::string why;
  ASSERT_TRUE(copyFileReplacing(dir + "source.pdf", dir + "new.pdf", why)) << why;
  EXPECT_EQ(kvtest::readFile(dir + "new.pdf"), big);
  EXPECT_EQ(saveModeOf(dir + "new.pdf"), mode_t(0600));
  ASSERT_TRUE(kvtest::writeFile(dir + "old.pdf", "old"));
  ::chmod((dir + "old.pdf").c_str(), 0644);
  ASSERT_TRUE(copyFileReplacing(dir + "source.pdf", dir + "old.pdf", why)) << why;
  EXPECT_EQ(kvtest::readFile(dir + "old.pdf"), big);
  EXPECT_EQ(saveModeOf(dir + "old.pdf"), mode_t(0644));

  ASSERT_TRUE(kvtest::writeFile(dir + "old.pdf", "old"));
  ASSERT_EQ(::mkfifo((dir + "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(copyFileReplacing(dir + "pipe", dir + "old.pdf", why));
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  EXPECT_FALSE(copyFileReplacing(dir + "missing.pdf", dir + "old.pdf", why));
  EXPECT_NE(why.find("missing.pdf"), std::string::npos) << why;
  const bool copied = kvtest::underFileSizeLimit(
      4096, [&] { return copyFileReplacing(dir + "source.pdf", dir + "old.pdf", why); });
  EXPECT_FALSE(copied);
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(kvtest::readFile(dir + "old.pdf"), "old");
  EXPECT_EQ(saveListing(dir),
            (std::vector<std::string>{"new.pdf", "old.pdf", "pipe", "source.pdf"}));
}

// The register of temporaries: a save killed after its temporary file was
// made leaves a note naming it, wherever it is; the clean-up removes that
// file and the note, finishes a set cut short between its renames instead
// of removing its new files, and leaves a running save, a user's file and a
// link that a note names where they are.
TEST(SaveRegister, TemporariesAKillLeftAreRemovedWhereverTheyAre) {
  // Every folder of the register's path is made: a home where the window has
  // never run holds none of them.
  const std::string reg = kvtest::freshDir("save-register") + "Documents/Korvane/temporaries/";
  const std::string far = kvtest::freshDir("save-register-far");
  setSaveRegister(reg);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TsaveFile f;
    std::string why;
    if (f.begin(far + "t.tif", why, true) && f.write("half a page", why))
      ::kill(::getpid(), SIGKILL);
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save began";
  const std::vector<std::string> left = saveListing(far);
  ASSERT_EQ(left.size(), 1u);
  const std::string killed = far + left[0];
  EXPECT_TRUE(isSaveTempName(left[0])) << left[0];
  ASSERT_EQ(saveListing(reg).size(), 1u) << "noted before it was made";
  EXPECT_EQ(kvtest::readFile(reg + saveListing(reg)[0]), killed);

  // Notes a user could not have meant: a user's file, a link of our form.
  kvtest::writeFile(far + "user.txt", "keep");
  fs::create_symlink(far + "user.txt", far + "l.part-0123456789abcdef");
  kvtest::writeFile(reg + "00000000000000a1.note", far + "user.txt");
  kvtest::writeFile(reg + "00000000000000a2.note", far + "l.part-0123456789abcdef");
  kvtest::writeFile(reg + "00000000000000a3.note", "relative.part-0123456789abcdef");
  // A set killed after its first rename: its sides wait under temporary names.
  const std::string set = kvtest::freshDir("save-register-set");
  const std::string tag = ".part-0123456789abcdef";
  for (const char* ext : {".shp", ".dbf"}) {
    kvtest::writeFile(set + "a" + ext, "old");
    kvtest::writeFile(set + "a" + tag + ext, "new");
    kvtest::writeFile(reg + std::string("00000000000000b") + ext[1] + ".note",
                      set + "a" + tag + ext);
  }
  kvtest::writeFile(
      set + "a.shp.part-0000000000000000.journal",
      setJournalText({{false, "a" + tag + ".dbf", "a.dbf"}, {false, "a" + tag + ".shp", "a.shp"}}));
  // A save running in this process.
  TsaveFile running;
  std::string why;
  ASSERT_TRUE(running.begin(far + "held.txt", why)) << why;

  std::vector<std::string> removed;
  EXPECT_EQ(removeRegisteredTemporaries(&removed), 1);
  EXPECT_EQ(removed, std::vector<std::string>{killed});
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_EQ(kvtest::readFile(far + "user.txt"), "keep");
  EXPECT_TRUE(fs::is_symlink(far + "l.part-0123456789abcdef"));
  EXPECT_TRUE(fs::exists(running.path()));
  for (const char* ext : {".shp", ".dbf"}) EXPECT_EQ(kvtest::readFile(set + "a" + ext), "new");
  EXPECT_EQ(saveListing(set), (std::vector<std::string>{"a.dbf", "a.shp"}));
  ASSERT_EQ(saveListing(reg).size(), 1u) << "only the running save's note stays";

  ASSERT_TRUE(running.write("x", why) && running.commit(why)) << why;
  EXPECT_TRUE(saveListing(reg).empty()) << "a finished save takes its note with it";
  ASSERT_TRUE(running.begin(far + "held.txt", why)) << why;
  running.cancel();
  EXPECT_TRUE(saveListing(reg).empty()) << "and so does a cancelled one";
  setSaveRegister("");
}
