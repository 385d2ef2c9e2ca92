// The Live layer panel and the live layer reports: saves judged by ogrinfo,
// the previous version kept in its own format and retrieved, failed saves,
// session files, the rows an empty live layer disables, the summary lines and
// the CSV read back by Python's csv module.
#include "app/r_livePanel.h"

#include <filesystem>
#include <fstream>

#include <map>
#include <sstream>
#include <gtest/gtest.h>

#include "app/r_liveReport.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tests/common/kvtest.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

TmenuItem3* lpEntry(TmenuItem3& m, int64_t id) {
  for (int32_t i = 0; i < m.count(); ++i)
    if (m.getMi(i)->id == id) return m.getMi(i);
  return nullptr;
}

std::string lpFeatureCount(const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-so", "-al", file});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const size_t at = r.out.find("Feature Count: ");
  return at == std::string::npos ? r.out : r.out.substr(at, r.out.find('\n', at) - at);
}

void lpWriteBytes(const std::string& path, size_t n) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << std::string(n, 'x');
}

// A form holding the panel over a project whose live layer starts empty; the
// session folder is a fresh folder and every message is recorded.
class LivePanelTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    project = std::make_unique<Tproject>(&view, nullptr);
    p = project.get();
    p->layers->epsgCode = 27700;
    createRecent();
    dir = kvtest::freshDir("livepanel");
    session = kvtest::freshDir("livesession");
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 300, 600);
    panel = new TlivelayerPanel(form.get(), p);
    panel->sessionDir = session;
    panel->SetBounds(0, 0, 300, 560);
    panel->onMessage = [this](const std::string& m) { messages.push_back(m); };
    panel->onPick = [this](int32_t, int32_t, bool, const std::vector<int32_t>&, std::string& f) {
      f = pick;
      return !pick.empty();
    };
    panel->onDrawmanCommand = [this](int32_t c) {
      commands.push_back(c);
      if (c == 1) live().clearObjects();
    };
    form->Show();
    kvpage::pump();
  }
  void TearDown() override {
    form.reset();
    project.reset();
    freeRecent();
    kvpage::PageTest::TearDown();
  }
  TgobArray& live() { return p->live->liveG(); }
  void points(int32_t n) {
    for (int32_t i = 0; i < n; i++) live().add(o_point, Txyvalues{{350000.0 + i * 10, 420000}});
  }
  TmenuItem3& rowMenu(int32_t row) {
    Tsidemenuitem* r = panel->sidemenu->find(row);
    panel->doPopulate(r);
    return *r->menu;
  }
  bool rowEnabled(int32_t row) { return panel->sidemenu->find(row)->enabled(); }

  Tview view;
  Tproject* p = nullptr;
  std::unique_ptr<Tform> form;
  TlivelayerPanel* panel = nullptr;
  std::string dir, session, pick;
  std::vector<std::string> messages;
  std::vector<int32_t> commands;
};

} // namespace

// Shapefiles and GeoPackages show their objects in ogrinfo; a drawing file
// loads back with its objects.
TEST_F(LivePanelTest, SavesAreReadByOgrinfoAndDrawingsReload) {
  KV_NEED_TOOL("ogrinfo");
  points(3);
  const struct {
    const char* id;
    const char* name;
  } cases[] = {{"save-1 shapefile", "live.shp"}, {"save-2 geopackage", "live.gpkg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    pick = dir + c.name;
    ASSERT_TRUE(panel->command(lvp_rowSave, lvp_browseSave, nullptr, 10, 10)) << panel->lastError;
    EXPECT_EQ(lpFeatureCount(pick), "Feature Count: 3");
  }
  pick = dir + "live.dra";
  ASSERT_TRUE(panel->command(lvp_rowSave, lvp_browseSave, nullptr, 10, 10));
  ASSERT_TRUE(panel->command(lvp_rowClear, lvp_rowClear, nullptr, 0, 0));
  EXPECT_EQ(live().count(), 0);
  TmenuItem3* recentDra = nullptr;
  TmenuItem3& load = rowMenu(lvp_rowLoad);
  for (int32_t i = 0; i < load.count(); i++)
    if (load.getMi(i)->id == lvp_recent && load.getMi(i)->hint == pick) recentDra = load.getMi(i);
  ASSERT_NE(recentDra, nullptr) << "the saved file is a recent live file";
  ASSERT_TRUE(panel->command(lvp_rowLoad, lvp_recent, recentDra, 0, 0));
  EXPECT_EQ(live().count(), 3);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// The features of each geometry of a file as ogrinfo counts them
// ("Line String 1 Point 1 Polygon 1"), tables without geometry and GPX's
// point layers of tracks and routes left out.
std::string lpGeometryCounts(const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-ro", "-so", "-al", file});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, int> byGeometry;
  std::istringstream in(r.out);
  std::string line, geometry;
  bool counted = true;
  while (std::getline(in, line)) {
    if (line.rfind("Layer name: ", 0) == 0) counted = line.find("_points") == std::string::npos;
    if (line.rfind("Geometry: ", 0) == 0) geometry = line.substr(10);
    if (counted && line.rfind("Feature Count: ", 0) == 0)
      byGeometry[geometry] += std::stoi(line.substr(15));
  }
  std::string out;
  for (const auto& [g, n] : byGeometry)
    if (n > 0 && g != "None") out += (out.empty() ? "" : " ") + g + " " + std::to_string(n);
  return out;
}

// A polygon, a line and a point saved from the panel arrive in every
// format its picker offers, each type where the Vector section's export and
// a script put it: a shapefile set a type.
TEST_F(LivePanelTest, EveryTypeArrivesInEveryFormat) {
  KV_NEED_TOOL("ogrinfo");
  live().add(o_polyGon, TpolyXyValues{{{350000, 420000},
                                       {350000, 420100},
                                       {350100, 420100},
                                       {350100, 420000},
                                       {350000, 420000}}});
  live().add(o_line, TpolyXyValues{{{350000, 420000}, {350200, 420050}}});
  points(1);
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files; // file, its counts
  } cases[] = {
      {"live.shp",
       {{"live.shp", "Polygon 1"},
        {"live-lines.shp", "Line String 1"},
        {"live-points.shp", "Point 1"}}},
      {"live.gpkg", {{"live.gpkg", "Line String 1 Point 1 Polygon 1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pick = dir + c.name;
    ASSERT_TRUE(panel->command(lvp_rowSave, lvp_browseSave, nullptr, 10, 10)) << panel->lastError;
    for (const auto& [file, counts] : c.files)
      EXPECT_EQ(lpGeometryCounts(dir + file), counts) << file;
  }
}

// Saving over a shapefile keeps the old one with its companions as
// "prior.shp" in the session folder; "Retrieve prior version of" loads it.
TEST_F(LivePanelTest, SavingOverAShapefileKeepsItForRetrieval) {
  KV_NEED_TOOL("ogrinfo");
  const std::string target = dir + "roads.shp";
  points(2);
  ASSERT_TRUE(panel->save(target));
  EXPECT_EQ(lpEntry(rowMenu(lvp_rowLoad), lvp_prior), nullptr) << "nothing saved over yet";

  points(3);
  ASSERT_TRUE(panel->save(target));
  EXPECT_EQ(lpFeatureCount(target), "Feature Count: 5");
  for (const char* ext : {".shp", ".shx", ".dbf"})
    EXPECT_TRUE(fs::exists(session + "prior" + ext)) << ext;
  EXPECT_FALSE(fs::exists(session + "prior.dra")) << "no drawing file holding a shapefile";
  EXPECT_EQ(lpFeatureCount(session + "prior.shp"), "Feature Count: 2");

  TmenuItem3* prior = lpEntry(rowMenu(lvp_rowLoad), lvp_prior);
  ASSERT_NE(prior, nullptr);
  EXPECT_EQ(prior->caption, osText().wd("general", "Retrieve prior version of") + ": " + target);
  ASSERT_TRUE(panel->command(lvp_rowLoad, lvp_prior, prior, 0, 0));
  EXPECT_EQ(live().count(), 2) << "the old shapefile is back";
  EXPECT_EQ(recent->lastLiveLayer, target);

  // A GeoPackage saved over is kept as "prior.gpkg" and replaces the
  // shapefile's prior files.
  const std::string gpkg = dir + "roads.gpkg";
  ASSERT_TRUE(panel->save(gpkg));
  points(1);
  ASSERT_TRUE(panel->save(gpkg));
  EXPECT_TRUE(fs::exists(session + "prior.gpkg"));
  EXPECT_FALSE(fs::exists(session + "prior.shp"));
  EXPECT_EQ(lpFeatureCount(session + "prior.gpkg"), "Feature Count: 2");
}

// A save that cannot write answers false with a message; an invalid name
// writes nothing.
TEST_F(LivePanelTest, FailedSavesAnswerFalse) {
  points(1);
  fs::create_directories(dir + "folder.dra");
  EXPECT_FALSE(panel->save(dir + "folder.dra")) << "a folder in the way";
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("cannot save"), std::string::npos) << messages[0];

  EXPECT_FALSE(panel->save(dir + "missing/x.dra"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "invalid filename: \"" + dir + "missing/x.dra\"");
  EXPECT_FALSE(fs::exists(dir + "missing"));

  pick.clear();
  EXPECT_FALSE(panel->command(lvp_rowSave, lvp_browseSave, nullptr, 0, 0)) << "cancelled picker";
  EXPECT_EQ(messages.size(), 2u);
}

// Session files of 50 bytes or less count as absent.
TEST_F(LivePanelTest, SmallSessionFilesCountAsAbsent) {
  settings().writestring("live", "last saved", dir + "old.dra");
  const struct {
    const char* id;
    size_t bytes;
    bool offered;
  } cases[] = {
      {"sess-1 empty", 0, false}, {"sess-2 50 bytes", 50, false}, {"sess-3 51 bytes", 51, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    lpWriteBytes(session + "prior live layer.dra", c.bytes);
    lpWriteBytes(session + "prior.dra", c.bytes);
    TmenuItem3& m = rowMenu(lvp_rowLoad);
    EXPECT_EQ(lpEntry(m, lvp_lastSession) != nullptr, c.offered);
    EXPECT_EQ(lpEntry(m, lvp_prior) != nullptr, c.offered);
    EXPECT_EQ(liveSessionFileUsable(session + "prior.dra"), c.offered);
  }
  EXPECT_FALSE(liveSessionFileUsable(session + "none.dra"));
  EXPECT_FALSE(liveSessionFileUsable(session)) << "a folder";
}

// Rows 1, 2, 10 and 12 need objects; row 14 an undo step; "Select all" waits
// for the selection page and says so; the others are always enabled.
TEST_F(LivePanelTest, EmptyLiveLayerDisablesItsRows) {
  const struct {
    int32_t row;
    bool whenEmpty, withObjects;
  } rows[] = {{lvp_rowProps, true, true},     {lvp_rowClear, false, true},
              {lvp_rowLoad, true, true},      {lvp_rowSave, false, true},
              {lvp_rowExtract, false, true},  {lvp_rowSelectAll, false, false},
              {lvp_rowHistory, false, false}, {lvp_rowMarkers, true, true},
              {lvp_rowReport, false, true}};
  panel->updateButtons();
  for (const auto& r : rows) EXPECT_EQ(rowEnabled(r.row), r.whenEmpty) << "empty, row " << r.row;
  points(1);
  panel->updateButtons();
  for (const auto& r : rows)
    EXPECT_EQ(rowEnabled(r.row), r.withObjects) << "objects, row " << r.row;
  Tsidemenuitem* selectAll = panel->sidemenu->find(lvp_rowSelectAll);
  ASSERT_NE(selectAll, nullptr);
  EXPECT_NE(selectAll->Hint().find("not available yet"), std::string::npos) << selectAll->Hint();
  panel->onSelectAll = [] {};
  panel->updateButtons();
  EXPECT_TRUE(rowEnabled(lvp_rowSelectAll)) << "bound: enabled with objects";
  panel->onSelectAll = nullptr;
  ASSERT_TRUE(panel->command(lvp_rowClear, lvp_rowClear, nullptr, 0, 0));
  EXPECT_EQ(commands, std::vector<int32_t>{1});
  EXPECT_FALSE(rowEnabled(lvp_rowClear)) << "cleared by the drawing manager's command 1";
}

// A recent file that no longer exists is reported and leaves the live layer.
TEST_F(LivePanelTest, MissingRecentFileIsReported) {
  points(2);
  TmenuItem3 entry;
  entry.hint = dir + "gone.dra";
  EXPECT_FALSE(panel->command(lvp_rowLoad, lvp_recent, &entry, 0, 0));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], osText().wd("general", "file not found") + ": \"" + dir + "gone.dra\"");
  EXPECT_EQ(live().count(), 2);
}

// ---------------------------------------------------------------------------
// Reports

namespace {

TreportLine lpLine(const std::string& value, int32_t polys, double area, int32_t lines,
                   double length, int32_t points, int32_t texts) {
  TreportLine l;
  l.value = value;
  l.item.polycnt = polys;
  l.item.area = area;
  l.item.linecnt = lines;
  l.item.linelength = length;
  l.item.pointcnt = points;
  l.item.textcnt = texts;
  l.item.cnt = polys + lines + points + texts;
  return l;
}

std::string lpPython() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

} // namespace

TEST(LiveReport, SummaryLinesAndTotals) {
  const std::vector<TreportLine> report = {lpLine("total", 2, 20000, 1, 12.5, 0, 0),
                                           lpLine("oak wood", 2, 20000, 0, 0, 0, 0),
                                           lpLine("hedge", 0, 0, 1, 12.5, 0, 0)};
  const std::string ha = osNumbers().DoubleToStr(2.0, 2), m = osNumbers().DoubleToStr(12.5, 2);
  const std::vector<std::string> withTotals = liveReportLines(report, "style name", true);
  ASSERT_EQ(withTotals.size(), 4u);
  EXPECT_EQ(withTotals[0],
            "style name = \"oak wood\",  " + liveCountPhrase(2, "polygon") + " " + ha + " ha");
  EXPECT_EQ(withTotals[1], "style name = hedge,  " + liveCountPhrase(1, "line") + "  " + m + "m");
  EXPECT_EQ(withTotals[2], osText().wd("live", "total number of polygons") + " =  2    " +
                               osText().wd("general", "area") + " = " + ha + " ha");
  EXPECT_EQ(liveCountPhrase(2, "polygon"), "2 " + osText().wd("general", "polygons"));
  EXPECT_EQ(liveCountPhrase(1, "polygon"), "1 " + osText().wd("general", "polygon"));
  EXPECT_EQ(liveReportLines(report, "object type", false).size(), 2u) << "no totals";
  EXPECT_TRUE(liveReportCsv({report[0]}).empty()) << "only the total: nothing to export";
}

// Polygons and points without lines: the columns value, polygon count,
// polygon hectares, points; Python's csv reads back a value holding a comma
// and a quote.
TEST(LiveReport, CsvColumnsAndQuotingReadByPython) {
  KV_NEED_TOOL("python3");
  const std::vector<TreportLine> report = {lpLine("total", 1, 15000, 0, 0, 2, 0),
                                           lpLine("Oak, \"old\"", 1, 15000, 0, 0, 0, 0),
                                           lpLine("gate", 0, 0, 0, 0, 2, 0)};
  const std::string file = kvtest::freshDir("livereport") + "report.csv";
  ASSERT_TRUE(liveWriteLines(file, liveReportCsv(report)));
  const auto r = kvtest::runTool({lpPython(), "-c",
                                  "import csv,sys\n"
                                  "with open(sys.argv[1], newline='') as f:\n"
                                  "  for row in csv.reader(f, strict=True): print('|'.join(row))\n",
                                  file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, osText().wd("live", "value") + "|" + osText().wd("live", "polygon count") + "|" +
                       osText().wd("live", "polygon hectares") + "|" +
                       osText().wd("live", "points") + "\n" + "Oak, \"old\"|1|" +
                       osNumbers().DoubleToStr(1.5, 2) + "|0\n" + "gate|0|" +
                       osNumbers().DoubleToStr(0.0, 2) + "|2\n");
  const std::string bytes = kvtest::readFile(file);
  EXPECT_NE(bytes.find("\r\n\"Oak, \"\"old\"\"\",1,"), std::string::npos) << bytes;
}

// The live layer's own report through TliveReport: by style name, and by
// object type without totals.
TEST_F(LivePanelTest, LiveReportOfTheLiveLayer) {
  live().add(o_polyGon, Txyvalues{{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}});
  live().add(o_polyGon, Txyvalues{{0, 0}, {150, 0}, {150, 100}, {0, 100}, {0, 0}});
  TliveReport r(form.get());
  r.setLive(p->live.get());
  EXPECT_EQ(r.fields.front().second, col_obtype);
  EXPECT_EQ(r.fields.size(), 5u + size_t(live().columns().count()));
  r.generateReport();
  ASSERT_EQ(r.list.size(), 1u) << "object type: one value, no totals";
  EXPECT_NE(
      r.list[0].find(liveCountPhrase(2, "polygon") + " " + osNumbers().DoubleToStr(2.0, 2) + " ha"),
      std::string::npos)
      << r.list[0];
  r.selectField(col_stylename);
  r.generateReport();
  ASSERT_EQ(r.list.size(), 2u);
  EXPECT_EQ(r.list[1].rfind(osText().wd("live", "total number of polygons") + " =  2", 0), 0u)
      << r.list[1];
  EXPECT_TRUE(r.exportEnabled());
}

// "Save as text report" writes the style report of the live drawing as CSV;
// a file that cannot be written is reported.
TEST_F(LivePanelTest, TextReportWritesTheStyleReport) {
  points(2);
  pick = dir + "styles.csv";
  ASSERT_TRUE(panel->command(lvp_rowReport, lvp_rowReport, nullptr, 0, 0)) << panel->lastError;
  const std::string bytes = kvtest::readFile(pick);
  EXPECT_NE(bytes.find("\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find(",2"), std::string::npos) << "two points of one style: " << bytes;
  fs::create_directories(dir + "in the way.csv");
  pick = dir + "in the way.csv";
  EXPECT_FALSE(panel->command(lvp_rowReport, lvp_rowReport, nullptr, 0, 0));
  EXPECT_EQ(messages.size(), 1u);
}
