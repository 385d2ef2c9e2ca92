// The command executor: scripts run through the interpreter into TmacroHub
// against a project and a view; the redraw counting rule, go-to forms, layer
// stack commands, objects added and saved (judged by ogrinfo), selections
// (from the live drawing and from a drawing file), restyling and project
// loading with deferred layers.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "formats/r_GeoPackage.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerMask.h"
#include "layers/r_layers_stack.h"
#include "project/r_livelayer.h"
#include "project/r_macro.h"
#include "project/r_macroHub.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

std::string mhDotsDrawing(const std::string& path, int32_t n, double x0, double y0) {
  TgobArray g;
  for (int32_t i = 0; i < n; i++) g.add(o_point, Txyvalues{{x0 + i * 100, y0 + i * 100}});
  EXPECT_TRUE(SaveDraFile(g, path));
  return path;
}

// Files of a folder, sorted.
std::vector<std::string> mhFilesIn(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

struct MacroHub : ::testing::Test {
  Tview view;
  std::unique_ptr<TmacroHub> hub;
  int32_t redraws = 0, posts = 0;
  std::string dir;

  void SetUp() override {
    view.box = TRect{0, 0, 800, 600};
    view.setppmm(4);
    view.setscale(10000);
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    project = std::make_unique<Tproject>(&view, nullptr);
    hub = std::make_unique<TmacroHub>();
    hub->view = &view;
    hub->mapWindow.redraw = [this] { ++redraws; };
    hub->onPostMacro = [this](TzqObject*) { ++posts; };
    dir = kvtest::freshDir("macroHub");
    // the scripts of these tests run from the test's folder
    hub->scriptFolder = dir;
  }
  void TearDown() override {
    hub.reset();
    project.reset();
    // Converters made on the coordinate database hold it open; they go now,
    // while the database library is still loaded.
    epsgDatabasePath().clear();
    projection.reset();
    freeCoordinates();
  }

  // Runs a script ("|" separates lines); with `batch` every record asks for
  // no redraw, as a caller batching commands does. The script's result.
  bool run(const std::string& script, bool batch = false) {
    TStrings lines;
    std::string s = script;
    std::replace(s.begin(), s.end(), '|', '\n');
    lines = textLines(s);
    Tmacro m;
    m.onMacro = [&](TzqObject* sender) {
      auto* rec = static_cast<TmacroRec*>(sender);
      if (batch) rec->donotredraw = true;
      hub->doMacro(rec);
    };
    return m.RunScript(lines);
  }

  Tlayers& layers() { return *project->layers; }
  TgobArray& live() { return project->live->liveG(); }
};

TEST_F(MacroHub, RedrawCounting) {
  // Three gotos batched redraw once, when the caller asks after the batch.
  ASSERT_TRUE(
      run("command=goto|goto=100,200|command=goto|goto=300,400|command=goto|goto=500,600", true));
  EXPECT_EQ(redraws, 0);
  EXPECT_TRUE(hub->RedrawIfNeeded());
  EXPECT_EQ(redraws, 1);
  EXPECT_FALSE(hub->RedrawIfNeeded());
  EXPECT_EQ(view.centrex, 500);
  EXPECT_EQ(view.centrey, 600);

  // Unbatched, each goto redraws.
  redraws = 0;
  run("command=goto|goto=1,2|command=goto|goto=3,4");
  EXPECT_EQ(redraws, 2);

  // "redraw" alone draws nothing; after a command that stopped early it
  // draws once.
  redraws = 0;
  TmacroRec rec;
  rec.command = 11;
  hub->doMacro(&rec);
  EXPECT_EQ(redraws, 0);
  posts = 0;
  rec.command = 42;
  rec.layername = "no such layer";
  hub->doMacro(&rec);
  EXPECT_EQ(posts, 0);                       // stopped: no event
  EXPECT_EQ(rec.layername, "no such layer"); // and the record kept
  rec.clear();
  rec.command = 11;
  hub->doMacro(&rec);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(posts, 1);

  // A save of the live layer needs no redraw.
  redraws = 0;
  ASSERT_TRUE(run("command=save live layer|filename=" + dir + "saved.dra"));
  EXPECT_EQ(redraws, 0);
}

TEST_F(MacroHub, GotoForms) {
  ASSERT_TRUE(run("command=goto|x=530000|y=180000|scale=5000"));
  EXPECT_EQ(view.centrex, 530000);
  EXPECT_EQ(view.centrey, 180000);
  EXPECT_DOUBLE_EQ(view.scale(), 5000);
  // With a smallest scale the scale is not applied.
  ASSERT_TRUE(run("command=goto|x=1000|y=2000|scale=2500|min scale=100"));
  EXPECT_EQ(view.centrex, 1000);
  EXPECT_DOUBLE_EQ(view.scale(), 5000);
  // x and y of 0 are a point.
  ASSERT_TRUE(run("goto=0,0"));
  EXPECT_EQ(view.centrex, 0);
  EXPECT_EQ(view.centrey, 0);

  // By caption in the live drawing: the centre of the found objects' box.
  TgobArray& g = live();
  g.addColumn("kind", "", 0);
  for (int32_t i = 0; i < 3; i++) {
    Tgob* ob = g.getItem(g.addPoint(1000.0 * (i + 1), 500.0));
    ob->setcol(col_caption, "site " + std::to_string(i));
    ob->setcol(0, i == 2 ? "mill" : "farm");
  }
  ASSERT_TRUE(run("command=goto|caption=site 0;site 2"));
  EXPECT_EQ(view.centrex, 2000);
  EXPECT_EQ(view.centrey, 500);
  ASSERT_TRUE(run("command=goto|data=kind:mill"));
  EXPECT_EQ(view.centrex, 3000);
  // Nothing found: the command stops (no event, view kept).
  posts = 0;
  run("command=goto|caption=nowhere");
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(view.centrex, 3000);

  // A named layer is searched when it holds one file, whatever else the
  // stack holds.
  layers().add(mhDotsDrawing(dir + "under.dra", 2, 50, 50));
  TgobArray named;
  Tgob* ob = named.getItem(named.addPoint(77000, 88000));
  ob->setcol(col_caption, "church");
  ASSERT_TRUE(SaveDraFile(named, dir + "named.dra"));
  ASSERT_GE(layers().add(dir + "named.dra"), 1);
  layers().getLayer(1)->name = "Sites";
  ASSERT_TRUE(run("command=goto|caption=church|layer=sites"));
  EXPECT_NEAR(view.centrex, 77000, 0.01);
  EXPECT_NEAR(view.centrey, 88000, 0.01);

  // By layer: centred on its extent, sized to hold it with 5% to spare.
  ASSERT_TRUE(run("command=goto|layer=under"));
  EXPECT_NEAR(view.centrex, 100, 0.01);
  EXPECT_NEAR(view.centrey, 100, 0.01);
  EXPECT_NEAR(view.mp(), 100.0 / 600 * 1.05, 1e-4);
}

TEST_F(MacroHub, LayerStackCommands) {
  // The first layer added fits the view: centre of its extent, neat scale.
  ASSERT_TRUE(run("command=add layer|filename=" + mhDotsDrawing(dir + "a.dra", 3, 1000, 1000)));
  ASSERT_EQ(layers().count(), 1);
  EXPECT_NEAR(view.centrex, 1100, 0.01);
  EXPECT_NEAR(view.centrey, 1100, 0.01);
  EXPECT_GE(view.scale(), 200.0 / (800 / 4000.0));
  EXPECT_EQ(hub->lastLay, layers().getLayer(0));
  ASSERT_TRUE(run("command=add layer|filename=" + mhDotsDrawing(dir + "b.dra", 2, 0, 0) +
                  "|name=Bee|hidden=yes|drop in=500"));
  Tlayer* a = layers().getLayer(0);
  Tlayer* b = layers().getLayer(1);
  EXPECT_EQ(b->name, "Bee");
  EXPECT_TRUE(b->hidden());
  EXPECT_EQ(b->dropIn, 500);

  struct Case {
    const char* id;
    const char* script;
    bool completes;    // onPostMacro fired
    const char* order; // names bottom first afterwards
  };
  const Case cases[] = {
      {"up-top", "command=move layer up|layer=BEE", false, "a,Bee"},
      {"up", "command=move layer up|layer=a", true, "Bee,a"},
      {"down-bottom", "command=move layer down|layer=bee", false, "Bee,a"},
      {"down", "command=move layer down|layer=a", true, "a,Bee"},
      {"show-hidden", "command=show layer|layer=bee", true, "a,Bee"},
      {"show-visible", "command=show layer|layer=bee", false, "a,Bee"},
      {"hide-toggles", "command=hide layer|layer=a", true, "a,Bee"},
      {"missing", "command=remove layer|layer=none", false, "a,Bee"},
      // The bottom layer is modified like any other.
      {"modify-bottom", "command=modify layer|layer=a|name=Ay|drop out=20000|opacity=40", true,
       "Ay,Bee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    posts = 0;
    run(c.script);
    EXPECT_EQ(posts, c.completes ? 1 : 0);
    std::string order;
    for (int32_t i = 0; i < layers().count(); i++)
      order += (i ? "," : "") + layers().getLayer(i)->name;
    EXPECT_EQ(order, c.order);
  }
  EXPECT_TRUE(a->hidden() == false); // "modify" without "hidden" shows it
  EXPECT_FALSE(b->hidden());
  EXPECT_EQ(a->dropOut, 20000);
  EXPECT_EQ(a->mask->m.opacity, 40);
  EXPECT_EQ(hub->lastLay, a);

  TmacroRec rec;
  // A menu names the layer by its object.
  rec.command = 42;
  rec.ob = b;
  hub->doMacro(&rec);
  EXPECT_TRUE(b->hidden());
  EXPECT_EQ(hub->lastLay, b);
  rec.command = 43;
  rec.ob = b;
  hub->doMacro(&rec);
  EXPECT_FALSE(b->hidden());

  ASSERT_TRUE(run("command=remove layer|layer=bee"));
  EXPECT_EQ(layers().count(), 1);
  rec.clear();
  rec.command = 44; // no layer named: the whole stack goes
  hub->doMacro(&rec);
  EXPECT_EQ(layers().count(), 0);

  // Moving a layer into the live layer takes its objects and removes it.
  ASSERT_TRUE(run("command=add layer|filename=" + dir + "a.dra"));
  ASSERT_TRUE(run("command=move layer to live layer|layer=a"));
  EXPECT_EQ(layers().count(), 0);
  EXPECT_EQ(live().count(), 3);
}

TEST_F(MacroHub, AddObjectsAndSaveTheLiveLayer) {
  KV_NEED_TOOL("ogrinfo");
  live().addColumn("kind", "", 0);
  ASSERT_TRUE(run("command=add object|object type=point|xy=1000,2000|caption=Mill, \"old\"|"
                  "kind=water mill|colour of sky=blue\n"
                  "command=add object|object type=polygon|xy=0,0 100,0 100,100 0,100 0,0|"
                  "hole=10,10 20,10 20,20 10,10|kind=field"));
  ASSERT_EQ(live().count(), 2);
  Tgob* mill = live().getItem(0);
  EXPECT_EQ(mill->obType(), o_point);
  EXPECT_EQ(mill->getcaption(), "Mill, \"old\"");
  EXPECT_EQ(mill->getcol(0), "water mill");
  EXPECT_EQ(live().columns().getcount(), 1); // a column the drawing lacks is ignored
  EXPECT_EQ(live().getItem(1)->xy.size(), 2u);

  const std::string gpkg = dir + "live.gpkg", csv = dir + "live.csv";
  ASSERT_TRUE(
      run("command=save live layer|filename=" + gpkg + "|command=save live layer|filename=" + csv));
  EXPECT_EQ(mhFilesIn(dir), (std::vector<std::string>{"live.csv", "live.gpkg"}));
  EXPECT_TRUE(hub->success());

  // Every type goes through the one vector writer, which writes the whole
  // drawing (a shapefile set per object type); a type nothing writes, or
  // the selection alone in a type that cannot hold it, fails with its cause
  // and writes nothing.
  struct Case {
    const char* id;
    const char* line;
    const char* cause; // empty: success
  };
  const Case cases[] = {
      {"shapefile", "filename=live.shp", ""},
      {"refused", "filename=live.bmp", "this type of file cannot be written here"},
      {"selection", "filename=live.mif|only selected=yes", "the selection alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string line = c.line;
    line.insert(line.find('=') + 1, dir);
    run("command=save live layer|" + line);
    EXPECT_EQ(hub->success(), !*c.cause);
    if (*c.cause) {
      EXPECT_NE(hub->err().find(c.cause), std::string::npos) << hub->err();
    }
  }
  // the polygon to the name, the point beside it
  EXPECT_EQ(mhFilesIn(dir),
            (std::vector<std::string>{"live-points.dbf", "live-points.prj", "live-points.shp",
                                      "live-points.shx", "live.csv", "live.dbf", "live.gpkg",
                                      "live.prj", "live.shp", "live.shx"}));
  for (const char* f : {"live.shp", "live-points.shp"}) {
    const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-ro", "-so", "-al", dir + f});
    EXPECT_NE(info.out.find("Feature Count: 1"), std::string::npos) << f << info.out;
  }

  // A CSV of a map in degrees keeps a millimetre: 8 decimals.
  layers().epsgCode = 4326;
  ASSERT_TRUE(run("command=add object|object type=point|xy=-3.123456789,51.987654321\n"
                  "command=save live layer|filename=" +
                  dir + "ll.csv"));
  EXPECT_NE(kvtest::readFile(dir + "ll.csv").find(",-3.12345679,51.98765432,"), std::string::npos)
      << kvtest::readFile(dir + "ll.csv");
  layers().epsgCode = 27700;
  live().delete_(live().count() - 1);
  std::filesystem::remove(dir + "ll.csv");
  // A save that cannot write, or an object without points, reports failure.
  run("command=save live layer|filename=" + dir + "no such folder/live.csv");
  EXPECT_FALSE(hub->success());
  EXPECT_NE(hub->err().find("no such folder/live.csv"), std::string::npos) << hub->err();
  run("command=add object|object type=point|kind=none");
  EXPECT_FALSE(hub->success());
  run("command=add object|xy=1,2|kind=none"); // no object type
  EXPECT_FALSE(hub->success());
  EXPECT_EQ(live().count(), 2);

  kvtest::ToolResult r = kvtest::runTool({"ogrinfo", "-al", gpkg});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One table per object type.
  EXPECT_NE(r.out.find("Geometry: Point\nFeature Count: 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Geometry: Polygon\nFeature Count: 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("kind (String) = water mill"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("zq_caption (String) = Mill, \"old\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("POLYGON ((0 0,100 0,100 100,0 100,0 0),(10 10,20 10,20 20,10 10))"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("POINT (1000 2000)"), std::string::npos) << r.out;

  r = kvtest::runTool({"ogrinfo", "-al", csv});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Feature Count: 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("caption (String) = Mill, \"old\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("kind (String) = water mill"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("x (String) = 1000.000"), std::string::npos) << r.out;
}

TEST_F(MacroHub, SelectionsAndStyles) {
  TgobArray& g = live();
  g.addColumn("kind", "", 0);
  for (int32_t i = 0; i < 5; i++) g.getItem(g.addPoint(i * 10.0, 0))->setcol(0, i % 2 ? "b" : "a");

  ASSERT_TRUE(run("command=select|criteria=kind== a"));
  for (int32_t i = 0; i < 5; i++) EXPECT_EQ(g.getItem(i)->state, i % 2 ? 0 : gob_select) << i;

  ASSERT_TRUE(
      run("command=modify style|criteria=kind== b|styles=fill.colour=2;fill.edge width=0.5"));
  EXPECT_EQ(g.getItem(1)->microstyle, (Tpoints{{603, 2}, {610, 50}}));
  EXPECT_TRUE(g.getItem(0)->microstyle.empty());
  // A code already present is replaced, not repeated.
  ASSERT_TRUE(run("command=modify style|criteria=kind== b|styles=fill.colour=7"));
  EXPECT_EQ(g.getItem(3)->microstyle, (Tpoints{{603, 7}, {610, 50}}));

  ASSERT_TRUE(run("command=modify object|criteria=kind== b|kind=c"));
  EXPECT_EQ(g.getItem(1)->getcol(0), "c");
  EXPECT_EQ(g.getItem(3)->getcol(0), "c");

  // Every selected object goes; the others keep their order.
  ASSERT_TRUE(run("command=delete object|criteria=kind== a"));
  ASSERT_EQ(g.count(), 2);
  EXPECT_EQ(g.getItem(0)->x1, 10);
  EXPECT_EQ(g.getItem(1)->x1, 30);
}

TEST_F(MacroHub, SelectionFromAFileIsActedOnThenWrittenToTheTarget) {
  TgobArray src;
  src.addColumn("kind", "", 0);
  for (int32_t i = 0; i < 3; i++) src.getItem(src.addPoint(i, i))->setcol(0, i == 1 ? "x" : "y");
  const std::string in = dir + "in.dra", out = dir + "out.dra";
  ASSERT_TRUE(SaveDraFile(src, in));
  const std::string before = kvtest::readFile(in);

  // Scripts read "filename" and "target" of "modify object" as attribute
  // lines; a menu's record names them.
  TmacroRec rec;
  rec.command = 54;
  rec.filename = in;
  rec.target = out;
  rec.criteria = "kind== x";
  rec.files = {"kind=z"};
  hub->doMacro(&rec);
  ASSERT_TRUE(std::filesystem::exists(out));
  TgobArray back;
  TreadDra2 reader;
  ASSERT_TRUE(reader.Read(back, out));
  ASSERT_EQ(back.count(), 3);
  EXPECT_EQ(back.getItem(1)->getcol(0), "z");
  EXPECT_EQ(back.getItem(0)->getcol(0), "y");
  EXPECT_EQ(kvtest::readFile(in), before); // the source stays as it was

  ASSERT_TRUE(
      run("command=delete object|filename=" + in + "|target=" + out + "|criteria=kind== y"));
  TgobArray back2;
  TreadDra2 reader2;
  ASSERT_TRUE(reader2.Read(back2, out));
  EXPECT_EQ(back2.count(), 1);

  // Without a target nothing is acted on or written, and the live drawing
  // is untouched.
  live().addPoint(5, 5);
  std::filesystem::remove(out);
  run("command=delete object|filename=" + in + "|criteria=kind== y");
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(live().count(), 1);
}

TEST_F(MacroHub, LoadProjectReadsDeferredLayersAndSaveFailureIsReported) {
  mhDotsDrawing(dir + "near.dra", 2, 10, 10);
  ASSERT_TRUE(kvtest::writeFile(dir + "d.geo", "[Map]\r\nscale=10000\r\nlayers=1\r\n\r\n"
                                               "[Map-layer 1]\r\nname=near\r\ndrop out=5000\r\n"
                                               "file type=dra\r\ndirectory=<root>\r\nfiles=1\r\n"
                                               "file 1=near.dra\r\n"));
  ASSERT_TRUE(run("command=load project|filename=" + dir + "d.geo"));
  EXPECT_TRUE(hub->success());
  ASSERT_EQ(layers().count(), 1);
  EXPECT_FALSE(layers().getLayer(0)->deferred());
  EXPECT_EQ(layers().getLayer(0)->count(), 1);
  EXPECT_EQ(project->fname, dir + "d.geo");
  // The next command finds the layer's objects at once.
  ASSERT_TRUE(run("command=move layer to live layer|layer=near"));
  EXPECT_EQ(live().count(), 2);

  ASSERT_TRUE(run("command=save project|filename=" + dir + "copy.geo"));
  EXPECT_TRUE(hub->success());
  EXPECT_TRUE(std::filesystem::exists(dir + "copy.geo"));
  run("command=save project|filename=" + dir + "no such folder/x.geo");
  EXPECT_FALSE(hub->success());
  EXPECT_FALSE(hub->err().empty());
  ASSERT_TRUE(run("command=new project"));
  EXPECT_EQ(layers().count(), 0);
}

TEST_F(MacroHub, ZoomPanAndTheMapWindowSeam) {
  ASSERT_TRUE(run("command=goto|goto=1000,1000|scale=5000"));
  ASSERT_TRUE(run("command=zoom relative|factor=2"));
  EXPECT_NEAR(view.scale(), 2500, 1e-6);
  const double mp = view.mp();
  ASSERT_TRUE(run("command=pan right|pan=10|command=pan up|pan=-50"));
  EXPECT_NEAR(view.centrex, 1000 + 0.1 * 800 * mp, 1e-9);
  EXPECT_NEAR(view.centrey, 1000 - 0.5 * 600 * mp, 1e-9);

  // Marker commands go to the drawing manager; a new marker without a colour
  // gets pale yellow. Exit asks the window to close.
  std::vector<std::pair<int32_t, int32_t>> markers;
  int32_t closes = 0;
  hub->mapWindow.markers = [&](TmacroRec& r) { markers.emplace_back(r.command, r.colour); };
  hub->mapWindow.close = [&] { ++closes; };
  ASSERT_TRUE(run("command=add marker|x=1|y=2|name=here|command=add marker|x=1|y=2|name=there|"
                  "colour=255|command=delete marker|command=exit"));
  EXPECT_EQ(markers,
            (std::vector<std::pair<int32_t, int32_t>>{{20, 14483455}, {20, 255}, {22, 0}}));
  EXPECT_EQ(closes, 1);

  // The environment's script event reaches the executor.
  TmacroRec rec;
  rec.command = 1;
  rec.gotomode = 1;
  rec.x = 42;
  rec.y = 43;
  ASSERT_TRUE(os.onRunScript);
  os.onRunScript(&rec);
  EXPECT_EQ(view.centrex, 42);
  EXPECT_EQ(hub->lastCommand, 1);
}

TEST_F(MacroHub, LoadAppendAndClearTheLiveLayer) {
  const std::string first = mhDotsDrawing(dir + "first.dra", 3, 1000, 1000);
  const std::string second = mhDotsDrawing(dir + "second.dra", 2, 5000, 5000);
  view.setscale(123);
  ASSERT_TRUE(run("command=load live layer|filename=" + first));
  EXPECT_EQ(live().count(), 3);
  // Without layers the scale is fitted to the live drawing: 200 m across
  // 800 pixels at 4 pixels per mm is 1:1000, made neat.
  EXPECT_GE(view.scale(), 1000 - 1e-6);
  EXPECT_LT(view.scale(), 5000);
  ASSERT_TRUE(run("command=load live layer|filename=" + second + "|append=yes"));
  EXPECT_EQ(live().count(), 5);
  ASSERT_TRUE(run("command=load live layer|filename=" + second));
  EXPECT_EQ(live().count(), 2);

  posts = 0;
  ASSERT_TRUE(run("command=clear live layer"));
  EXPECT_EQ(live().count(), 0);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(hub->lastCommand, 52);
  run("command=clear live layer"); // already empty: stops
  EXPECT_EQ(posts, 1);

  // Appending a layer keeps what the live drawing holds.
  ASSERT_TRUE(run("command=load live layer|filename=" + first));
  ASSERT_GE(layers().add(second), 0);
  ASSERT_TRUE(run("command=append layer to live layer|layer=second"));
  EXPECT_EQ(live().count(), 5);
  EXPECT_EQ(layers().count(), 0);
}

// A GeoPackage layer moves into the live layer with every object of its
// table, not those of a view's box; a layer whose file cannot be read
// fails with the cause and leaves both layers as they were.
TEST_F(MacroHub, AGeoPackageLayerMovesWholeOrNotAtAll) {
  TgobArray g;
  g.addColumn("name", "", ftString);
  for (int32_t i = 0; i < 3; ++i) {
    const double x = 1000 + i * 5000;
    const int32_t k =
        g.add(o_polyGon, TpolyXyValues{{{x, 0}, {x, 100}, {x + 100, 100}, {x + 100, 0}, {x, 0}}});
    g.getItem(k)->setcol(0, "field " + std::to_string(i));
  }
  g.add(o_line, TpolyXyValues{{{0, 0}, {50, 50}}});
  ASSERT_TRUE(writeGpkg(&g, 27700, dir + "fields.gpkg", false));
  ASSERT_TRUE(writeGpkg(&g, 27700, dir + "gone.gpkg", false));
  ASSERT_TRUE(run("command=load live layer|filename=" + mhDotsDrawing(dir + "dots.dra", 2, 0, 0)));
  ASSERT_GE(layers().add(dir + "fields.gpkg [Polygon_1]"), 0);
  ASSERT_GE(layers().add(dir + "gone.gpkg [Polygon_1]"), 0);
  ASSERT_EQ(layers().count(), 2);
  const std::string fields = layers().getLayer(0)->name, gone = layers().getLayer(1)->name;

  std::filesystem::remove(dir + "gone.gpkg");
  run("command=move layer to live layer|layer=" + gone);
  EXPECT_FALSE(hub->success());
  EXPECT_NE(hub->err().find("gone.gpkg"), std::string::npos) << hub->err();
  EXPECT_EQ(layers().count(), 2);
  EXPECT_EQ(live().count(), 2);

  ASSERT_TRUE(run("command=move layer to live layer|layer=" + fields));
  EXPECT_TRUE(hub->success()) << hub->err();
  EXPECT_EQ(layers().count(), 1);
  ASSERT_EQ(live().count(), 3);
  const int32_t name = live().getColumns().indexOf("name");
  ASSERT_GE(name, 0);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(live().getItem(i)->obType(), o_polyGon);
    EXPECT_EQ(live().getItem(i)->getcol(name), "field " + std::to_string(i));
  }
}

TEST_F(MacroHub, GotoLongitudeAndLatitude) {
  KV_NEED_TOOL("cs2cs");
  if (!os.FileExists(KV_EPSG_DB)) GTEST_SKIP() << "epsg.db was not built";
  epsgDatabasePath() = KV_EPSG_DB;
  projection.reset(); // made afresh on the database
  const kvtest::ToolResult r =
      kvtest::runTool({"cs2cs", "-f", "%.3f", "EPSG:4326", "EPSG:27700"}, "51.5 -0.12\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  double ex = 0, ey = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "%lf %lf", &ex, &ey), 2) << r.out;
  // The map's converter on the grid by its EPSG definition (no OSTN15 files here).
  getProjection().LL().setEpsg(27700);
  ASSERT_TRUE(run("command=goto|long=-0.12|lat=51.5|scale=5000"));
  EXPECT_NEAR(view.centrex, ex, 5); // within 5 m of PROJ
  EXPECT_NEAR(view.centrey, ey, 5);
  EXPECT_DOUBLE_EQ(view.scale(), 5000);
}

TEST_F(MacroHub, RasterLayerFitsTheViewAndStaysOutOfTheLiveLayer) {
  KV_NEED_TOOL("gdal_create");
  const std::string tif = dir + "grid.tif";
  const kvtest::ToolResult r =
      kvtest::runTool({"gdal_create", "-of",  "GTiff", "-outsize", "100",  "50",     "-bands",
                       "3",           "-ot",  "Byte",  "-burn",    "200",  "-a_srs", "EPSG:27700",
                       "-a_ullr",     "1000", "2000",  "1200",     "1900", tif});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The first layer, an image: the view takes its pixel size and centre.
  ASSERT_TRUE(run("command=add layer|filename=" + tif));
  ASSERT_EQ(layers().count(), 1);
  EXPECT_NEAR(view.mp(), 2, 1e-9);
  EXPECT_NEAR(view.centrex, 1100, 1e-6);
  EXPECT_NEAR(view.centrey, 1950, 1e-6);

  // An image layer does not go into the live layer, and nothing redraws.
  redraws = 0;
  posts = 0;
  ASSERT_TRUE(run("command=move layer to live layer|layer=grid"));
  EXPECT_FALSE(hub->success());
  EXPECT_NE(hub->err().find("grid is not a vector layer"), std::string::npos) << hub->err();
  EXPECT_EQ(layers().count(), 1);
  EXPECT_EQ(live().count(), 0);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(redraws, 0);
}

TEST_F(MacroHub, NoCommandStartsAProgramOrOpensAnAddress) {
  // A script that would leave a mark if anything ran it, offered to every
  // command that names a program, a file or an address.
  const std::string mark = dir + "ran";
  const std::string prog = dir + "prog.sh";
  ASSERT_TRUE(kvtest::writeFile(prog, "#!/bin/sh\ntouch '" + mark + "'\n"));
  std::filesystem::permissions(prog, std::filesystem::perms::owner_all);
  for (const char* keyword : {"launch program", "web site", "action script", "media"}) {
    SCOPED_TRACE(keyword);
    EXPECT_FALSE(run(std::string("command=") + keyword + "|filename=" + prog + "|target=" + prog +
                     "|name=" + prog));
  }
  for (int32_t command = 100; command < 200; command++) {
    TmacroRec rec;
    rec.command = command;
    rec.filename = rec.target = rec.name = prog;
    hub->doMacro(&rec);
  }
  EXPECT_FALSE(std::filesystem::exists(mark));
}

// Where a script may save unasked: inside the open project's folder, the
// script's folder and the folders the user allowed, never a hidden file or
// folder there and never through "..": anything else is asked about, and
// refused when no one can be asked.
TEST_F(MacroHub, ScriptSavesOutsideTheChosenFoldersAreAskedAbout) {
  namespace fs = std::filesystem;
  const std::string proj = dir + "project/", script = dir + "scripts/", other = dir + "other/",
                    allowed = dir + "allowed/";
  for (const std::string& d : {proj, script, other, allowed, proj + "sub/"})
    fs::create_directories(d);
  fs::create_directory_symlink(other, proj + "link");
  project->fname = proj + "map.geo";
  hub->scriptFolder = script;
  hub->saveFolders = {allowed};
  struct Case {
    const char* id;
    std::string file;
    bool unasked; // saved without a question
  } cases[] = {
      {"save-1.1 project folder", proj + "copy.geo", true},
      {"save-1.2 below it", proj + "sub/live.csv", true},
      {"save-1.3 script folder", script + "map.png", true},
      {"save-1.4 allowed folder", allowed + "x.gpkg", true},
      {"save-2.1 elsewhere", other + "x.csv", false},
      {"save-2.2 hidden file", proj + ".bashrc", false},
      {"save-2.3 hidden folder", proj + ".config/autostart/x.desktop", false},
      {"save-2.4 up and out", proj + "../other/x.csv", false},
      {"save-2.5 link leading out", proj + "link/x.csv", false},
      {"save-2.6 relative, from another folder", "x.csv", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string why;
    std::vector<std::string> asked;
    hub->askSave = nullptr;
    EXPECT_EQ(hub->maySave(c.file, why), c.unasked) << why;
    if (!c.unasked) {
      EXPECT_NE(why.find("--allow-saves-in"), std::string::npos) << why;
    }
    for (bool yes : {false, true}) {
      hub->askSave = [&](const std::string& f) {
        asked.push_back(f);
        return yes;
      };
      EXPECT_EQ(hub->maySave(c.file, why), c.unasked || yes);
    }
    EXPECT_EQ(asked.size(), c.unasked ? 0u : 2u);
  }

  // a refused command leaves no file and reports the cause
  hub->askSave = nullptr;
  run("command=save project|filename=" + other + "stolen.geo");
  EXPECT_FALSE(hub->success());
  EXPECT_FALSE(fs::exists(other + "stolen.geo"));
  EXPECT_NE(hub->err().find("outside the project's folder"), std::string::npos) << hub->err();
  live().add(o_point, Txyvalues{{1000, 2000}});
  run("command=save live layer|filename=" + proj + ".profile.csv");
  EXPECT_FALSE(hub->success());
  EXPECT_FALSE(fs::exists(proj + ".profile.csv"));
}
