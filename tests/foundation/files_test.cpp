// Files and folders: path parts, tokens, folders, lists, temporary names and
// single-file routines.
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/r_base.h"
#include "foundation/r_fileBase.h"
#include "foundation/r_log.h"
#include "platform/shell/sh_folders.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

struct Files : ::testing::Test {
  void SetUp() override {
    createOs();
    osNumbers().UKformatDecimals = true;
    dir = kvtest::freshDir("files");
  }
  void TearDown() override { freeOs(); }
  std::string dir;
};

// The lines of the program log that contain `text`.
std::vector<std::string> logLinesFiles(const std::string& text) {
  std::vector<std::string> out;
  if (r_log::log && r_log::log->lines())
    for (const std::string& l : *r_log::log->lines())
      if (l.find(text) != std::string::npos) out.push_back(l);
  return out;
}

} // namespace

TEST_F(Files, pathParts) {
  struct Case {
    const char* name;
    const char* path;
    const char* file;
    const char* ext;
    const char* prefix;
  } cases[] = {
      {"readme.txt", "readme.txt", "readme.txt", "txt", "readme"},
      {"maps/a.dra", "maps/", "a.dra", "dra", "a"},
      {"C:\\maps\\area.tar.gz", "C:\\maps\\", "area.tar.gz", "gz", "area.tar"},
      {"/data/A.DRA", "/data/", "A.DRA", "dra", "A"},
      {"dir.v2/name", "dir.v2/", "name", "", "name"},
      {"/x/.hidden", "/x/", ".hidden", "hidden", ""},
      {"/x/folder/", "/x/folder/", "", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(os.ExtractFilePath(c.name), c.path);
    EXPECT_EQ(os.ExtractFileName(c.name), c.file);
    EXPECT_EQ(os.ExtractFileExt(c.name), c.ext);
    EXPECT_EQ(os.ExtractFilePrefix(c.name), c.prefix);
  }
}

TEST_F(Files, tokensBothWays) {
  const std::string docs = platform::documentsFolder();
  EXPECT_EQ(os.detoken("", "<root>a.bmp"), "<root>a.bmp");
  EXPECT_EQ(os.detoken("/opt/prog", "<root>res/x.bmp"), "/opt/prog/res/x.bmp");
  EXPECT_EQ(os.detoken("/opt/prog/", "<root parent>x.bmp"), "/opt/x.bmp");
  EXPECT_EQ(os.detoken("/opt/prog/", "<mydocs>m/x.bmp"), docs + "m/x.bmp");
  EXPECT_EQ(os.enToken("/opt/prog", "/opt/prog/res/x.bmp"), "<root>res/x.bmp");
  EXPECT_EQ(os.enToken("/opt/prog/", "/opt/other/x.bmp"), "<root parent>other/x.bmp");
  // enToken compares case-sensitively, checkPathReverse ignores case
  EXPECT_EQ(os.enToken("/opt/prog/", "/OPT/PROG/x.bmp"), "/OPT/PROG/x.bmp");
  os.setBaseDir("/opt/prog/");
  EXPECT_EQ(os.checkPathReverse("/OPT/PROG/x.bmp"), "<root>x.bmp");
  EXPECT_EQ(os.checkPathReverse("/opt/y.bmp"), "<root parent>y.bmp");
  EXPECT_EQ(os.checkPathReverse(dir + "a.dra", dir + "sub/b.dra"), "<path>sub/b.dra");
  // "<my data>" only once it has been resolved in this run
  EXPECT_EQ(os.checkPathReverse(docs + "My Maps/p.geo"), "<mydocs>My Maps/p.geo");
  std::string n = "<my data>p.geo";
  EXPECT_FALSE(os.checkpath(n));
  EXPECT_EQ(n, docs + "My Maps/p.geo");
  EXPECT_EQ(os.checkPathReverse(docs + "My Maps/p.geo"), "<my data>p.geo");
}

TEST_F(Files, specialFolders) {
  EXPECT_EQ(r_fileBase::LocationOf(r_fileBase::CSIDL_PERSONAL), platform::documentsFolder());
  EXPECT_EQ(r_fileBase::LocationOf(r_fileBase::CSIDL_COMMON_APPDATA),
            platform::commonAppDataFolder());
  EXPECT_EQ(r_fileBase::LocationOf(0x7FFF), "");
  TStrings items;
  kvtest::writeFile(dir + "a.ECW", "x");
  EXPECT_TRUE(r_fileBase::FileList(dir, "ecw", items));
  EXPECT_EQ(items, (TStrings{dir + "a.ECW"}));
}

TEST_F(Files, checkpathResolvesOrClears) {
  kvtest::writeFile(dir + "here.txt", "x");
  std::string n = dir + "missing.txt";
  EXPECT_FALSE(os.checkpath(n));
  EXPECT_EQ(n, "");
  n = dir + "here.txt";
  EXPECT_TRUE(os.checkpath(n));
  EXPECT_EQ(n, dir + "here.txt");
  n = "<root>no such file.bmp";
  EXPECT_FALSE(os.checkpath(n));
  EXPECT_EQ(n, os.basedir() + "no such file.bmp"); // expanded name kept
  n = "<path>here.txt";
  EXPECT_TRUE(os.checkpath(dir + "project.geo", n));
  EXPECT_EQ(n, dir + "here.txt");
  n = "<path>";
  EXPECT_TRUE(os.checkpath(dir + "project.geo", n, true));
}

TEST_F(Files, makeDirectoryReportsAndLogsEachLevel) {
  EXPECT_TRUE(os.MakeDirectory(dir + "a/b/c/"));
  EXPECT_TRUE(fs::is_directory(dir + "a/b/c"));
  EXPECT_TRUE(os.MakeDirectory(dir + "a/b")); // exists already
  kvtest::writeFile(dir + "plain", "x");
  EXPECT_FALSE(os.MakeDirectory(dir + "plain/x/y/"));
  // one line for each level that could not be made, the upper one first
  const auto lines = logLinesFiles("?? make directory failed: ");
  ASSERT_EQ(lines.size(), 3u);
  const std::string head = "r_base.Tos.?? make directory failed: ";
  EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), head + dir + "plain");
  EXPECT_EQ(lines[1].substr(lines[1].find(' ') + 1), head + dir + "plain/x");
  EXPECT_EQ(lines[2].substr(lines[2].find(' ') + 1), head + dir + "plain/x/y");
  EXPECT_TRUE(os.DirectoryExists(dir));
  EXPECT_FALSE(os.DirectoryExists(dir + "plain"));
  EXPECT_FALSE(os.DirectoryExists(""));
}

TEST_F(Files, validFilename) {
  struct Case {
    std::string name;
    bool newDir, ok;
  } cases[] = {{dir + "a|b.txt", false, false},
               {dir + "a:b.txt", false, false},
               {"a.tx", false, false},
               {dir + "good.txt", false, true},
               {dir + "new/x.txt", false, false},
               {dir + "new/x.txt", true, true},
               {dir + "q?.txt", false, false},
               {dir + "kärta.txt", false, true}};
  for (const Case& c : cases) EXPECT_EQ(os.ValidFilename(c.name, c.newDir), c.ok) << c.name;
}

TEST_F(Files, fileListsFollowExtensionOrder) {
  for (const char* n : {"b.shp", "a.SHP", "a.dbf", "c.txt", ".hidden.shp"})
    kvtest::writeFile(dir + n, "x");
  fs::create_directories(dir + "sub.shp");
  fs::create_directories(dir + "sub2/deeper");
  kvtest::writeFile(dir + "sub2/d.shp", "x");
  kvtest::writeFile(dir + "sub2/deeper/e.shp", "x");
  TStrings items;
  EXPECT_TRUE(os.ShortFileList(dir, "shp,dbf", items));
  EXPECT_EQ(items, (TStrings{"a.SHP", "b.shp", "a.dbf"}));
  EXPECT_TRUE(os.ShortFileList(dir, "shp, dbf", items)); // " dbf" finds nothing
  EXPECT_EQ(items, (TStrings{"a.SHP", "b.shp"}));
  EXPECT_TRUE(os.FileList(dir, "*", items));
  EXPECT_EQ(items.size(), 4u);
  EXPECT_TRUE(os.FileListEx(dir, "a", "*", items, true));
  EXPECT_EQ(items, (TStrings{"a.SHP", "a.dbf"}));
  EXPECT_FALSE(os.FileList(dir + "none/", "shp", items));
  EXPECT_TRUE(os.SubDirListShort(dir, items));
  EXPECT_EQ(items, (TStrings{"sub.shp", "sub2"}));
  os.FileListWithSubdirs(dir, "", "shp", items);
  EXPECT_EQ(items, (TStrings{dir + "a.SHP", dir + "b.shp", dir + "sub2/d.shp",
                             dir + "sub2/deeper/e.shp"}));
  EXPECT_EQ(os.FileCountWithSubdirs(dir, "shp"), 4);
}

TEST_F(Files, clearDirectoryNeverFollowsLinks) {
  const std::string outside = kvtest::freshDir("outside");
  kvtest::writeFile(outside + "keep.txt", "x");
  fs::create_directories(dir + "tree/sub");
  kvtest::writeFile(dir + "tree/a.txt", "x");
  kvtest::writeFile(dir + "tree/sub/b.txt", "x");
  fs::create_directory_symlink(outside, dir + "tree/link");
  fs::create_symlink(outside + "keep.txt", dir + "tree/filelink");
  EXPECT_TRUE(os.clearDirectory(dir + "tree", true));
  EXPECT_FALSE(fs::exists(dir + "tree"));
  EXPECT_TRUE(fs::exists(outside + "keep.txt"));
  // a hidden file is not listed, so its folder stays
  fs::create_directories(dir + "h");
  kvtest::writeFile(dir + "h/.x", "x");
  EXPECT_TRUE(os.clearDirectory(dir + "h", false));
  EXPECT_FALSE(os.clearDirectory(dir + "h", true));
}

// Given a link itself, with or without a trailing slash, clearDirectory
// removes the link and leaves what it points at alone.
TEST_F(Files, clearDirectoryOnALinkRemovesOnlyTheLink) {
  const std::string outside = kvtest::freshDir("outside-target");
  fs::create_directories(outside + "sub");
  kvtest::writeFile(outside + "keep.txt", "x");
  kvtest::writeFile(outside + "sub/keep2.txt", "x");
  struct Case {
    const char* id;
    const char* name;
    bool removeit;
  };
  const Case cases[] = {{"link-1 remove", "ln", true},
                        {"link-2 keep folder", "ln", false},
                        {"link-3 trailing slash", "ln/", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::error_code ec;
    fs::remove(dir + "ln", ec);
    fs::create_directory_symlink(outside, dir + "ln", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_TRUE(os.clearDirectory(dir + c.name, c.removeit));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "ln")));
    EXPECT_TRUE(fs::exists(outside + "keep.txt"));
    EXPECT_TRUE(fs::exists(outside + "sub/keep2.txt"));
  }
}

TEST_F(Files, copyDirectoryCopiesTree) {
  fs::create_directories(dir + "src/sub");
  kvtest::writeFile(dir + "src/a.txt", "A");
  kvtest::writeFile(dir + "src/sub/b.txt", "B");
  os.copyDirectory(dir + "src", dir + "dst");
  EXPECT_EQ(kvtest::readFile(dir + "dst/a.txt"), "A");
  EXPECT_EQ(kvtest::readFile(dir + "dst/sub/b.txt"), "B");
}

TEST_F(Files, temporaryNamesArePrivateAndUnpredictable) {
  const std::string t = os.getTempDir();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.rfind(platform::tempFolder(), 0), 0u);
  EXPECT_EQ(t.substr(t.size() - 9 - osFiles().appname().size()),
            "Korvane/" + osFiles().appname() + "/");
  // every folder of ours up from the temporary folder is this user's alone
  for (std::string d = t; d.size() > platform::tempFolder().size();
       d = os.ExtractFilePath(d.substr(0, d.size() - 1))) {
    struct stat st {};
    ASSERT_EQ(lstat(d.c_str(), &st), 0) << d;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
  }
  const std::string a = os.tempfilename("dra"), b = os.tempfilename("dra");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(os.FileExists(a)); // created exclusively, so reserved
  EXPECT_EQ(os.ExtractFileName(a).rfind(std::to_string(os.sessionID) + "-", 0), 0u);
  EXPECT_EQ(os.ExtractFileExt(os.tempfilename("")), "tmp");
  os.clearTempDir();
  EXPECT_FALSE(os.FileExists(a));
  EXPECT_TRUE(os.DirectoryExists(t));
}

TEST_F(Files, temporaryFolderRefusesForeignLink) {
  // a link planted where the user's folder belongs is not used
  const std::string tmp = platform::tempFolder();
  const std::string mine = tmp + "korvane-" + std::to_string(geteuid());
  fs::remove_all(mine);
  const std::string elsewhere = kvtest::freshDir("planted");
  fs::create_directory_symlink(elsewhere, mine);
  osFiles().ftempfiledir.clear();
  EXPECT_EQ(os.getTempDir(), "");
  EXPECT_EQ(os.tempfilename("x"), "");
  fs::remove(mine);
  EXPECT_FALSE(os.getTempDir().empty());
}

TEST_F(Files, autofilenameCounts) {
  kvtest::writeFile(dir + "map-1.dra", "x");
  EXPECT_EQ(os.autofilename(dir, "map", "dra"), dir + "map-2.dra");
  EXPECT_EQ(os.autofilename(dir, ""), dir + "1.tmp");
}

TEST_F(Files, singleFileRoutines) {
  EXPECT_FALSE(os.FileExists(dir));
  EXPECT_FALSE(os.FileExists(""));
  // fileamend creates a missing file and opens a read-only one at position 0
  int32_t f = -1;
  ASSERT_TRUE(os.fileamend(f, dir + "new.bin"));
  EXPECT_TRUE(os.FileWrite(f, "abcdef", 6));
  EXPECT_EQ(os.filesize(f), 6);
  EXPECT_TRUE(os.FileSeek(f, 2));
  char buf[8] = {};
  EXPECT_EQ(os.FileRead(f, buf, 8), 4u);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  EXPECT_TRUE(os.fileEnd(f));
  EXPECT_TRUE(os.FileClose(f));
  chmod((dir + "new.bin").c_str(), 0444);
  EXPECT_TRUE(os.readOnlyFile(dir + "new.bin"));
  ASSERT_TRUE(os.fileamend(f, dir + "new.bin"));
  EXPECT_EQ(os.filePosition(f), 0);
  os.FileClose(f);
  EXPECT_FALSE(os.FileWrite(-1, "x", 1));
  EXPECT_EQ(os.FileRead(-1, buf, 1), 0u);

  os.WriteTextFile(dir + "one.txt", "a");
  EXPECT_EQ(os.ReadTextFile(dir + "one.txt"), "");
  os.WriteTextFile(dir + "empty.txt", "");
  EXPECT_TRUE(os.FileExists(dir + "empty.txt"));
  EXPECT_EQ(os.getfilesize(dir + "empty.txt"), 0u);
  os.WriteTextFile(dir + "t.txt", "hello");
  os.AppendToTextFile(dir + "t.txt", " world");
  EXPECT_EQ(os.ReadTextFile(dir + "t.txt"), "hello world");

  EXPECT_TRUE(os.copyfile(dir + "t.txt", dir + "u.txt"));
  EXPECT_TRUE(os.deletefile(dir + "u.txt"));
  EXPECT_FALSE(os.deletefile(dir + "u.txt"));
  EXPECT_FALSE(os.copyfile(dir + "u.txt", dir + "v.txt"));
  EXPECT_EQ(logLinesFiles("** delete file failed: " + dir + "u.txt").size(), 1u);
  EXPECT_EQ(logLinesFiles("** copy file failed: " + dir + "u.txt -> " + dir + "v.txt").size(), 1u);
  EXPECT_TRUE(os.IsDirectoryWriteable(dir));
}

TEST_F(Files, fileInUseWhileLocked) {
  os.WriteTextFile(dir + "held.txt", "x");
  EXPECT_FALSE(os.FileInUse(dir + "held.txt"));
  EXPECT_FALSE(os.FileInUse(dir + "missing.txt"));
  const int fd = open((dir + "held.txt").c_str(), O_RDWR);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(os.FileInUse(dir + "held.txt"));
  os.AppendToTextFile(dir + "held.txt", "y"); // in use: nothing appended
  close(fd);
  EXPECT_EQ(kvtest::readFile(dir + "held.txt"), "x");
}

TEST_F(Files, sizeTexts) {
  struct Case {
    uint32_t size;
    const char* text;
  } cases[] = {{0, "0 bytes"},    {1023, "1023 bytes"}, {1024, "1.00 Kb"},
               {1536, "1.50 Kb"}, {1048576, "1.00 Mb"}, {5 * 1048576 + 524288, "5.50 Mb"}};
  for (const Case& c : cases) EXPECT_EQ(os.getfilesizeStr(c.size), c.text);
}

TEST_F(Files, datesInTwoSecondSteps) {
  os.WriteTextFile(dir + "d.txt", "x");
  const double created = os.FileDateTime(dir + "d.txt");
  const double written = os.FileLastModified(dir + "d.txt");
  const double now = double(time(nullptr)) / 86400.0 + 25569.0;
  EXPECT_NEAR(created, now, 5.0 / 86400);
  EXPECT_NEAR(written, now, 5.0 / 86400);
  const auto secs = std::llround((written - 25569.0) * 86400.0);
  EXPECT_EQ(secs % 2, 0);
  EXPECT_EQ(os.FileDateTime(dir), 0.0);
  EXPECT_EQ(os.FileDateTime(dir + "none"), 0.0);
  EXPECT_GT(os.GetDirectoryDate(dir), 0.0);
  EXPECT_EQ(r_fileBase::FileDateTime(dir + "d.txt"), created);
}
