// One drawing saved to every vector type through every road that saves
// objects: the live layer's save, the side bar's function key and the save
// as a layer, the Vector
// section's export, the utilities' shapefile save, a script run by the
// program, and the world map's writer for longitude/latitude. GDAL reads the
// same file whatever the road, and each object type arrives.
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "app/r_livePanel.h"
#include "app/r_sideBar.h"
#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_shp.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "layers/ui/r_projChoose.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tests/common/kvtest.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_combo.h"
#include "utilities/vector/r_LLpanel.h"
#include "utilities/vector/r_savePanel.h"
#include "utilities/vector/r_vecImport.h"
#include "utilities/vector/r_vecPanel.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A polygon, a line and a point, each with a text holding a line break,
// reals beyond 64-bit integers, an 18-digit and a 12-digit integer, a date
// and a text that is NULL, empty and "x".
void roadsDrawing(TgobArray& g) {
  Tcolumns& c = g.getColumns();
  c.Add(ftString, "note");
  c.Add(ftDouble, "big");
  c.Add(ftDouble, "neg");
  c.Add(ftDouble, "avogadro");
  c.Add(ftInteger, "nines");
  c.Add(ftInteger, "uprn");
  c.Add(ftDate, "day");
  c.Add(ftString, "blank");
  const TpolyXyValues shapes[] = {
      {{{451000, 206000}, {451000, 206300}, {451300, 206300}, {451300, 206000}, {451000, 206000}}},
      {{{451000, 206000}, {451100, 206050}, {451200, 206000}}},
      {{{451050, 206100}}}};
  const int32_t types[] = {o_polyGon, o_line, o_point};
  for (int k = 0; k < 3; ++k) {
    Tgob* ob = g.getItem(g.add(types[k], shapes[k]));
    ob->fcaption = "object " + std::to_string(k + 1);
    const TStrings values = {"first line\nsecond line",
                             "1e21",
                             "-1e21",
                             "6.02214076e23",
                             "999999999999999999",
                             std::to_string(100023336956 + k),
                             "2024/03/05"};
    for (size_t i = 0; i < values.size(); ++i) ob->setcol(int32_t(i), values[i]);
    if (k == 0)
      ob->setnull(7);
    else
      ob->setcol(7, k == 1 ? "" : "x");
  }
}

// ogrinfo's full report of every file of a save (a shapefile's sets
// together), with the folder taken out so that saves to other folders
// compare.
std::string ogrReport(const std::string& dir, const std::string& file) {
  std::string out;
  const std::string stem = file.substr(0, file.rfind('.'));
  std::vector<std::string> files = {file};
  if (file.ends_with(".shp")) files = {file, stem + "-lines.shp", stem + "-points.shp"};
  for (const std::string& f : files) {
    if (!fs::exists(dir + f)) continue;
    const kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-ro", "-al", dir + f});
    EXPECT_EQ(r.exitCode, 0) << f << ": " << r.err;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("INFO: Open of", 0) == 0 || line.rfind("      using driver", 0) == 0 ||
          std::regex_search(line, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
        continue; // the moment a file was made
      for (size_t at = line.find(dir); at != std::string::npos; at = line.find(dir))
        line.erase(at, dir.size());
      out += line + "\n";
    }
  }
  return out;
}

// The geometries of a report by kind ("LINESTRING 1 POINT 1 POLYGON 1").
std::string kindsOf(const std::string& report) {
  std::map<std::string, int> n;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 3 || line[0] != ' ' || line[1] != ' ' || !std::isupper(uint8_t(line[2])))
      continue;
    const std::string kind = line.substr(2, line.find_first_of(" (", 2) - 2);
    if (kind == "POINT" || kind == "LINESTRING" || kind == "POLYGON" || kind == "MULTIPOLYGON" ||
        kind == "MULTILINESTRING")
      ++n[kind];
  }
  std::string out;
  for (const auto& [k, c] : n) out += (out.empty() ? "" : " ") + k + " " + std::to_string(c);
  return out;
}

class SaveRoads : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    // the program's own EPSG data, as the script's run has it
    epsgDatabasePath() = KV_EPSG_DB_APP;
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    project = std::make_unique<Tproject>(&view, nullptr);
    project->layers->epsgCode = 27700;
    createRecent();
    root = kvtest::freshDir("saveroads");
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 800, 600);
    panel = new TlivelayerPanel(form.get(), project.get());
    panel->sessionDir = kvtest::freshDir("saveroads-session");
    panel->SetBounds(0, 0, 300, 560);
    panel->onMessage = [this](const std::string& m) { messages.push_back(m); };
    panel->onPick = [this](int32_t, int32_t, bool, const std::vector<int32_t>&, std::string& f) {
      f = pick;
      return !pick.empty();
    };
    section = std::make_unique<Tvecpanel>(form.get(), nullptr);
    section->onMessage = [this](const std::string& m) { messages.push_back(m); };
    toolsIni = std::make_unique<TZQini>(kvtest::freshDir("saveroads-tools") + "tool options.ini");
    bar = std::make_unique<kvpage::PageHost>(
        [this](Tcontrol* owner) {
          side = new TsidePanel(owner, project.get(), toolsIni.get(), TsideHooks{});
          return side;
        },
        290, 700, "Map");
    form->Show();
    kvpage::pump();
    // the live layer holds the drawing as the script's "load live layer" reads it
    TgobArray g;
    roadsDrawing(g);
    source = root + "source.dra";
    TwriteDra w;
    ASSERT_TRUE(w.write(g, source)) << w.err();
    project->live->load(source);
    ASSERT_EQ(project->live->liveG().count(), 3);
  }
  void TearDown() override {
    bar.reset();
    section.reset();
    form.reset();
    project.reset();
    freeRecent();
    kvpage::PageTest::TearDown();
  }
  std::string folder(const std::string& road) {
    const std::string d = root + road + "/";
    fs::create_directories(d);
    return d;
  }
  // The export in the British National Grid, or with an EPSG code.
  bool exportAs(int32_t type, int32_t epsg, const std::string& out) {
    if (!section->startExport(type, source)) return false;
    TexportPanel& p = *section->exportPanel;
    if (p.projBox) {
      p.projBox->setselid(epsg ? p_epsg : 0);
      p.doClick(p.projBox);
      if (epsg) {
        p.epsgBox->setCode(epsg);
        p.doClick(p.epsgBox);
      }
    }
    p.fname = out;
    return p.doExport();
  }

  Tview view;
  std::unique_ptr<Tproject> project;
  std::unique_ptr<Tform> form;
  TlivelayerPanel* panel = nullptr;
  std::unique_ptr<Tvecpanel> section;
  std::unique_ptr<TZQini> toolsIni;
  std::unique_ptr<kvpage::PageHost> bar;
  TsidePanel* side = nullptr;
  std::string root, source, pick;
  std::vector<std::string> messages;
};

struct RoadFormat {
  int32_t type;
  const char* name;
  const char* kinds; // as GDAL reads them; empty where it reads none
};

// Every type every road writes (GML and GeoJSON have no writer here).
const RoadFormat kRoadFormats[] = {
    {file_shp, "d.shp", "LINESTRING 1 POINT 1 POLYGON 1"},
    {file_gpkg, "d.gpkg", "LINESTRING 1 POINT 1 POLYGON 1"},
    {file_kml, "d.kml", "LINESTRING 1 POINT 1 POLYGON 1"},
    {file_mif, "d.mif", "LINESTRING 1 POINT 1 POLYGON 1"},
    {file_dxf, "d.dxf", ""},
    {file_gpx, "d.gpx", ""},
    {file_csv, "d.csv", ""},
    {file_dra, "d.dra", ""},
};

} // namespace

TEST_F(SaveRoads, EveryRoadWritesTheSameFileWithEveryType) {
  KV_NEED_TOOL("ogrinfo");
  // the script, run by the program, is the road the others are held to
  const std::string scriptDir = folder("script");
  std::string script = "command=load live layer\nfilename=" + source + "\n";
  for (const RoadFormat& f : kRoadFormats) {
    script += "command=save live layer\nfilename=" + scriptDir + f.name + "\n";
    // a selection acted on in a drawing file, the result written as the target's type
    script += "command=select\nfilename=" + source + "\ntarget=" + scriptDir + "sel-" + f.name +
              "\ncriteria=note== none\n";
  }
  ASSERT_TRUE(kvtest::writeFile(scriptDir + "save.script", script));
  const std::string home = kvtest::freshDir("saveroads-home");
  const kvtest::ToolResult run = kvtest::runTool(
      {"env", "-u", "DISPLAY", "HOME=" + home, "XDG_CONFIG_HOME=" + home + ".config",
       "XDG_DATA_HOME=" + home + ".local/share", "XDG_STATE_HOME=" + home + ".local/state",
       "XDG_CACHE_HOME=" + home + ".cache", "TMPDIR=" + home, KORVANE5_EXE, "--script",
       scriptDir + "save.script"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  using Road = std::function<bool(const RoadFormat&, const std::string&)>;
  const std::vector<std::pair<const char*, Road>> roads = {
      {"live-panel",
       [&](const RoadFormat&, const std::string& file) {
         pick = file;
         return panel->command(lvp_rowSave, lvp_browseSave, nullptr, 10, 10);
       }},
      {"side-bar-key",
       [&](const RoadFormat&, const std::string& file) {
         recent->lastLiveLayer = file;
         side->doFkey(2);
         return fs::exists(file);
       }},
      {"save-as-layer",
       [&](const RoadFormat&, const std::string& file) {
         return project->layers->SaveLiveAsLayer(file) >= 0;
       }},
      {"export",
       [&](const RoadFormat& f, const std::string& file) { return exportAs(f.type, 0, file); }},
      {"utility-save",
       [&](const RoadFormat&, const std::string& file) {
         return SaveVectorFile(project->live->liveG(), 27700, file);
       }},
  };
  for (const RoadFormat& f : kRoadFormats) {
    SCOPED_TRACE(f.name);
    const std::string want =
        f.type == file_dra ? kvtest::readFile(scriptDir + f.name) : ogrReport(scriptDir, f.name);
    ASSERT_FALSE(want.empty());
    if (*f.kinds) {
      EXPECT_EQ(kindsOf(want), f.kinds) << want;
      EXPECT_EQ(kindsOf(ogrReport(scriptDir, std::string("sel-") + f.name)), f.kinds);
    }
    // the NULL text arrives as NULL where the format has one
    if (f.type == file_gpkg) {
      EXPECT_NE(want.find("  blank (String) = (null)\n"), std::string::npos) << want;
      EXPECT_NE(want.find("  blank (String) = \n"), std::string::npos) << want;
    }
    for (const auto& [road, save] : roads) {
      SCOPED_TRACE(road);
      const std::string dir = folder(road);
      messages.clear();
      ASSERT_TRUE(save(f, dir + f.name)) << (messages.empty() ? "" : messages[0]);
      if (f.type == file_dra) {
        TgobArray a, b;
        TreadDra2 ra, rb;
        ASSERT_TRUE(ra.Read(a, scriptDir + f.name));
        ASSERT_TRUE(rb.Read(b, dir + f.name));
        ASSERT_EQ(a.count(), b.count());
        for (int32_t i = 0; i < a.count(); ++i)
          for (int32_t c = 0; c < a.getColumns().count(); ++c) {
            EXPECT_EQ(a.getItem(i)->getcol(c), b.getItem(i)->getcol(c));
            EXPECT_EQ(a.getItem(i)->isnull(c), b.getItem(i)->isnull(c));
          }
        EXPECT_TRUE(b.getItem(0)->isnull(7));
        EXPECT_FALSE(b.getItem(1)->isnull(7));
      } else {
        std::string got = ogrReport(dir, f.name);
        // the export names a GeoPackage's tables after the drawing file it
        // exports, the live layer's saves by their data set
        if (f.type == file_gpkg && std::string(road) == "export")
          got = std::regex_replace(got, std::regex("source_(Polygon|Line|Point)"), "$1_1");
        EXPECT_EQ(got, want);
      }
    }
  }
}

// The world map's writer takes a drawing already in longitude/latitude to
// the types it offers as the export does in EPSG 4326.
TEST_F(SaveRoads, WorldMapWritesWhatTheExportWritesInLongitudeLatitude) {
  KV_NEED_TOOL("ogrinfo");
  TgobArray ll;
  roadsDrawing(ll);
  for (Tgob* ob : ll.a)
    for (Txyvalues& part : ob->xy)
      for (xyrec& p : part) p = {-1.3 + (p.x - 451000) / 1e5, 51.75 + (p.y - 206000) / 1e5};
  source = root + "ll.dra";
  TwriteDra w;
  ASSERT_TRUE(w.write(ll, source));
  // both write the drawing as the file holds it
  TgobArray read;
  TreadDra2 r;
  ASSERT_TRUE(r.Read(read, source));
  const std::string world = folder("world"), exp = folder("export-ll");
  const RoadFormat formats[] = {{file_shp, "d.shp", "LINESTRING 1 POINT 1 POLYGON 1"},
                                {file_kml, "d.kml", "LINESTRING 1 POINT 1 POLYGON 1"},
                                {file_gpx, "d.gpx", ""},
                                {file_dra, "d.dra", ""}};
  for (const RoadFormat& f : formats) {
    SCOPED_TRACE(f.name);
    std::string why;
    ASSERT_TRUE(writeConvertedDrawing(read, world + f.name, why)) << why;
    ASSERT_TRUE(exportAs(f.type, 4326, exp + f.name)) << (messages.empty() ? "" : messages[0]);
    if (f.type == file_dra) continue;
    const std::string want = ogrReport(exp, f.name);
    EXPECT_EQ(ogrReport(world, f.name), want);
    if (*f.kinds) {
      EXPECT_EQ(kindsOf(want), f.kinds) << want;
    }
  }
}
