// Recent files of groups (limit, documents folder, missing files, type
// filter), group folders, fonts, EPSG codes and the location of the files.
#include <sys/stat.h>

#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "foundation/r_fileTypes.h"
#include "storage/r_File.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class RecentTest : public ::testing::Test {
protected:
  void SetUp() override {
    Tos& o = createOs();
    dir = kvtest::freshDir("recent");
    o.setAppDir(dir + "app/");
    o.MakeDirectory(dir + "app/");
    o.documents = dir + "docs/";
    o.MakeDirectory(o.documents);
  }
  static std::string stamp(int minute) {
    char b[32];
    snprintf(b, sizeof b, "2024-03-05 10:%02d:00", minute);
    return b;
  }
  std::string dir;
};

} // namespace

TEST_F(RecentTest, FourteenFilesKeepTheTwelveNewest) {
  Trecent r;
  // stored out of order: the answer is by time, newest first
  for (int i : {3, 0, 13, 7, 1, 12, 2, 4, 5, 6, 8, 9, 10, 11})
    r.ini->writestring("drawings", dir + "f" + std::to_string(i) + ".dra", stamp(i));
  const TStrings& got = r.getGroup("drawings");
  ASSERT_EQ(got.size(), 12u);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(got[size_t(i)], dir + "f" + std::to_string(13 - i) + ".dra");
  EXPECT_EQ(r.ini->valueCount("drawings"), 12);
  EXPECT_FALSE(r.ini->valueExists("drawings", dir + "f0.dra"));
  EXPECT_FALSE(r.ini->valueExists("drawings", dir + "f1.dra"));

  // a file recorded now is the newest; its folder is the group's folder
  const std::string sub = dir + "maps/";
  createOs().MakeDirectory(sub);
  r.add("drawings", sub + "new.dra");
  EXPECT_EQ(r.getGroup("drawings").front(), sub + "new.dra");
  EXPECT_EQ(r.getrecent("drawings"), sub);
}

TEST_F(RecentTest, FilesUnderTheDocumentsFolder) {
  Trecent r;
  const std::string docs = createOs().documents;
  r.add("live", docs + "maps/a.dra");
  EXPECT_TRUE(r.ini->valueExists("live", "<mydocs>maps/a.dra"));
  ASSERT_EQ(r.getGroup("live").size(), 1u);
  EXPECT_EQ(r.list[0], docs + "maps/a.dra");
  EXPECT_EQ(r.MyDocPath(docs + "maps/a.dra"), "Documents/maps/a.dra");
  EXPECT_EQ(r.UnMyDocPath("Documents/maps/a.dra"), docs + "maps/a.dra");

  // beyond the limit the stored "<mydocs>" line is the one erased
  r.ini->writestring("live", dir + "newer.dra", "2999-01-01 00:00:00");
  r.limit = 1;
  EXPECT_EQ(r.getGroup("live").front(), dir + "newer.dra");
  EXPECT_EQ(r.ini->valueCount("live"), 1);
  r.limit = 12;
  r.add("live", docs + "b.dra");
  r.remove("live", docs + "b.dra");
  EXPECT_EQ(r.ini->valueCount("live"), 1);
}

TEST_F(RecentTest, MissingFilesAndTypeFilter) {
  Trecent r;
  const std::string there = dir + "there.dra", shp = dir + "roads.shp";
  kvtest::writeFile(there, "x");
  kvtest::writeFile(shp, "x");
  r.ini->writestring("g", there + "|table one", stamp(1));
  r.ini->writestring("g", dir + "gone.dra", stamp(2));
  r.ini->writestring("g", shp, stamp(3));
  r.ini->writestring("g", dir, stamp(4)); // a folder counts as existing

  // by default missing files are still offered and kept
  EXPECT_EQ(r.getGroup("g").size(), 4u);
  EXPECT_EQ(r.ini->valueCount("g"), 4);

  // the type filter answers only drawings; the shapefile stays stored
  const TStrings& dra = r.recentFilesOfType("g", file_dra);
  ASSERT_EQ(dra.size(), 2u);
  EXPECT_EQ(dra[0], dir + "gone.dra");
  EXPECT_EQ(dra[1], there + "|table one");
  EXPECT_EQ(r.ini->valueCount("g"), 4);

  // with checkExist a missing file is erased; "|" items are not part of the name
  r.checkExist = true;
  const TStrings& all = r.getGroup("g");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], dir);
  EXPECT_EQ(all[2], there + "|table one");
  EXPECT_FALSE(r.ini->valueExists("g", dir + "gone.dra"));

  EXPECT_TRUE(r.DirectoryExistsEx(dir));
  EXPECT_FALSE(r.DirectoryExistsEx(there));
  EXPECT_FALSE(r.fileExistsEx(dir));
  EXPECT_TRUE(r.fileExistsEx(there));
  EXPECT_FALSE(r.fileExistsEx(""));
}

TEST_F(RecentTest, GroupFoldersFallBack) {
  Trecent r;
  const std::string gone = dir + "gone/", def = dir + "default/";
  createOs().MakeDirectory(gone);
  createOs().MakeDirectory(def);
  r.setRecent("g", gone);
  EXPECT_EQ(r.getrecent("g"), gone);
  ::rmdir(gone.c_str());
  r.defaultdir = def;
  EXPECT_EQ(r.getrecent("g"), def);
  ::rmdir(def.c_str());
  const std::string cwd = r.getrecent("g");
  EXPECT_TRUE(r.defaultdir.empty());
  EXPECT_FALSE(cwd.empty());
  EXPECT_EQ(cwd.back(), '/');
}

TEST_F(RecentTest, FontsEpsgAndPersistence) {
  {
    Trecent r;
    for (const char* f : {"Tahoma", "Verdana", "Arial", "Lato", "Georgia", "Courier New"})
      r.addfont(f);
    r.addfont("Arial");
    EXPECT_EQ(r.fonts, (TStrings{"Arial", "Courier New", "Georgia", "Lato", "Verdana", "Tahoma"}));
    r.addfont("Open Sans");
    EXPECT_EQ(r.fonts.size(), 6u);
    EXPECT_EQ(r.fonts.front(), "Open Sans");
    EXPECT_EQ(r.fonts.back(), "Verdana");

    TdateMan& dm = createDateMan();
    r.addEPSG(27700);
    r.addEPSG(4326);
    r.addEPSG(3857);
    r.ini->writestring("epsg", "2157", dm.SQLtimestamp(dm.NowJD() - 31));
    EXPECT_EQ(r.recentEPSG(), (TStrings{"4326", "3857", "27700"}));
    EXPECT_FALSE(r.ini->valueExists("epsg", "2157"));
    EXPECT_EQ(r.recentEPSG(2), (TStrings{"4326", "3857"}));
    EXPECT_EQ(r.ini->valueCount("epsg"), 2);
  }
  // the files are found beside the application folder's name, then in its sub-folder
  const std::string flat = Trecent::settingsFileName("recent.ini");
  EXPECT_EQ(flat, dir + "app/" + createOs().appname() + "-recent.ini");
  EXPECT_TRUE(createOs().FileExists(flat));
  Trecent again;
  EXPECT_EQ(again.fonts.front(), "Open Sans");
  EXPECT_EQ(again.fonts.size(), 6u);
  createOs().MakeDirectory(dir + "app/" + createOs().appname());
  EXPECT_EQ(Trecent::settingsFileName("columns.ini"),
            dir + "app/" + createOs().appname() + "/columns.ini");
}

TEST_F(RecentTest, MappedPathsAndMultipleFiles) {
  Trecent r;
  r.mappedDrives = {"//server/share/=X:/"};
  EXPECT_EQ(r.MappedPath("//server/share/maps/a.dra"), "X:/maps/a.dra");
  EXPECT_EQ(r.MappedPath("/home/a.dra"), "/home/a.dra");
  r.addMultifile("g", dir + "|a.dra|b.dra");
  EXPECT_TRUE(r.ini->valueExists("g", dir + "a.dra"));
  EXPECT_TRUE(r.ini->valueExists("g", dir + "b.dra"));
  EXPECT_TRUE(r.groupExists("g"));
  EXPECT_FALSE(r.groupExists("h"));
}

// The global store is freed at exit before the date manager and the
// environment object it writes through, whatever order the linker gave
// their globals.
TEST_F(RecentTest, GlobalStoreLeftAtExitIsSavedCleanly) {
  EXPECT_EXIT(
      {
        createDateMan();
        createRecent().add("drawings", dir + "a.dra");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
