// The live layer: the prior live drawing of the instance folder, loading and
// appending files, drawings and layers, the "live" group's keys (read by
// Python's configparser) and the report by column.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "graphics/r_view.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "project/r_livelayer.h"
#include "project/r_metaClipBase.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A drawing file of `n` points from (x0, y0) on, with a column "kind".
std::string pointsFile(const std::string& dir, const std::string& name, int32_t n, double x0,
                       double y0, const std::string& column = "kind") {
  TgobArray g;
  g.addColumn(column, "", 0);
  for (int32_t i = 0; i < n; i++) {
    const int32_t k = g.add(o_point, Txyvalues{{x0 + i * 10, y0 + i * 10}});
    g.getItem(k)->setdata(column, "v" + std::to_string(i));
  }
  const std::string path = dir + name;
  EXPECT_TRUE(SaveDraFile(g, path));
  return path;
}

TEST(Livelayer, PriorLiveLayerAndAppendSetting) {
  const std::string inst = instanceFolder();
  fs::create_directories(inst);
  ASSERT_TRUE(kvtest::writeFile(inst + "live layer.dra", "new"));
  ASSERT_TRUE(kvtest::writeFile(inst + "prior live layer.dra", "old"));
  settings().writestring("settings", "append to live", "yes");
  {
    Tlivelayer live;
    EXPECT_TRUE(live.fIsLive);
    EXPECT_TRUE(live.appendToLive);
    EXPECT_TRUE(live.empty());
    EXPECT_NE(live.metaclip, nullptr);
    live.appendToLive = false;
  }
  EXPECT_FALSE(fs::exists(inst + "live layer.dra"));
  EXPECT_EQ(kvtest::readFile(inst + "prior live layer.dra"), "new");
  EXPECT_EQ(settings().readString("settings", "append to live", ""), "no")
      << "the destructor writes the choice";
}

// The live layer is made live by the layer's own LoadAsLive, so it keeps one
// drawing, with the events bound to it, however often a project makes it live
// again, and its style choice works over that drawing's columns.
TEST(Livelayer, OneLiveDrawingThroughLoadAsLive) {
  const std::string dir = kvtest::freshDir("onelive");
  Tlivelayer live;
  ASSERT_EQ(live.count(), 1);
  TgobArray* g = &live.liveG();
  EXPECT_EQ(g, live.fLiveG.get());
  EXPECT_EQ(live.getItem(0)->fg, g);
  ASSERT_TRUE(live.styleChoice);
  EXPECT_EQ(live.styleChoice->fcolumns, live.getcols());
  EXPECT_TRUE(live.styleChoice->inLegend);

  int32_t fired = 0;
  g->onChanged = [&fired](TgobArray*) { fired++; };
  live.LoadAsLive(pointsFile(dir, "p.livelayer", 2, 100, 200), "live", nullptr);
  EXPECT_EQ(&live.liveG(), g) << "the same drawing after being made live again";
  EXPECT_EQ(live.liveG().count(), 2);
  fired = 0;
  live.liveG().add(o_point, Txyvalues{{1, 1}});
  EXPECT_EQ(fired, 1) << "its change event survives";
  live.liveG().onChanged = nullptr;
}

// Saving a layer's group through a Tlayer reaches the live layer's own
// group; a layer file of the live layer still holds a layer group.
TEST(Livelayer, SavedThroughALayer) {
  const std::string dir = kvtest::freshDir("livebase");
  Tlayers stack;
  Tlivelayer live;
  live.layers = &stack;
  live.showGrid = true;
  live.autoIDnext = 9;
  Tlayer& layer = live;
  TZQini ini(dir + "p.geo");
  layer.savetoIni("live", ini);
  EXPECT_EQ(ini.readString("live", "show grid", ""), "yes");
  EXPECT_EQ(ini.readInteger("live", "auto ID serial", 0), 9);
  EXPECT_FALSE(ini.valueExists("live", "file type")) << "not a layer group";

  ASSERT_TRUE(layer.savetofile(dir + "live.ZQlayer")) << layer.err();
  TZQini file(dir + "live.ZQlayer", true);
  EXPECT_EQ(file.readString("layer", "file type", ""), "dra");
  EXPECT_EQ(file.readString("layer", "file 1", ""), "live.dra");
  EXPECT_FALSE(file.valueExists("layer", "show grid"));
}

TEST(Livelayer, LoadAndAppend) {
  const std::string dir = kvtest::freshDir("live");
  Tview view;
  Tlivelayer live;
  live.view = &view;

  // Appending to an empty live drawing loads and centres the view (no layers).
  live.append(pointsFile(dir, "a.dra", 3, 1000, 2000));
  EXPECT_EQ(live.liveG().count(), 3);
  EXPECT_NEAR(view.centrex, 1010, 0.1);
  EXPECT_NEAR(view.centrey, 2010, 0.1);
  EXPECT_NEAR(live.x2(), 1020, 0.1) << "the layer's bounds follow";

  // A second file with another column: appended with its values.
  live.append(pointsFile(dir, "b.dra", 2, 5000, 5000, "colour"));
  EXPECT_EQ(live.liveG().count(), 5);
  EXPECT_EQ(live.liveG().getItem(4)->getdata("colour"), "v1");
  EXPECT_EQ(live.liveG().getItem(0)->getdata("kind"), "v0");
  EXPECT_NEAR(view.centrex, 1010, 0.1) << "appending does not centre";

  // A file of another type appends nothing (the message goes to the log).
  ASSERT_TRUE(kvtest::writeFile(dir + "notes.txt", "hello"));
  live.append(dir + "notes.txt");
  EXPECT_EQ(live.liveG().count(), 5);
  ASSERT_TRUE(r_log::log && r_log::log->lines());
  bool said = false;
  for (const std::string& l : *r_log::log->lines())
    said = said || l.find("\"" + dir + "notes.txt\" not found") != std::string::npos;
  EXPECT_TRUE(said);

  // load of a file replaces; of another type leaves the drawing.
  live.load(dir + "notes.txt");
  EXPECT_EQ(live.liveG().count(), 5);
  live.load(dir + "b.dra");
  EXPECT_EQ(live.liveG().count(), 2);
  EXPECT_NEAR(view.centrex, 5005, 0.1);

  // A drawing: load copies, append adds with values.
  TgobArray g;
  g.addColumn("kind", "", 0);
  g.add(o_point, Txyvalues{{0, 0}});
  g.getItem(0)->setdata("kind", "x");
  live.load(g);
  EXPECT_EQ(live.liveG().count(), 1);
  live.append(g);
  EXPECT_EQ(live.liveG().count(), 2);
  EXPECT_EQ(live.liveG().getItem(1)->getdata("kind"), "x");

  // With layers in the stack the view is not centred.
  Tlayers stack;
  stack.add();
  live.layers = &stack;
  view.centrex = 7;
  live.load(dir + "a.dra");
  EXPECT_EQ(view.centrex, 7);
  live.layers = nullptr;
}

TEST(Livelayer, DoloadOfLayers) {
  const std::string dir = kvtest::freshDir("doload");
  const std::string a = pointsFile(dir, "a.dra", 3, 0, 0);
  const std::string b = pointsFile(dir, "b.dra", 2, 100, 100);
  Tlayer layer;
  ASSERT_GE(layer.add(a), 0);
  ASSERT_GE(layer.add(b), 0);
  Tlivelayer live;
  live.load(layer);
  EXPECT_EQ(live.liveG().count(), 5);
  live.append(layer);
  EXPECT_EQ(live.liveG().count(), 10);
  live.load(layer);
  EXPECT_EQ(live.liveG().count(), 5) << "load replaces";

  Tlayer other; // no files, not a drawing or shapefile layer
  other.ftype = 14;
  live.append(other);
  EXPECT_EQ(live.liveG().count(), 5);
  live.load(other);
  EXPECT_EQ(live.liveG().count(), 0) << "load of another layer type empties";
  EXPECT_TRUE(live.empty());
}

TEST(Livelayer, LiveGroupKeys) {
  const std::string dir = kvtest::freshDir("livekeys");
  const std::string path = dir + "p.geo";
  const struct {
    const char* id;
    std::string prefix;
    double step;
    bool prefixLine, stepLine;
  } cases[] = {
      {"keys-1 no prefix, automatic step", "", 0, false, false},
      {"keys-2 prefix and step", "PX-", 250, true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    Tlayers stack;
    Tlivelayer live;
    live.layers = &stack;
    stack.gridcolour = 0x123456;
    live.autoIDprefix = k.prefix;
    live.showgridstep = k.step;
    live.showGrid = true;
    live.autoIDnext = 17;
    {
      TZQini ini(path);
      ini.EraseAll();
      live.savetoIni("live", ini);
      EXPECT_TRUE(ini.save());
    }
    TZQini ini(path, true);
    EXPECT_EQ(ini.valueExists("live", "auto ID previx"), k.prefixLine);
    EXPECT_FALSE(ini.valueExists("live", "auto ID prefix"));
    EXPECT_EQ(ini.valueExists("live", "grid step"), k.stepLine);
    EXPECT_EQ(ini.readString("live", "show grid", ""), "yes");
    EXPECT_EQ(ini.readInteger("live", "grid colour", 0), 0x123456);
    EXPECT_EQ(ini.readInteger("live", "auto ID serial", 0), 17);
    if (k.prefixLine) {
      EXPECT_EQ(ini.readString("live", "auto ID previx", ""), "\"PX-\"");
    }
    // Read back, the automatic ids go on with the saved switch, prefix and serial.
    Tlivelayer back;
    back.layers = &stack;
    back.autoIDprefix = "settings-";
    back.autoId = false;
    back.loadFromIni("live", ini);
    EXPECT_TRUE(back.autoId);
    EXPECT_EQ(back.autoIDprefix, k.prefix);
    EXPECT_EQ(back.autoIDnext, 17);

    // A third-party reader takes the group as written.
    if (kvtest::haveTool("python3")) {
      const auto r = kvtest::runTool({"python3", "-c",
                                      "import configparser,sys\n"
                                      "c=configparser.ConfigParser(interpolation=None)\n"
                                      "c.read(sys.argv[1])\n"
                                      "print(c['live']['show grid'], c['live']['grid colour'], "
                                      "c['live'].get('grid step','-'))",
                                      path});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out, std::string("yes 1193046 ") + (k.stepLine ? "250.00000000" : "-") + "\n");
    }
  }
}

TEST(Livelayer, LoadFromIniDisplayOptions) {
  TZQini ini;
  ini.writestring("live", "show grid", "yes");
  ini.writestring("live", "grid colour", "99");
  ini.writestring("live", "show boundaries", "no");
  ini.writestring("live", "auto ID serial", "40");
  Tlayers stack;
  Tlivelayer live;
  live.layers = &stack;
  live.showGridNum = true;
  live.showCentre = true;
  live.showOverlaps = false;
  live.showgridstep = 50;
  live.autoIDnext = 3;
  live.loadFromIni("live", ini);
  EXPECT_TRUE(live.showGrid);
  EXPECT_FALSE(live.showGridNum) << "missing \"show grid numbers\" switches the numbers off";
  EXPECT_TRUE(live.showCentre) << "other missing keys keep their values";
  EXPECT_FALSE(live.showOverlaps);
  EXPECT_EQ(live.showgridstep, 50);
  EXPECT_EQ(stack.gridcolour, 99);
  EXPECT_FALSE(live.styleChoice->showBoundaries);
  EXPECT_EQ(live.autoIDnext, 40) << "the automatic ids go on from the saved serial";

  // The program settings' defaults.
  settings().writestring("live", "show overlaps", "no");
  settings().writestring("live", "grid colour", "5");
  live.showOverlaps = true;
  live.defaultOptions();
  EXPECT_FALSE(live.showGrid);
  EXPECT_FALSE(live.showOverlaps);
  EXPECT_TRUE(live.styleChoice->showBoundaries);
  EXPECT_EQ(stack.gridcolour, 5);
  settings().EraseSection("live");
}

TEST(Livelayer, ReportByColumn) {
  Tlivelayer live;
  TgobArray& g = live.liveG();
  const int32_t kind = g.addColumn("kind", "", 0);
  const struct {
    int32_t type;
    Txyvalues pts;
    const char* value;
  } obs[] = {
      {o_polyGon, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, "Wood"},
      {o_line, {{0, 0}, {30, 40}}, "wood"},
      {o_point, {{1, 1}}, "WOOD"},
      {o_line, {{0, 0}, {0, 5}}, "road"},
      {o_text, {{2, 2}}, "road"},
      {o_polyGon, {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, "road"},
  };
  for (const auto& o : obs) {
    const int32_t i = g.add(o.type, o.pts);
    g.getItem(i)->setcol(kind, o.value);
  }
  live.generateReport(kind);
  ASSERT_EQ(live.report.size(), 3u);
  EXPECT_EQ(live.report[0].value, "total");
  EXPECT_EQ(live.report[1].value, "Wood") << "first spelling kept; case ignored";
  EXPECT_EQ(live.report[2].value, "road");
  const TreportItem& w = live.report[1].item;
  EXPECT_EQ(w.cnt, 3);
  EXPECT_EQ(w.polycnt, 1);
  EXPECT_EQ(w.linecnt, 1);
  EXPECT_EQ(w.pointcnt, 1);
  EXPECT_DOUBLE_EQ(w.area, 100);
  EXPECT_DOUBLE_EQ(w.linelength, 50);
  const TreportItem& t = live.report[0].item;
  EXPECT_EQ(t.cnt, 0) << "the total gathers only the per-type counts";
  EXPECT_EQ(t.polycnt, 2);
  EXPECT_EQ(t.linecnt, 2);
  EXPECT_EQ(t.textcnt, 1);
  EXPECT_DOUBLE_EQ(t.area, 104);
  EXPECT_DOUBLE_EQ(t.linelength, 55);

  live.clearReport();
  g.clearObjects();
  live.generateReport(kind);
  ASSERT_EQ(live.report.size(), 1u);
}

} // namespace

// Undo restores the live drawing from a snapshot, which empties the drawing
// first. The layer, its style choice and its data link keep working over the
// drawing's columns afterwards: the project's save writes the restored ones.
TEST(Livelayer, ColumnsSurviveAnUndoRestore) {
  const std::string dir = kvtest::freshDir("liveundo");
  Tlayers stack;
  Tlivelayer live;
  live.layers = &stack;
  TgobArray& g = live.liveG();
  g.addColumn("kind", "", 0);
  g.add(o_point, Txyvalues{{100, 200}});
  Tcolumns* before = live.getcols();
  ASSERT_NE(before, nullptr);
  TsnapStream snap;
  TgobMem mem;
  ASSERT_TRUE(mem.saveToMem(g, snap)) << mem.err();
  g.addColumn("height", "", 0);
  g.add(o_point, Txyvalues{{300, 400}});

  ASSERT_TRUE(mem.loadFromMem(g, snap)) << mem.err();
  EXPECT_EQ(g.count(), 1);
  EXPECT_EQ(live.getcols(), &g.columns()) << "the layer follows the restored drawing";
  EXPECT_EQ(live.styleChoice->fcolumns, &g.columns());
  ASSERT_EQ(live.getcols()->getcount(), 1);
  EXPECT_EQ(live.getcols()->getName(0), "kind");

  TZQini ini(dir + "p.geo");
  live.savetoIni("live", ini);
  EXPECT_TRUE(ini.valueExists("live", "field:kind"));
  EXPECT_FALSE(ini.valueExists("live", "field:height")) << "the undone column is gone";
}
