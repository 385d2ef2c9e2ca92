// The process-wide resources: the first start's style set, the start string,
// the help index, and what an exit writes back (function keys always; the
// gazetteers and styles only when they changed).
#include "app/r_system.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "app/r_bindPage.h"
#include "app/r_bindTerrain.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_clickAction.h"
#include "project/r_fkeys.h"
#include "project/r_gaz.h"
#include "project/r_macro.h"
#include "layers/ui/r_layerPageData.h"
#include "layers/r_mapCore.h"
#include "layers/r_styleChoice.h"
#include "page/model/r_tokenMan.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "styles/r_microStyle.h"
#include "terrain/r_slope.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A program folder and a configuration folder of their own for one test.
struct SystemFolders {
  std::string base = kvtest::freshDir("program");
  std::string config = kvtest::freshDir("sysconfig");
  std::string oldBase = os.basedir(), oldConfig = os.configdir();
  SystemFolders() {
    os.setBaseDir(base);
    os.setconfig(config);
  }
  ~SystemFolders() {
    os.setBaseDir(oldBase);
    os.setconfig(oldConfig);
    startUpProject.clear();
  }
};

const char* const kStyles = "[Library]\ncount=0\n\n";

TEST(System, StartString) {
  struct Case {
    const char* id;
    const char* param;
    const char* startUp;
  } cases[] = {
      {"start-2.1 project", "/data/map.geo", "/data/map.geo"},
      {"start-2.2 zero", "0", ""},
      {"start-2.3 empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SystemFolders f;
    startUpProject.clear();
    auto sys = std::make_unique<Tsystem>(c.param);
    EXPECT_EQ(startUpProject, c.startUp);
    EXPECT_EQ(sysMs, sys->ms.get());
    // Style choices without a set of their own (a new project's live layer)
    // draw with the system's.
    EXPECT_EQ(systemStyles, sys->ms.get());
    EXPECT_EQ(sys->ms->id, "systemstyles");
    EXPECT_NE(macrorec, nullptr);
    EXPECT_NE(sysGaz, nullptr);
    EXPECT_NE(fkeys, nullptr);
    EXPECT_EQ(os.appDataDir(), os.configdir());
    sys.reset();
    EXPECT_EQ(systemStyles, nullptr);
  }
}

// Made, the system binds what lower layers ask of the program: a project
// whose map group has no view opens at the projection's default centre and
// scale, and the data link page has its table picker.
TEST(System, BindsTheDefaultViewAndTheTablePicker) {
  SystemFolders f;
  const std::string project = f.base + "noview.geo";
  ASSERT_TRUE(kvtest::writeFile(project, "[Project]\nversion=5\n\n[Map]\nlayers=0\n"));
  Tsystem sys("");
  TmapCore map;
  ASSERT_TRUE(map.setname(project)) << map.err();
  EXPECT_EQ(map.centrex, 100000);
  EXPECT_EQ(map.centrey, 100000);
  EXPECT_EQ(map.scale, 10000);
  EXPECT_TRUE(bool(pickDatabase));
}

TEST(System, FirstStartTakesTheProgramStyles) {
  SystemFolders f;
  ASSERT_TRUE(kvtest::writeFile(f.base + "styles.ini", kStyles));
  { Tsystem sys(""); }
  EXPECT_EQ(kvtest::readFile(f.config + "styles.ini"), kStyles);
  // A later start keeps the user's own file.
  const std::string mine = "[Library]\ncount=0\n; mine\n\n";
  ASSERT_TRUE(kvtest::writeFile(f.config + "styles.ini", mine));
  { Tsystem sys(""); }
  EXPECT_EQ(kvtest::readFile(f.config + "styles.ini"), mine);
}

TEST(System, HelpIndexOnlyWhenPresent) {
  helpIni.reset();
  {
    SystemFolders f;
    Tsystem sys("");
    EXPECT_EQ(helpIni, nullptr);
  }
  SystemFolders f;
  ASSERT_TRUE(kvtest::writeFile(f.base + "help.ini", "[help]\na|b=t;b\n"));
  Tsystem sys("");
  EXPECT_NE(helpIni, nullptr);
  helpIni.reset();
}

TEST(System, ExitWritesBackOnlyWhatChanged) {
  SystemFolders f;
  const std::string gaz = "[gazetteers]\ngazetteers=1\ngazetteer 1=default\n\n[default]\n"
                          "home=100.00,200.00,0\n\n";
  ASSERT_TRUE(kvtest::writeFile(f.config + "gazetteers.gaz", gaz));
  ASSERT_TRUE(kvtest::writeFile(f.config + "styles.ini", kStyles));
  const auto gazTime = fs::last_write_time(f.config + "gazetteers.gaz");
  const auto stylesTime = fs::last_write_time(f.config + "styles.ini");
  settings().EraseSection("fkeys");
  { Tsystem sys(""); }
  EXPECT_EQ(kvtest::readFile(f.config + "gazetteers.gaz"), gaz);
  EXPECT_EQ(fs::last_write_time(f.config + "gazetteers.gaz"), gazTime);
  EXPECT_EQ(fs::last_write_time(f.config + "styles.ini"), stylesTime);
  EXPECT_TRUE(settings().sectionExists("fkeys"));
  EXPECT_EQ(sysGaz, nullptr);
  EXPECT_EQ(sysMs, nullptr);

  // A changed gazetteer set is written at exit.
  {
    Tsystem sys("");
    sysGaz->addToDefault("work", 300, 400, 5000);
  }
  TZQini back(f.config + "gazetteers.gaz");
  Tgaz read;
  read.loadfromIni("gazetteers", back);
  ASSERT_GE(read.indexOf("default"), 0);
  const TStrings& entries = read.getgaz(read.indexOf("default"));
  EXPECT_NE(std::find(entries.begin(), entries.end(), "work=300.00,400.00,5000"), entries.end());
  read.setIni(nullptr);
}

// A layer's click command fills the program's tokens (the project's title
// and its own tokens) from the token manager the system keeps; without the
// system they are not tokens and the command is refused.
TEST(System, ClickCommandsTakeTheProgramsTokens) {
  SystemFolders f;
  ASSERT_TRUE(kvtest::writeFile(f.config + "styles.ini", kStyles));
  Tview view;
  TgobArray g;
  Tgob& ob = *g.getItem(g.addPoint(1, 2));
  ob.fid = "17";
  const std::string line = "https://example.org/<project title>/<survey code>/<zq_id>";
  {
    Tsystem sys("");
    Tproject project(&view, nullptr);
    ASSERT_TRUE(project.live && project.live->clickChoice);
    project.title = "Fenland";
    project.tokens = {"survey code=FS12"};
    bindPageTokens(project);
    TclickChoice& c = *project.live->clickChoice;
    c.option = click_web;
    EXPECT_TRUE(c.checkFormat(line));
    c.commandLine = line;
    EXPECT_EQ(c.getCommand(ob), "https://example.org/Fenland/FS12/17");
    std::vector<std::string> opened;
    c.runner.openWeb = [&](const std::string& address) {
      opened.push_back(address);
      return true;
    };
    EXPECT_TRUE(c.execute(ob));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/Fenland/FS12/17"});
    // An unknown name is still refused.
    EXPECT_FALSE(c.checkFormat("https://example.org/<no such token>"));
    // The click page's "<project name>" is the title too.
    c.commandLine = "https://example.org/<project name>";
    EXPECT_TRUE(c.checkFormat(c.commandLine));
    EXPECT_EQ(c.getCommand(ob), "https://example.org/Fenland");
  }
  Tproject project(&view, nullptr);
  ASSERT_TRUE(project.live && project.live->clickChoice);
  TclickChoice& c = *project.live->clickChoice;
  c.option = click_web;
  EXPECT_FALSE(c.checkFormat(line));
}

// What the user changes is written while the run goes on (the window calls
// saveChanged every second), not only at exit, so that a kill finds it: a
// setting, an edited system style and the recent projects; what did not
// change is not written again.
TEST(System, ChangesAreWrittenWhileTheRunGoesOn) {
  SystemFolders f;
  ASSERT_TRUE(kvtest::writeFile(f.config + "styles.ini", kStyles));
  ASSERT_TRUE(kvtest::writeFile(f.base + "parish.geo", "[Project]\nversion=5\n"));
  Tsystem sys("");
  createRecent();
  settings().writestring("libraries", "zoomstack", "/data/zoomstack.gpkg");
  TmicroLibrary& lib = sys.ms->library();
  lib.getItem(lib.add(o_line))->name = "edited track";
  recent->add("project", f.base + "parish.geo");
  EXPECT_TRUE(sys.saveChanged());
  EXPECT_FALSE(settings().changed);
  EXPECT_FALSE(lib.changed);
  EXPECT_FALSE(recent->ini->changed);
  EXPECT_EQ(TZQini(settings().filename()).readString("libraries", "zoomstack", ""),
            "/data/zoomstack.gpkg");
  EXPECT_NE(kvtest::readFile(f.config + "styles.ini").find("edited track"), std::string::npos);
  EXPECT_NE(kvtest::readFile(recent->ini->filename()).find(f.base + "parish.geo"),
            std::string::npos);
  const auto stylesTime = fs::last_write_time(f.config + "styles.ini");
  const auto recentTime = fs::last_write_time(recent->ini->filename());
  EXPECT_TRUE(sys.saveChanged());
  EXPECT_EQ(fs::last_write_time(f.config + "styles.ini"), stylesTime);
  EXPECT_EQ(fs::last_write_time(recent->ini->filename()), recentTime);
}

// The later subsystems' changes are written with the rest: the terrain
// shading settings and the custom system tokens reach their files while the
// run goes on, not only at exit.
TEST(System, TerrainShadingAndSystemTokensAreWrittenWhileTheRunGoesOn) {
  SystemFolders f;
  ASSERT_TRUE(kvtest::writeFile(f.config + "styles.ini", kStyles));
  bindTerrainHooks();
  installPageOutput();
  Tsystem sys("");
  ASSERT_TRUE(slope);
  ASSERT_TRUE(tokenman);
  slope->contourSpacing = slope->contourSpacing == 7 ? 9 : 7;
  const std::string spacing = std::to_string(slope->contourSpacing);
  tokenman->list.push_back("surveyor=A. Field");
  tokenman->changed = true;
  EXPECT_TRUE(sys.saveChanged());
  EXPECT_EQ(TZQini(settings().filename()).readString("terraform", "contour spacing", ""), spacing);
  EXPECT_NE(kvtest::readFile(f.config + "system.tokens").find("surveyor=A. Field"),
            std::string::npos);
  // Unchanged, the settings are not written again.
  EXPECT_FALSE(settings().changed);
  const auto settingsTime = fs::last_write_time(settings().filename());
  EXPECT_TRUE(sys.saveChanged());
  EXPECT_FALSE(settings().changed);
  EXPECT_EQ(fs::last_write_time(settings().filename()), settingsTime);
}

} // namespace
