// The project and its file: save, reload and save again to the same bytes
// (judged by Python's configparser), the older forms, the file's cases (layer
// gaps, copyright lines, where the style set goes, "<root>" shortcuts), saves
// that fail part-way, read-only files, back-ups and the start project.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layerMask.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "layers/r_mapCore.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// The recent-files store made by the loads below writes its columns through
// the date manager when freed: free it while that still exists rather than
// among the program's globals at exit, whose order is not settled.
struct TprojectRecentTearDown : ::testing::Environment {
  void TearDown() override { recent.reset(); }
};
const ::testing::Environment* const kProjectRecentEnv =
    ::testing::AddGlobalTestEnvironment(new TprojectRecentTearDown);

std::string pointsDrawing(const std::string& path, int32_t n, double x0, double y0) {
  TgobArray g;
  for (int32_t i = 0; i < n; i++) g.add(o_point, Txyvalues{{x0 + i * 10, y0 + i * 10}});
  EXPECT_TRUE(SaveDraFile(g, path));
  return path;
}

void addLivePoints(Tproject& p, int32_t n) {
  TgobArray& g = p.live->liveG();
  if (g.columns().getcount() == 0) g.addColumn("kind", "", ftString);
  for (int32_t i = 0; i < n; i++) g.add(o_point, Txyvalues{{5000.0 + i, 6000.0 + i}});
}

// A project started empty ("start project" = "none").
// The page model lives above this layer: here a project keeps the page
// sections it reads as they are, and writes them back unchanged.
void keepPageAsRead(Tproject& p) {
  auto kept = std::make_shared<std::vector<std::pair<std::string, TStrings>>>();
  p.loadPage = [kept](TZQini& ini, int32_t) {
    kept->clear();
    for (const auto& s : ini.sections()) {
      std::string n = s.name;
      for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (n == "page" || n.rfind("furniture-", 0) == 0)
        kept->emplace_back(s.name, s.lines->strings());
    }
  };
  p.savePage = [kept](TZQini& ini) {
    for (const auto& [name, lines] : *kept) ini.WriteSection(name, &lines);
  };
  p.newPage = [kept] { kept->clear(); };
}

std::unique_ptr<Tproject> newProject(Tview* view) {
  Tproject::onCreate = keepPageAsRead;
  settings().writestring("preferences", "start project", "none");
  startUpProject.clear();
  return std::make_unique<Tproject>(view, nullptr);
}

// Style libraries of exactly `n` styles.
void setStyleCount(Tproject& p, int32_t n) {
  p.layers->projectStyles = std::make_unique<TmicroStyle>("");
  TmicroLibrary& lib = p.layers->projectStyles->library();
  while (lib.count() < n) lib.add(1);
  while (lib.count() > n) lib.delete_(lib.count() - 1);
  for (int32_t i = 0; i < lib.count(); i++) {
    TmicroLibraryItem* item = lib.getItem(i);
    if (item->isDefault()) continue;
    item->UserStyleNum = i + 1;
    item->name = "style " + std::to_string(i + 1);
  }
}

std::string liveDotDra() {
  std::string dir = r_log::log ? r_log::log->logdir : std::string();
  if (dir.empty()) dir = osFiles().appDataDir();
  return dir + "live.dra";
}

bool sameFile(const std::string& a, const std::string& b) {
  return kvtest::runTool({"cmp", a, b}).exitCode == 0;
}

} // namespace

TEST(ProjectFile, SaveReloadSaveIsByteIdenticalAndConfigparserReadsIt) {
  if (!kvtest::haveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string dir = kvtest::freshDir("roundtrip");
  Tview view;
  auto p = newProject(&view);
  p->title = "Parish";
  p->notes = "two layers";
  p->layers->add(pointsDrawing(dir + "roads.dra", 3, 1000, 2000));
  p->layers->add(pointsDrawing(dir + "sites.dra", 2, 1500, 2500));
  p->layers->copyrightmessages = "first|second";
  p->shortcuts = {"Home=open," + dir + "other.geo", "Go=view,1,2,3"};
  p->gaz = {"Church=1000.00,2000.00,10000.00"};
  p->tokens = {"county=Shire"};
  addLivePoints(*p, 4);
  setStyleCount(*p, 10);
  p->fname = dir + "a.geo";

  ASSERT_TRUE(p->saveAs(dir + "a.geo")) << p->err();
  ASSERT_TRUE(fs::exists(dir + "a.livelayer"));
  auto q = newProject(&view);
  ASSERT_TRUE(q->LoadFromFile(dir + "a.geo"));
  EXPECT_EQ(q->layers->count(), 2);
  EXPECT_EQ(q->live->liveG().count(), 4);
  EXPECT_EQ(q->title, "Parish");
  ASSERT_TRUE(q->saveAs(dir + "b.geo")) << q->err();
  EXPECT_EQ(kvtest::readFile(dir + "a.geo"), kvtest::readFile(dir + "b.geo"));
  ASSERT_TRUE(fs::exists(dir + "b.livelayer"));
  EXPECT_TRUE(sameFile(dir + "a.livelayer", dir + "b.livelayer"));
  // An object drawn after the reload takes an id above every earlier one.
  {
    TgobArray& g = q->live->liveG();
    uint32_t highest = 0;
    for (int32_t i = 0; i < g.count(); i++) highest = std::max(highest, g.getItem(i)->dataid);
    ASSERT_GT(highest, 0u);
    Tgob* added = g.getItem(g.add(o_point, Txyvalues{{5100.0, 6100.0}}));
    ASSERT_NE(added, nullptr);
    EXPECT_GT(added->dataid, highest);
  }

  const auto r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\n"
       "c=configparser.ConfigParser(interpolation=None,strict=True,delimiters=('=',))\n"
       "c.optionxform=str\n"
       "c.read(sys.argv[1],encoding='utf-8')\n"
       "print(','.join(c.sections()[:3]))\n"
       "print(c['Project']['title'],c['Map']['layers'],c['copyright messages']['3'])\n"
       "print(c['shortcuts']['Home'])\n"
       "print('page' in c, '0' in c)\n"
       "print([k for k in c['live'] if k.startswith('field:')])\n",
       dir + "b.geo"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Project,Map,live\nParish 2 second\nopen,<root>other.geo\nTrue True\n"
                   "['field:kind']\n");
}

TEST(ProjectFile, OlderFormsLoad) {
  const std::string dir = kvtest::freshDir("older");
  for (const char* f : {"parish3.geo", "parish3live.geo", "parish4.geo"})
    fs::copy_file(kvtest::sourceDir() + "tests/project/data/" + f, dir + f);
  pointsDrawing(dir + "base.dra", 3, 300000, 700000);
  {
    TgobArray g;
    const int32_t k = g.add(o_point, Txyvalues{{300100.0, 700200.0}});
    g.setCaption(*g.getItem(k), "Church");
    ASSERT_TRUE(SaveDraFile(g, dir + "places.dra"));
  }
  Tview view;
  auto p = newProject(&view);

  struct Case {
    const char* id;
    const char* file;
    int32_t version;
    double scale;
    int32_t layers;
    int32_t liveObjects;
    const char* title;
    bool readOnly;
  } cases[] = {
      {"v3", "parish3.geo", 3, 6000, 1, 0, "Old parish", false},
      {"v3 with live data", "parish3live.geo", 4, 6000, 1, 2, "Live parish", false},
      {"v4", "parish4.geo", 4, 25000, 1, 2, "Fourth", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(p->LoadFromFile(dir + c.file));
    EXPECT_EQ(p->projectVersion, c.version);
    EXPECT_DOUBLE_EQ(p->defaultscale, c.scale);
    EXPECT_EQ(p->layers->count(), c.layers);
    EXPECT_EQ(p->live->liveG().count(), c.liveObjects);
    EXPECT_EQ(p->title, c.title);
    EXPECT_EQ(p->readOnly, c.readOnly);
    EXPECT_EQ(p->currentTool, 1) << "unknown tool names become pan";
  }
  // The version 3 gazetteer drawings and a shortcut written on Windows.
  ASSERT_TRUE(p->LoadFromFile(dir + "parish3.geo"));
  EXPECT_EQ(p->gaz, TStrings{"Church=300100.00,700200.00,6000.00"});
  EXPECT_EQ(p->shortcuts, TStrings{"Next=open," + dir + "sub/next.geo"});
  EXPECT_EQ(p->layers->copyrightmessages, "Crown copyright");

  // Saving an older form over its own file puts the old file aside first.
  const std::string old = kvtest::readFile(dir + "parish3.geo");
  ASSERT_TRUE(p->LoadFromFile(dir + "parish3.geo"));
  ASSERT_TRUE(p->saveAs(dir + "parish3.geo"));
  EXPECT_EQ(kvtest::readFile(dir + "parish3_ZQ3.geo"), old);
  EXPECT_NE(kvtest::readFile(dir + "parish3.geo"), old);
}

TEST(ProjectFile, CasesOfTheFile) {
  const std::string dir = kvtest::freshDir("cases");
  Tview view;
  auto p = newProject(&view);

  // "layers=3" with only the groups 1 and 3: two layers in file order.
  pointsDrawing(dir + "one.dra", 1, 10, 10);
  pointsDrawing(dir + "three.dra", 1, 30, 30);
  const std::string group = "file type=dra\r\ndirectory=<root>\r\nfiles=1\r\n";
  ASSERT_TRUE(kvtest::writeFile(
      dir + "gap.geo", "[Project]\r\npin=4821\r\n\r\n[Map]\r\nlayers=3\r\n\r\n"
                       "[Map-layer 1]\r\nname=one\r\n" +
                           group + "file 1=one.dra\r\n\r\n[Map-layer 3]\r\nname=three\r\n" + group +
                           "file 1=three.dra\r\n\r\n"
                           "[copyright messages]\r\n2=first\r\n3=second\r\n\r\n"
                           "[shortcuts]\r\nNext=open,<root>sub/next.geo\r\n"
                           "Up=open,<root parent>up.geo\r\n"));
  // A count far beyond the groups present costs nothing.
  ASSERT_TRUE(kvtest::writeFile(
      dir + "huge.geo", "[Map]\r\nlayers=2000000000\r\n\r\n[Map-layer 3]\r\nname=three\r\n" +
                            group + "file 1=three.dra\r\n"));
  ASSERT_TRUE(p->LoadFromFile(dir + "huge.geo"));
  ASSERT_EQ(p->layers->count(), 1);
  ASSERT_TRUE(p->LoadFromFile(dir + "gap.geo"));
  ASSERT_EQ(p->layers->count(), 2);
  EXPECT_EQ(p->layers->getLayer(0)->name, "one");
  EXPECT_EQ(p->layers->getLayer(1)->name, "three");
  EXPECT_EQ(p->pin, 4821);
  EXPECT_EQ(p->layers->copyrightmessages, "first|second");
  const std::string parent = fs::path(dir).parent_path().parent_path().string() + "/";
  EXPECT_EQ(p->shortcuts,
            (TStrings{"Next=open," + dir + "sub/next.geo", "Up=open," + parent + "up.geo"}));

  // Written back: copyright under "2" and "3", shortcuts in "<root>" form.
  ASSERT_TRUE(p->saveAs(dir + "gap2.geo"));
  TZQini ini(dir + "gap2.geo", true);
  EXPECT_EQ(ini.readString("copyright messages", "2", ""), "first");
  EXPECT_EQ(ini.readString("copyright messages", "3", ""), "second");
  EXPECT_FALSE(ini.valueExists("copyright messages", "1"));
  EXPECT_EQ(ini.readString("shortcuts", "Next", ""), "open,<root>sub/next.geo");
  EXPECT_EQ(ini.readString("shortcuts", "Up", ""), "open,<root parent>up.geo");
  EXPECT_EQ(ini.readString("Project", "title", ""), "gap2")
      << "an empty title takes the file's name";
  EXPECT_EQ(ini.readInteger("Map", "layers", 0), 2);

  // An empty live drawing leaves no companion, even where one was.
  ASSERT_TRUE(kvtest::writeFile(dir + "gap2.livelayer", "stale"));
  ASSERT_TRUE(p->saveAs(dir + "gap2.geo"));
  EXPECT_FALSE(fs::exists(dir + "gap2.livelayer"));

  // Where the style set goes.
  struct StyleCase {
    const char* id;
    int32_t styles;
    bool stylesFileBefore;
    bool apart;
  } styleCases[] = {
      {"249 inside", 249, false, false},
      {"250 apart", 250, false, true},
      {"249 apart when the file exists", 249, true, true},
  };
  int k = 0;
  for (const StyleCase& c : styleCases) {
    SCOPED_TRACE(c.id);
    const std::string base = dir + "styles" + std::to_string(k++);
    if (c.stylesFileBefore) {
      ASSERT_TRUE(kvtest::writeFile(base + ".styles", "[legend]\r\n"));
    }
    setStyleCount(*p, c.styles);
    ASSERT_TRUE(p->saveAs(base + ".geo")) << p->err();
    TZQini saved(base + ".geo", true);
    EXPECT_EQ(saved.sectionExists("0"), !c.apart);
    EXPECT_EQ(fs::exists(base + ".styles"), c.apart);
    auto q = newProject(&view);
    ASSERT_TRUE(q->LoadFromFile(base + ".geo"));
    ASSERT_NE(q->layers->projectStyles, nullptr);
    EXPECT_EQ(q->layers->projectStyles->library().count(), c.styles);
  }
}

TEST(ProjectFile, FailedSaveLeavesTheOldFilesUntouched) {
  const std::string dir = kvtest::freshDir("failing");
  Tview view;
  auto p = newProject(&view);
  addLivePoints(*p, 3);
  setStyleCount(*p, 250);
  const std::string geo = dir + "parish.geo";
  ASSERT_TRUE(p->saveAs(geo)) << p->err();
  const std::string keep = kvtest::freshDir("failing-ref");
  for (const char* ext : {".geo", ".livelayer", ".styles"})
    fs::copy_file(dir + "parish" + ext, keep + "parish" + ext);

  p->title = "changed";
  addLivePoints(*p, 5);
  for (const char* failing : {".geo", ".livelayer", ".styles"}) {
    SCOPED_TRACE(failing);
    const std::string target = dir + "parish" + failing;
    projectWriteCheck = [&](const std::string& t) { return t != target; };
    EXPECT_FALSE(p->saveAs(geo));
    projectWriteCheck = nullptr;
    EXPECT_NE(p->err().find("No space left on device"), std::string::npos) << p->err();
    for (const char* ext : {".geo", ".livelayer", ".styles"})
      EXPECT_TRUE(sameFile(dir + "parish" + ext, keep + "parish" + ext)) << ext;
    int32_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3) << "no temporary file is left";
  }

  // A folder the process may not write to (not testable as root).
  if (::geteuid() != 0) {
    ::chmod(dir.c_str(), 0555);
    EXPECT_FALSE(p->saveAs(geo));
    ::chmod(dir.c_str(), 0755);
    for (const char* ext : {".geo", ".livelayer", ".styles"})
      EXPECT_TRUE(sameFile(dir + "parish" + ext, keep + "parish" + ext)) << ext;
  }
  ASSERT_TRUE(p->saveAs(geo));
  EXPECT_FALSE(sameFile(geo, keep + "parish.geo"));
}

TEST(ProjectFile, ReadOnlyFilesAreNeverOverwritten) {
  // One test for loading and saving: a file that loads read-only is never
  // written over, wherever its "Project" section stands.
  struct Case {
    const char* id;
    const char* text;
    bool readOnly;
  } cases[] = {
      {"leading", "[Project]\r\nread only=yes\r\ntitle=x\r\n", true},
      {"after an empty line", "[Project]\r\ntitle=x\r\n\r\nread only=yes\r\n", true},
      {"not leading", "[Map]\r\nlayers=0\r\n\r\n[Project]\r\nread only=yes\r\n", true},
      {"version 4", "[version 4 project]\r\ntitle=x\r\n\r\n[metadata]\r\nread only=yes\r\n", true},
      {"key lines before any section", "read only=yes\r\n[Project]\r\n", false},
      {"other value", "[Project]\r\nread only=no\r\n", false},
  };
  const std::string dir = kvtest::freshDir("readonly");
  Tview view;
  auto p = newProject(&view);
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string f = dir + "ro" + std::to_string(k++) + ".geo";
    ASSERT_TRUE(kvtest::writeFile(f, c.text));
    EXPECT_EQ(projectFileReadOnly(f), c.readOnly);
    ASSERT_TRUE(p->LoadFromFile(f));
    EXPECT_EQ(p->readOnly, c.readOnly);
    EXPECT_EQ(p->saveAs(f), !c.readOnly);
    if (c.readOnly) {
      EXPECT_EQ(kvtest::readFile(f), c.text);
    }
  }
}

TEST(Project, BackUpNamesAndPruning) {
  const std::string dir = kvtest::freshDir("backup");
  const std::string geo = dir + "parish map.geo";
  ASSERT_TRUE(kvtest::writeFile(geo, "[Project]\r\ntitle=x\r\n"));
  ASSERT_EQ(kvtest::runTool({"touch", "-d", "2024-03-05 14:07:09", geo}).exitCode, 0);
  const std::string backups = osFiles().configdir() + "project backups/";
  fs::create_directories(backups);
  const auto named = [&](int daysBack) {
    const time_t t = std::time(nullptr) - time_t(daysBack) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    char s[32];
    std::strftime(s, sizeof s, "%Y-%m-%d 00-00-01", &tm);
    return backups + s + " 1234 old.geo";
  };
  const std::string old31 = named(31), old29 = named(29);
  const std::string fresh31 = backups + "2024-01-01 10-00-00 1234 fresh copy.geo";
  for (const std::string& f : {old31, old29, fresh31}) ASSERT_TRUE(kvtest::writeFile(f, "x"));
  // Back-ups are written when they are made.
  for (const std::string& f : {old31, old29})
    ASSERT_EQ(
        kvtest::runTool({"touch", "-d", fs::path(f).filename().string().substr(0, 10), f}).exitCode,
        0);
  ASSERT_TRUE(kvtest::writeFile(backups + "notes.geo", "x"));

  Tview view;
  auto p = newProject(&view);
  p->pin = 4821;
  p->makeBackUp(dir + "current.geo");
  EXPECT_TRUE(fs::exists(old31)) << "a session file is neither copied nor prunes";
  p->makeBackUp(geo);
  EXPECT_EQ(kvtest::readFile(backups + "2024-03-05 14-07-09 4821 parish map.geo"),
            kvtest::readFile(geo));
  EXPECT_FALSE(fs::exists(old31));
  EXPECT_TRUE(fs::exists(old29));
  EXPECT_TRUE(fs::exists(fresh31)) << "a copy made today of an old file stays";
  EXPECT_TRUE(fs::exists(backups + "notes.geo")) << "names without a date are left";

  // Re-saving a current-form project over its own file backs it up first.
  ASSERT_TRUE(p->saveAs(geo));
  ASSERT_TRUE(p->LoadFromFile(geo));
  ASSERT_EQ(kvtest::runTool({"touch", "-d", "2024-03-06 08:00:00", geo}).exitCode, 0);
  const std::string before = kvtest::readFile(geo);
  ASSERT_TRUE(p->saveAs(geo));
  EXPECT_EQ(kvtest::readFile(backups + "2024-03-06 08-00-00 " + std::to_string(p->pin) +
                             " parish map.geo"),
            before);
}

TEST(Project, StartProjectAndSessionFiles) {
  const std::string dir = kvtest::freshDir("start");
  const std::string inst = instanceFolder();
  Tview view;
  {
    auto p = newProject(&view);
    p->title = "session";
    addLivePoints(*p, 3);
    p->layers->add(pointsDrawing(dir + "roads.dra", 2, 100, 100));
  } // the destructor writes the session files
  ASSERT_TRUE(fs::exists(inst + "current.geo"));
  ASSERT_TRUE(fs::exists(inst + "current.livelayer"));

  settings().writestring("preferences", "start project", "last");
  {
    Tproject p(&view, nullptr);
    EXPECT_EQ(p.title, "session");
    EXPECT_EQ(p.live->liveG().count(), 3);
    EXPECT_EQ(p.layers->count(), 1);
    EXPECT_TRUE(p.fname.empty()) << "a file of the configuration folder is not shown";
  }

  // "none" starts empty even with objects in "live.dra".
  pointsDrawing(liveDotDra(), 4, 0, 0);
  {
    auto p = newProject(&view);
    EXPECT_TRUE(p->isEmpty());
    EXPECT_EQ(p->live->liveG().count(), 0);
  }

  // A drawing named on the command line: a new project over it.
  startUpProject = dir + "roads.dra";
  {
    Tproject p(&view, nullptr);
    EXPECT_EQ(p.layers->count(), 1);
    EXPECT_DOUBLE_EQ(p.defaultscale, 0);
    EXPECT_NEAR(p.defaultx, 105, 0.1);
  }
  startUpProject.clear();

  // A read-only project leaves the session files as they were.
  const std::string ro = dir + "ro.geo";
  ASSERT_TRUE(kvtest::writeFile(ro, "[Project]\r\nread only=yes\r\ntitle=ro\r\n"));
  const std::string keep = kvtest::freshDir("start-ref");
  {
    auto p = newProject(&view);
    fs::copy_file(inst + "current.geo", keep + "current.geo");
    ASSERT_TRUE(p->LoadFromFile(ro));
    EXPECT_TRUE(p->readOnly);
  }
  EXPECT_TRUE(sameFile(inst + "current.geo", keep + "current.geo"));
  EXPECT_EQ(kvtest::readFile(ro), "[Project]\r\nread only=yes\r\ntitle=ro\r\n");
}

TEST(Project, ReloadLastWalksTheStack) {
  const std::string dir = kvtest::freshDir("stack");
  Tview view;
  auto p = newProject(&view);
  for (const char* n : {"a", "b", "c"})
    ASSERT_TRUE(
        kvtest::writeFile(dir + n + ".geo", std::string("[Project]\r\ntitle=") + n + "\r\n"));
  const size_t base = p->projectStack.size(); // the session file of the new project
  for (const char* n : {"a", "b", "c"}) p->Open(dir + n + ".geo");
  fs::remove(dir + "b.geo");
  p->reloadLast();
  EXPECT_EQ(p->title, "a") << "a missing file is passed over";
  EXPECT_EQ(p->projectStack.size(), base + 1);
  p->projectStack.resize(1);
  p->reloadLast();
  EXPECT_TRUE(p->projectStack.empty());
  EXPECT_TRUE(p->isEmpty());
}

TEST(Project, LayersOutsideTheStartScaleWaitForDoDelayed) {
  const std::string dir = kvtest::freshDir("delayed");
  pointsDrawing(dir + "near.dra", 2, 10, 10);
  ASSERT_TRUE(kvtest::writeFile(dir + "d.geo", "[Map]\r\nscale=10000\r\nlayers=1\r\n\r\n"
                                               "[Map-layer 1]\r\nname=near\r\ndrop out=5000\r\n"
                                               "file type=dra\r\ndirectory=<root>\r\nfiles=1\r\n"
                                               "file 1=near.dra\r\n"));
  Tview view;
  auto p = newProject(&view);
  ASSERT_TRUE(p->LoadFromFile(dir + "d.geo"));
  ASSERT_EQ(p->layers->count(), 1);
  Tlayer* layer = p->layers->getLayer(0);
  EXPECT_TRUE(layer->deferred());
  EXPECT_NE(p->delayedIni, nullptr);
  p->doDelayed(nullptr);
  EXPECT_FALSE(layer->deferred());
  EXPECT_EQ(layer->count(), 1);
  EXPECT_EQ(p->delayedIni, nullptr);

  // At a start scale where it shows, it loads at once.
  ASSERT_TRUE(p->LoadFromFile(dir + "d.geo", -1, -1, 2000, false));
  EXPECT_FALSE(p->layers->getLayer(0)->deferred());
  EXPECT_EQ(p->delayedIni, nullptr);
}

// Run by FailedSaveOnAFullDisk inside its own mount namespace, with a small
// tmpfs mounted on the folder named by KV_FULL_DISK.
TEST(ProjectFile, FullDiskChild) {
  const char* d = std::getenv("KV_FULL_DISK");
  if (!d) GTEST_SKIP() << "run by ProjectFile.FailedSaveOnAFullDisk";
  const std::string dir = std::string(d) + "/";
  Tview view;
  auto p = newProject(&view);
  addLivePoints(*p, 3);
  setStyleCount(*p, 250);
  ASSERT_TRUE(p->saveAs(dir + "parish.geo")) << p->err();
  const std::string keep = kvtest::freshDir("fulldisk-ref");
  for (const char* ext : {".geo", ".livelayer", ".styles"})
    fs::copy_file(dir + "parish" + ext, keep + "parish" + ext);
  {
    // Fill the disk.
    std::ofstream filler(dir + "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  p->title = "changed";
  addLivePoints(*p, 50);
  EXPECT_FALSE(p->saveAs(dir + "parish.geo"));
  EXPECT_NE(p->err().find("No space left on device"), std::string::npos) << p->err();
  for (const char* ext : {".geo", ".livelayer", ".styles"})
    EXPECT_TRUE(sameFile(dir + "parish" + ext, keep + "parish" + ext)) << ext;
  int32_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 4) << "the three files and the filler, no temporary file";
}

TEST(ProjectFile, FailedSaveOnAFullDisk) {
  if (std::getenv("KV_FULL_DISK")) GTEST_SKIP() << "the child run";
  if (!kvtest::haveTool("unshare") || !kvtest::haveTool("mount"))
    GTEST_SKIP() << "unshare or mount missing";
  const std::string dir = kvtest::freshDir("fulldisk");
  if (kvtest::runTool({"unshare", "-rm", "true"}).exitCode != 0)
    GTEST_SKIP() << "no user namespaces here: a small tmpfs cannot be mounted without root";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const auto r =
      kvtest::runTool({"unshare", "-rm", "sh", "-c",
                       "mount -t tmpfs -o size=256k tmpfs \"$1\" && KV_FULL_DISK=\"$1\" exec "
                       "\"$2\" --gtest_filter=ProjectFile.FullDiskChild",
                       "sh", dir, self});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
}

TEST(Project, OpenProjectKeysAndStartValues) {
  const std::string dir = kvtest::freshDir("open key");
  const std::string file = dir + "with blank.geo";
  ASSERT_TRUE(
      kvtest::writeFile(file, "[Map]\r\ncentre x=431250.5\r\ncentre y=500\r\nscale=2500\r\n"));
  Tview view;
  auto p = newProject(&view);
  int opened = 0;
  p->onOpenProject = [&](TzqObject* sender) { opened += sender == p.get() ? 1 : 0; };

  struct Case {
    const char* id;
    std::string key;
    double x, y, scale;
  } cases[] = {
      {"quoted name, all values", "\"" + file + "\" 100 200 5000", 100, 200, 5000},
      {"x only", "\"" + file + "\" 0", 0, 500, 2500},
      {"not a number reads 0", "\"" + file + "\" 7 abc", 7, 0, 2500},
      {"name alone", "\"" + file + "\"", 431250.5, 500, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TzqObject sender;
    sender.key = c.key;
    p->doOpenProject(&sender);
    EXPECT_EQ(p->fname, file);
    EXPECT_DOUBLE_EQ(p->defaultx, c.x);
    EXPECT_DOUBLE_EQ(p->defaulty, c.y);
    EXPECT_DOUBLE_EQ(p->defaultscale, c.scale);
    EXPECT_DOUBLE_EQ(view.centrex, c.x) << "the view takes the start centre";
  }
  EXPECT_EQ(opened, 4);

  // An unquoted name ends at the first blank.
  TzqObject sender;
  sender.key = dir + "x.geo 1 2 3";
  p->doOpenProject(&sender);
  EXPECT_EQ(p->fname, dir.substr(0, dir.find(' ')));
}

TEST(ProjectFile, SaveKeepsALinkAndThePermissionBits) {
  const std::string dir = kvtest::freshDir("link");
  const std::string real = kvtest::freshDir("link-real") + "real.geo";
  Tview view;
  auto p = newProject(&view);
  ASSERT_TRUE(p->saveAs(real));
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(real, dir + "link.geo");
  p->title = "through the link";
  ASSERT_TRUE(p->saveAs(dir + "link.geo")) << p->err();
  EXPECT_TRUE(fs::is_symlink(dir + "link.geo"));
  EXPECT_NE(kvtest::readFile(real).find("title=through the link"), std::string::npos);
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ProjectFile, EpsgCodesBecomeBuiltInProjections) {
  const std::string dir = kvtest::freshDir("epsg");
  Tview view;
  auto p = newProject(&view);
  struct Case {
    const char* projection;
    int32_t type;
  } cases[] = {
      {"EPSG:27700", 0},
      {"EPSG:2157", 67},
      {"EPSG:3857", 69},
      {"EPSG:3942", 542},
      {"EPSG:3950", 550},
      {"EPSG:4326", 100},
      {"EPSG:28992", 70},
      {"EPSG:29902", 66},
      {"EPSG:2154", 500},
      {"EPSG:32630", 10000},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projection);
    ASSERT_TRUE(kvtest::writeFile(dir + "e.geo",
                                  std::string("[Map]\r\nprojection=") + c.projection + "\r\n"));
    ASSERT_TRUE(p->LoadFromFile(dir + "e.geo"));
    EXPECT_EQ(p->projType, c.type);
  }
}

// Every edit of the live drawing marks the work as changed; starting, loading
// and clearing a project do not.
TEST(Project, LiveEditsMarkTheWorkChanged) {
  const std::string dir = kvtest::freshDir("changed");
  const auto changed = [] { return settings().readString("settings", "changed", "no"); };
  Tview view;
  auto p = newProject(&view);
  EXPECT_EQ(changed(), "no") << "a new project";
  addLivePoints(*p, 2);
  EXPECT_EQ(changed(), "yes") << "an added object";
  ASSERT_TRUE(p->saveAs(dir + "c.geo")) << p->err();

  clearChanged();
  ASSERT_TRUE(p->LoadFromFile(dir + "c.geo"));
  ASSERT_EQ(p->live->liveG().count(), 2);
  EXPECT_EQ(changed(), "no") << "loading is not an edit";
  ASSERT_TRUE(p->live->liveG().delete_(0));
  EXPECT_EQ(changed(), "yes") << "a deleted object after a load";

  clearChanged();
  p->clear();
  EXPECT_EQ(changed(), "no") << "clearing is not an edit";
  addLivePoints(*p, 1);
  EXPECT_EQ(changed(), "yes") << "an added object after clearing";
  clearChanged();
}

// A page's map box at pixels (40, 20)-(200, 140) of a white page at 1 m a
// pixel centred on (1000, 2000): world x is pixel x + 880, world y is
// 2080 - pixel y. The project's layers and its live layer land inside the box
// where their coordinates say, a masked layer shows through its mask, nothing
// reaches the page outside the box, and a box showing another project draws
// that project's layers without this project's live layer.
TEST(Project, MapBoxPixels) {
  const std::string dir = kvtest::freshDir("mapbox");
  const auto square = [&](const std::string& file, double x1, double y1, double x2, double y2,
                          int32_t style) {
    TgobArray g;
    const int32_t k = g.add(o_polyGon, Txyvalues{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
    g.getItem(k)->styleNumber = style;
    g.updateBounds();
    EXPECT_TRUE(SaveDraFile(g, dir + file));
    return dir + file;
  };
  // Style 5 red, style 6 blue.
  const auto styles = [](Tlayers& stack) {
    stack.projectStyles = std::make_unique<TmicroStyle>("");
    TmicroLibrary& lib = stack.projectStyles->library();
    for (const auto& [num, colour] : {std::pair{5, 0x0000FF}, std::pair{6, 0xFF0000}}) {
      TmicroLibraryItem* it = lib.getItem(lib.add(o_polyGon));
      it->UserStyleNum = num;
      it->name = "s" + std::to_string(num);
      it->setvalue(fill_colour, colour);
      it->setvalue(fill_opacity, 100);
      it->setvalue(line_colour, colour);
    }
  };

  Tview view;
  auto p = newProject(&view);
  styles(*p->layers);
  // A masked layer (half-opaque grey) at the bottom: the mask also greys
  // what lies beneath it; a layer across the box's left edge; the live one.
  const int32_t m = p->layers->add(square("masked.dra", 1000, 2000, 1040, 2040, 5));
  ASSERT_GE(m, 0);
  ASSERT_GE(p->layers->add(square("across.dra", 850, 2000, 960, 2040, 5)), 0);
  Tlayer* masked = p->layers->getLayer(m);
  masked->mask->m.opacity = 50;
  masked->mask->m.grey = true;
  ASSERT_TRUE(masked->mask->requiresmask());
  {
    TgobArray& g = p->live->liveG();
    const int32_t k = g.add(
        o_polyGon, Txyvalues{{1000, 1960}, {1040, 1960}, {1040, 1990}, {1000, 1990}, {1000, 1960}});
    g.getItem(k)->styleNumber = 6;
    p->live->UpdateBounds();
  }

  Tbm24 page;
  page.setsize(240, 160);
  page.fillWhite();
  Tview boxView;
  boxView.setppmm(4);
  boxView.canvas = page.canvas();
  boxView.setbm24(&page);
  const TRect box{40, 20, 200, 140};
  p->drawMapBox(boxView, box, TRect{44, 24, 196, 136}, 1000, 2000, 1, nullptr);

  const auto px = [&](int32_t x, int32_t y) {
    const uint8_t* q = page.rowPt(y) + 3 * x;
    return uint32_t(q[2]) | uint32_t(q[1]) << 8 | uint32_t(q[0]) << 16;
  };
  // Pixels of a box (right and bottom excluded) that pass a test.
  const auto count = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, auto test) {
    int32_t n = 0;
    for (int32_t y = y1; y < y2; ++y)
      for (int32_t x = x1; x < x2; ++x) n += test(px(x, y)) ? 1 : 0;
    return n;
  };
  const auto is = [](uint32_t colour) { return [colour](uint32_t c) { return c == colour; }; };
  const auto lightGrey = [](uint32_t c) {
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = c >> 16;
    return r == g && g == b && r > 60 && r < 250;
  };
  const auto notWhite = [](uint32_t c) { return c != 0xFFFFFF; };
  // World (850..960, 2000..2040) is pixels (-30..80, 40..80): cut at the box.
  EXPECT_EQ(count(42, 42, 78, 78, is(0x0000FF)), 36 * 36);
  // World (1000..1040, 2000..2040) is pixels (120..160, 40..80), through the mask.
  EXPECT_EQ(count(122, 42, 158, 78, lightGrey), 36 * 36);
  // World (1000..1040, 1960..1990) is pixels (120..160, 90..120): the live layer.
  EXPECT_EQ(count(122, 92, 158, 118, is(0xFF0000)), 36 * 26);
  // Nothing else inside the box, nothing at all outside it.
  EXPECT_EQ(count(82, 20, 118, 140, notWhite), 0);
  EXPECT_EQ(count(0, 0, 40, 160, notWhite), 0) << "left of the box";
  EXPECT_EQ(count(0, 0, 240, 20, notWhite) + count(0, 140, 240, 160, notWhite) +
                count(200, 0, 240, 160, notWhite),
            0)
      << "above, below and right of the box";

  // Another project's box: its own layers, not this live layer.
  TmapCore other;
  styles(*other.layers);
  ASSERT_GE(other.layers->add(square("other.dra", 900, 1960, 960, 1990, 6)), 0);
  page.fillWhite();
  p->drawMapBox(boxView, box, TRect{44, 24, 196, 136}, 1000, 2000, 1, &other);
  EXPECT_EQ(count(42, 92, 78, 118, is(0xFF0000)), 36 * 26);
  EXPECT_EQ(count(82, 20, 200, 140, notWhite), 0) << "no layer nor live object of this project";
  EXPECT_EQ(count(0, 0, 40, 160, notWhite), 0);
}

TEST(Project, MapBoxDrawingRestoresTheBoxView) {
  Tview view;
  auto p = newProject(&view);
  addLivePoints(*p, 2);
  Tview boxView;
  boxView.centrex = 1;
  boxView.centrey = 2;
  boxView.setmp(3);
  for (TmapCore* other : {static_cast<TmapCore*>(nullptr), new TmapCore}) {
    std::unique_ptr<TmapCore> owned(other);
    Tlayers& stack = other ? *other->layers : *p->layers;
    p->drawMapBox(boxView, TRect{0, 0, 200, 100}, TRect{10, 10, 190, 90}, 5000, 6000, 0.5, other);
    EXPECT_DOUBLE_EQ(boxView.centrex, 1);
    EXPECT_DOUBLE_EQ(boxView.centrey, 2);
    EXPECT_TRUE(stack.innerbox.right == 0 && stack.innerbox.bottom == 0)
        << "the inner box is emptied";
  }
}
