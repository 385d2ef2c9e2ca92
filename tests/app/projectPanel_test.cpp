// The project panel on the window layer's test desktop: its menu tables
// (recent file sets, recent projects, projections), new projects (blank,
// from a recent file set, a missing file, a web base map), save and save as
// with their failures, the zip judged by unzip and opened again, and the
// projection entries with the EPSG chooser.
#include "app/r_projectPanel.h"
#include "utilities/tabs/r_copyPanel.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "coords/r_LL.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tests/common/kvtest.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

std::string ppDrawing(const std::string& path, double x0) {
  TgobArray g;
  g.add(o_point, Txyvalues{{x0, 200000}});
  g.add(o_point, Txyvalues{{x0 + 100, 200100}});
  EXPECT_TRUE(SaveDraFile(g, path));
  return path;
}

// The captions of a menu tree's children.
std::vector<std::string> ppCaptions(const TmenuItem3& m) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < m.count(); ++i) out.push_back(m.getMi(i)->caption);
  return out;
}

bool ppHas(const TmenuItem3& m, const std::string& caption) {
  const auto c = ppCaptions(m);
  return std::find(c.begin(), c.end(), caption) != c.end();
}

// A form holding the panel over an empty project; every seam records what
// reached it and the pickers answer `pick`.
class ProjectPanelTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    project = std::make_unique<Tproject>(&view, nullptr);
    p = project.get();
    // The recent-files store is kept on disk, as a user's is: files that
    // earlier tests of this executable recorded would show in the menus.
    const TStrings& left = createRecent().getGroup("layers");
    for (const std::string& f : std::vector<std::string>(left.begin(), left.end()))
      recent->remove("layers", f);
    ASSERT_TRUE(recent->getGroup("layers").empty());
    dir = kvtest::freshDir("projpanel");
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 300, 600);
    panel = new TprojectPanel(form.get());
    panel->SetBounds(0, 0, 300, 560);
    panel->onMessage = [this](const std::string& m) { messages.push_back(m); };
    panel->onPick = [this](int32_t, int32_t, const std::string& group, int32_t type, bool save,
                           bool, std::string& file, std::string& table) {
      offered.push_back(file);
      groups.push_back(group + (save ? " save " : " open ") + std::to_string(type));
      file = pick;
      table.clear();
      return !pick.empty();
    };
    panel->onOpenProject = [this](const std::string& f) { opened.push_back(f); };
    panel->onStatus = [this](const std::string& s) { statuses.push_back(s); };
    panel->onProjectChanged = [this](Tcontrol*) { ++changes; };
    panel->onSetView = [this](double x, double y, double s) { views.push_back({x, y, s}); };
    panel->showZipMessage = false;
    form->Show();
    kvpage::pump();
    panel->reenter();
  }
  void TearDown() override {
    projectWriteCheck = nullptr;
    form.reset();
    project.reset();
    freeRecent();
    kvpage::PageTest::TearDown();
  }
  TmenuItem3& rowMenu(int32_t row) { return *panel->sideMenu->find(row)->menu; }
  void populate(int32_t row) { panel->doPopulate(panel->sideMenu->find(row)); }
  void run(int32_t row, int32_t id, TmenuItem3* entry = nullptr) {
    panel->command(row, id, entry, 100, 100);
  }
  bool changedMark() { return settings().readString("settings", "changed", "no") == "yes"; }

  Tview view;
  Tproject* p = nullptr;
  std::unique_ptr<Tform> form;
  TprojectPanel* panel = nullptr;
  std::string dir, pick;
  std::vector<std::string> messages, offered, groups, opened, statuses;
  std::vector<std::array<double, 3>> views;
  int changes = 0;
};

} // namespace

TEST(ProjectPanelUnits, RecentCaptionsAndEpsgTypes) {
  struct Case {
    const char* id;
    const char* entry;
    const char* caption;
  } cases[] = {
      {"cap-1 plain file", "/maps/roads.dra", "/maps/roads.dra"},
      {"cap-2 folder and one name", "/maps/|roads.shp", "/maps/ - roads.shp"},
      {"cap-3 folder and several names", "/maps/|a.shp|b.shp", "/maps/ - .shp various"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(recentLayersCaption(c.entry), c.caption);
  }
  const std::pair<int32_t, int32_t> codes[] = {{2154, 500}, {2157, 67},  {4326, 101},  {27700, 0},
                                               {28992, 70}, {29902, 66}, {3857, 10000}};
  for (const auto& [code, type] : codes) EXPECT_EQ(projTypeOfEpsg(code), type) << code;
}

TEST_F(ProjectPanelTest, NewProjectMenuFollowsTheRecentLayers) {
  const std::string header = osText().wd("project", "Start project with") + ":";
  EXPECT_FALSE(ppHas(rowMenu(pp_rowNew), header)) << "no recent layers, no header";
  TmenuItem3& a = rowMenu(pp_rowNew);
  ASSERT_GE(a.count(), 13);
  EXPECT_EQ(a.getMi(0)->id, pp_blank);
  EXPECT_EQ(a.getMi(1)->id, -10);
  EXPECT_EQ(a.getMi(2)->id, 101);
  EXPECT_EQ(a.getMi(11)->id, 266);
  EXPECT_NE(a.find(pp_osm), nullptr);
  // The tile services are not built: the entry shows disabled and says so;
  // bound without servers, there is no entry.
  ASSERT_NE(a.find(pp_wmts), nullptr);
  EXPECT_FALSE(a.find(pp_wmts)->enabled);
  EXPECT_NE(a.find(pp_wmts)->hint.find("not available yet"), std::string::npos);

  // A folder with two drawings as a recent file set: one layer of both.
  fs::create_directories(dir + "set");
  ppDrawing(dir + "set/a.dra", 451000);
  ppDrawing(dir + "set/b.dra", 452000);
  const std::string entry = dir + "set/|a.dra|b.dra";
  recent->add("layers", entry);
  panel->reenter();
  ASSERT_TRUE(ppHas(rowMenu(pp_rowNew), header));
  TmenuItem3* e = nullptr;
  for (auto& m : rowMenu(pp_rowNew).items)
    if (m->hint == entry) e = m.get();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->caption, dir + "set/ - .dra " + osText().wd("general", "various"));
  p->title = "old";
  run(pp_rowNew, pp_recentLayers, e);
  EXPECT_TRUE(messages.empty()) << messages[0];
  ASSERT_EQ(p->layers->count(), 1);
  EXPECT_EQ(p->title, "");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(statuses.back(), osText().wd("project", "New project"));
}

TEST_F(ProjectPanelTest, BlankMissingFileAndWebBaseMap) {
  p->title = "Parish";
  p->layers->add(ppDrawing(dir + "roads.dra", 451000));
  // A recent file that is gone: a message, nothing changed.
  TmenuItem3 gone;
  gone.hint = dir + "gone.dra";
  run(pp_rowNew, pp_recentLayers, &gone);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], osText().wd("general", "file not found") + ": \"" + dir + "gone.dra\"");
  EXPECT_EQ(p->title, "Parish");
  EXPECT_EQ(changes, 0);

  // Open Street Map keeps the layers and goes under them.
  run(pp_rowNew, pp_osm);
  ASSERT_EQ(p->layers->count(), 2);
  EXPECT_EQ(p->layers->getLayer(1)->name, "roads");
  EXPECT_EQ(p->title, "Parish");
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0], (std::array<double, 3>{250000, 250000, 10000}));
  EXPECT_EQ(changes, 1);

  // Blank empties the project.
  run(pp_rowNew, pp_blank);
  EXPECT_EQ(p->layers->count(), 0);
  EXPECT_EQ(p->title, "");
  EXPECT_EQ(changes, 2);
}

TEST_F(ProjectPanelTest, SaveAsRecentOpenAndReload) {
  p->title = "Parish";
  p->layers->add(ppDrawing(dir + "roads.dra", 451000));
  populate(pp_rowSave);
  EXPECT_FALSE(rowMenu(pp_rowSave).find(pp_save)->enabled) << "no file yet";
  pick = dir + "parish.geo";
  setChanged();
  run(pp_rowSave, pp_saveAs);
  ASSERT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(groups.back(), "project save 17");
  EXPECT_TRUE(osFiles().FileExists(dir + "parish.geo"));
  EXPECT_EQ(p->fname, dir + "parish.geo");
  EXPECT_EQ(statuses.back(), dir + "parish.geo");
  EXPECT_FALSE(changedMark());
  populate(pp_rowSave);
  EXPECT_TRUE(rowMenu(pp_rowSave).find(pp_save)->enabled);
  EXPECT_EQ(rowMenu(pp_rowSave).find(pp_save)->caption,
            osText().wd("project", "Save project") + "|" + dir + "parish.geo");

  // "Save project" writes the same file again.
  p->title = "Parish 2";
  run(pp_rowSave, pp_save);
  ASSERT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(panel->nameedit->text(), "Parish 2");

  // The project is offered as a recent project and opens from there.
  populate(pp_rowOpen);
  TmenuItem3* r = rowMenu(pp_rowOpen).find(pp_recentProject);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->hint, dir + "parish.geo");
  run(pp_rowOpen, pp_recentProject, r);
  EXPECT_EQ(opened, (std::vector<std::string>{dir + "parish.geo"}));
  EXPECT_EQ(panel->key, dir + "parish.geo");
  // Browsing opens the picked file; a cancelled picker opens nothing.
  pick = dir + "other.geo";
  run(pp_rowOpen, pp_browse);
  EXPECT_EQ(groups.back(), "projects open 17");
  pick.clear();
  run(pp_rowOpen, pp_browse);
  EXPECT_EQ(opened.size(), 2u);

  // What was saved loads back.
  run(pp_rowNew, pp_blank);
  ASSERT_TRUE(p->LoadFromFile(dir + "parish.geo"));
  EXPECT_EQ(p->title, "Parish 2");
  EXPECT_EQ(p->layers->count(), 1);
}

TEST_F(ProjectPanelTest, FailingSaveIsReportedAndChangesNothing) {
  p->title = "Parish";
  pick = dir + "parish.geo";
  run(pp_rowSave, pp_saveAs);
  ASSERT_TRUE(messages.empty()) << messages[0];
  const size_t statusCount = statuses.size();

  const std::string ro = dir + "locked/";
  fs::create_directories(ro);
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  // Root writes into any folder: the write check refuses it as the folder would.
  if (geteuid() == 0)
    projectWriteCheck = [ro](const std::string& f) { return f.rfind(ro, 0) != 0; };
  struct Case {
    const char* id;
    int32_t entry;
  } cases[] = {{"fail-1 save as", pp_saveAs}, {"fail-2 save", pp_save}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    messages.clear();
    if (c.entry == pp_save) p->originalFileName = ro + "parish.geo";
    pick = ro + "parish.geo";
    setChanged();
    run(pp_rowSave, c.entry);
    ASSERT_EQ(messages.size(), 1u) << "a failed save is reported";
    EXPECT_NE(messages[0].find(osText().wd("project", "The project could not be saved")),
              std::string::npos);
    EXPECT_EQ(panel->lastError, messages[0]);
    EXPECT_EQ(p->fname, dir + "parish.geo");
    EXPECT_EQ(statuses.size(), statusCount);
    EXPECT_TRUE(changedMark());
    EXPECT_FALSE(osFiles().FileExists(ro + "parish.geo"));
  }
  // A zip whose project cannot be written is reported too, and leaves no zip.
  messages.clear();
  projectWriteCheck = [](const std::string&) { return false; };
  pick = dir + "parish.zip";
  run(pp_rowSave, pp_zip);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(osText().wd("project", "The project could not be zipped completely")),
            std::string::npos);
  EXPECT_FALSE(osFiles().FileExists(dir + "parish.zip"));
  chmod(ro.c_str(), 0755);
}

TEST_F(ProjectPanelTest, ZipPassesUnzipAndOpensUnpacked) {
  KV_NEED_TOOL("unzip");
  fs::create_directories(dir + "work/data");
  p->title = "Zipped";
  p->layers->add(ppDrawing(dir + "work/data/roads.dra", 451000));
  pick = dir + "work/parish.geo";
  run(pp_rowSave, pp_saveAs);
  ASSERT_TRUE(messages.empty()) << messages[0];

  pick = dir + "parish.zip";
  run(pp_rowSave, pp_zip);
  ASSERT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(offered.back(), dir + "work/parish.zip") << "the project's name, ending in zip";
  EXPECT_EQ(groups.back(), "zipped project save 25");
  const auto t = kvtest::runTool({"unzip", "-t", dir + "parish.zip"});
  ASSERT_EQ(t.exitCode, 0) << t.out << t.err;
  const std::string out = kvtest::freshDir("projpanel-unzipped");
  const auto u = kvtest::runTool({"unzip", "-q", dir + "parish.zip", "-d", out});
  ASSERT_EQ(u.exitCode, 0) << u.err;
  std::string geo;
  for (const auto& e : fs::recursive_directory_iterator(out))
    if (e.path().extension() == ".geo") geo = e.path().string();
  ASSERT_FALSE(geo.empty());
  // Move the original away so the unpacked project can only use its own copies.
  fs::rename(dir + "work", dir + "moved");
  run(pp_rowNew, pp_blank);
  ASSERT_TRUE(p->LoadFromFile(geo));
  EXPECT_EQ(p->title, "Zipped");
  ASSERT_EQ(p->layers->count(), 1);
  Tlayer* l = p->layers->getLayer(0);
  EXPECT_EQ(l->a.size(), 1u) << "the layer's drawing came with the zip";
  EXPECT_TRUE(!l->missingFiles || l->missingFiles->empty());
}

TEST_F(ProjectPanelTest, ProjectionEntriesAndEpsgChooser) {
  struct Case {
    const char* id;
    int32_t entry, type, epsg;
  } cases[] = {
      {"proj-1 OS grid", 98, 0, 27700},
      {"proj-2 Irish grid", 66, 66, 29902},
      {"proj-3 ITM", 67, 67, 2157},
      {"proj-4 RD New", 70, 70, 28992},
      {"proj-5 Lambert-93", 500, 500, 2154},
      {"proj-6 pseudo-Mercator", 69, 69, 3857},
      {"proj-7 latitude and longitude", 101, 101, 4326},
      {"proj-8 undefined", 99, 99, 0},
  };
  populate(pp_rowProjection);
  EXPECT_TRUE(ppHas(rowMenu(pp_rowProjection), "WGS84 Psuedo-Mercator"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    p->projType = 1234;
    run(pp_rowProjection, c.entry);
    EXPECT_EQ(p->projType, c.type);
    EXPECT_EQ(p->layers->epsgCode, c.epsg);
    EXPECT_EQ(panel->sideMenu->find(pp_rowProjection)->leftText,
              c.type == 0 ? osText().wd("projection", "Ordnance Survey National Grid")
                          : projString(c.type, c.epsg));
  }
  // The chooser: cancelled changes nothing; 27700 confirmed is the OS grid.
  int32_t answer = 0, shownWith = -1;
  panel->onChooseEpsg = [&](int32_t, int32_t, int32_t& code) {
    shownWith = code;
    if (answer == 0) return false;
    code = answer;
    return true;
  };
  run(pp_rowProjection, pp_epsg);
  EXPECT_EQ(shownWith, 0);
  EXPECT_EQ(p->projType, 99);
  answer = 27700;
  run(pp_rowProjection, pp_epsg);
  EXPECT_EQ(p->projType, 0);
  EXPECT_EQ(p->layers->epsgCode, 27700);
  // The code is offered again as a recent code, which sets type 10000.
  populate(pp_rowProjection);
  TmenuItem3* r = rowMenu(pp_rowProjection).find(27700);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->caption.rfind("EPSG 27700: ", 0), 0u) << r->caption;
  EXPECT_TRUE(rowMenu(pp_rowProjection).find(pp_epsg)->endOfGroup);
  run(pp_rowProjection, 27700);
  EXPECT_EQ(p->projType, 10000);
  EXPECT_EQ(p->layers->epsgCode, 27700);
}

TEST_F(ProjectPanelTest, ReloadLastNeedsTwoProjects) {
  int reloads = 0;
  panel->onReloadLast = [&] { ++reloads; };
  p->projectStack = {dir + "a.geo"};
  panel->doReloadLast(nullptr);
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(changes, 0);
  p->projectStack.push_back(dir + "b.geo");
  panel->doReloadLast(nullptr);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(ProjectPanelTest, EditsReachTheProject) {
  // The title edit reports a user's edit (not one set by code) through its change event.
  std::vector<std::string> tokens;
  panel->onToken = [&](const std::string& t, const std::string& v) {
    tokens.push_back(t + "=" + v);
  };
  panel->nameedit->setText("Survey");
  panel->doClick(panel->nameedit);
  EXPECT_EQ(p->title, "Survey");
  panel->memo->setBartext("first|second"); // the memo reports its change itself
  EXPECT_EQ(p->notes, panel->memo->bartext());
  EXPECT_EQ(tokens, (std::vector<std::string>{"projectName=Survey", "projectNotes=" + p->notes}));
  panel->copyMemo->setBarText("Crown copyright");
  EXPECT_EQ(p->layers->copyrightmessages, "Crown copyright");
  // Showing the project does not write back through the edits.
  p->title = "Other";
  panel->reenter();
  EXPECT_EQ(panel->nameedit->text(), "Other");
  EXPECT_EQ(p->title, "Other");
}

TEST_F(ProjectPanelTest, NewProjectFromPickedFiles) {
  ppDrawing(dir + "a.dra", 451000);
  ppDrawing(dir + "b.dra", 452000);
  int navigations = 0;
  panel->onFirstNavigate = [&] { ++navigations; };
  p->title = "Old";
  // A cancelled picker changes nothing.
  run(pp_rowNew, 100 + file_dra);
  EXPECT_EQ(groups.back(), "layers open 1");
  EXPECT_EQ(p->title, "Old");
  EXPECT_EQ(changes, 0);
  // Two drawings picked: a new project with one layer over both.
  pick = dir + "|a.dra|b.dra";
  run(pp_rowNew, 100 + file_dra);
  ASSERT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(p->title, "");
  ASSERT_EQ(p->layers->count(), 1);
  EXPECT_EQ(navigations, 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(ProjectPanelTest, GpxOutsideTheGridStartsALatLongProject) {
  // A track in New York, outside the National Grid's area.
  kvtest::writeFile(dir + "track.gpx", "<gpx/>");
  const auto saved = readGpx;
  readGpx = [](TgobArray& g, const std::string&) {
    g.add(o_line, Txyvalues{{-74.0, 40.7}, {-73.9, 40.8}});
    return true;
  };
  getLL2().setProj(0);
  TmenuItem3 e;
  e.hint = dir + "track.gpx";
  run(pp_rowNew, pp_recentLayers, &e);
  EXPECT_EQ(p->projType, 101);
  EXPECT_EQ(p->layers->epsgCode, 4326);
  EXPECT_TRUE(p->layers->fIsLl);
  readGpx = saved;
  getLL2().setProj(0);
}
