// Layer settings groups: the keys a layer writes and reads, missing files kept,
// every listed file loaded whatever the count, folder layers, deferred layers,
// library layers, layer files and the live layer's options.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_clickAction.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layerMask.h"
#include "layers/r_layerSettings.h"
#include "layers/r_layers_stack.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// A drawing file of one square over world (x1, y1)-(x2, y2).
std::string lsSquare(const std::string& path, double x1, double y1, double x2, double y2) {
  TgobArray g;
  g.add(o_polyGon, Txyvalues{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
  g.updateBounds();
  TwriteDra w;
  w.logging = false;
  EXPECT_TRUE(w.write(g, path)) << w.err();
  return path;
}

// The keys of a group in their order.
TStrings lsKeys(TZQini& ini, const std::string& group) {
  TStrings keys;
  ini.ReadSection(group, keys);
  return keys;
}

// The lines of one group as text.
std::string lsGroup(TZQini& ini, const std::string& group) {
  TStrings lines;
  ini.ReadSectionWithValues(group, lines);
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Restores the start scale a test changed.
struct LsStartScale {
  explicit LsStartScale(double s) { startscale = s; }
  ~LsStartScale() { startscale = 0; }
};

} // namespace

// Keys are written only under their conditions and read back into the same
// fields; a group of the oldest form names the hit switch "hit-able".
TEST(LayerSettings, KeysWrittenUnderTheirConditionsAndReadBack) {
  const std::string dir = kvtest::freshDir("ls-keys");
  lsSquare(dir + "a.dra", 0, 0, 10, 10);
  TZQini ini(dir + "p.geo");

  Tlayer plain;
  ASSERT_EQ(plain.add(dir + "a.dra"), 0);
  plain.savetoIni("Map-layer 1", ini);
  EXPECT_EQ(lsKeys(ini, "Map-layer 1"),
            (TStrings{"name", "file type", "directory", "files", "file 1"}));
  EXPECT_EQ(ini.readString("Map-layer 1", "directory", ""), "<root>");
  EXPECT_EQ(ini.readString("Map-layer 1", "file 1", ""), "a.dra");

  Tlayer set;
  ASSERT_EQ(set.add(dir + "a.dra"), 0);
  set.name = "Roads";
  set.fhidden = true;
  set.dropIn = 500;
  set.dropOut = 25000;
  set.fShowLabelsWhenHidden = true;
  set.hitable = true;
  set.snapAble = false;
  set.savetoIni("Map-layer 2", ini);
  EXPECT_EQ(lsKeys(ini, "Map-layer 2"),
            (TStrings{"name", "hidden", "drop in", "drop out", "show labels when hidden",
                      "file type", "directory", "files", "file 1", "hitable", "snapable"}));
  Tlayer back;
  ASSERT_TRUE(back.LoadFromIni("Map-layer 2", ini));
  EXPECT_EQ(back.name, "Roads");
  EXPECT_EQ(back.id, "Roads");
  EXPECT_TRUE(back.fhidden);
  EXPECT_DOUBLE_EQ(back.dropIn, 500);
  EXPECT_DOUBLE_EQ(back.dropOut, 25000);
  EXPECT_TRUE(back.fShowLabelsWhenHidden);
  EXPECT_TRUE(back.hitable);
  EXPECT_FALSE(back.snapAble);
  EXPECT_EQ(back.count(), 1);
  // Saved again over the same group, the layer leaves none of the old keys.
  plain.savetoIni("Map-layer 2", ini);
  EXPECT_EQ(lsKeys(ini, "Map-layer 2"), lsKeys(ini, "Map-layer 1"));
  EXPECT_FALSE(back.LoadFromIni("no such group", ini));
  EXPECT_EQ(back.count(), 0);

  struct Case {
    const char* id;
    int32_t version;
    const char* key;
    bool hitable;
  };
  const Case cases[] = {
      {"hit-1 form 3 reads hit-able", 3, "hit-able", true},
      {"hit-2 form 3 ignores hitable", 3, "hitable", false},
      {"hit-3 form 5 reads hitable", 5, "hitable", true},
      {"hit-4 form 5 ignores hit-able", 5, "hit-able", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TZQini g(dir + "h.geo");
    plain.savetoIni("L", g);
    g.writestring("L", c.key, "yes");
    Tlayer l;
    l.projectVersion = c.version;
    ASSERT_TRUE(l.LoadFromIni("L", g));
    EXPECT_EQ(l.hitable, c.hitable);
  }
}

// A missing file is logged, kept and written back after the present files;
// a group whose files are all missing leaves an invalid empty layer that
// still names its files and their folder.
TEST(LayerSettings, MissingFilesAreKeptAndWrittenBack) {
  const std::string dir = kvtest::freshDir("ls-missing");
  lsSquare(dir + "a.dra", 0, 0, 10, 10);
  lsSquare(dir + "b.dra", 20, 0, 30, 10);
  TZQini ini(dir + "p.geo");
  Tlayer two;
  ASSERT_EQ(two.add(dir + "a.dra"), 0);
  ASSERT_EQ(two.add(dir + "b.dra"), 1);
  two.savetoIni("L", ini);
  ASSERT_TRUE(std::filesystem::remove(dir + "b.dra"));

  Tlayer one;
  ASSERT_TRUE(one.LoadFromIni("L", ini));
  EXPECT_EQ(one.count(), 1);
  ASSERT_TRUE(one.missingFiles);
  EXPECT_EQ(*one.missingFiles, TStrings{"b.dra"});
  TZQini again(dir + "q.geo");
  one.savetoIni("L", again);
  EXPECT_EQ(lsGroup(again, "L"), lsGroup(ini, "L"));
  EXPECT_EQ(again.readInteger("L", "files", 0), 2);
  EXPECT_EQ(again.readString("L", "file 2", ""), "b.dra");

  ASSERT_TRUE(std::filesystem::remove(dir + "a.dra"));
  Tlayers stack;
  const int32_t at = stack.add("L", ini, 5);
  Tlayer& none = *stack.getLayer(at);
  EXPECT_FALSE(none.valid);
  EXPECT_EQ(none.count(), 0);
  ASSERT_TRUE(none.missingFiles);
  EXPECT_EQ(*none.missingFiles, (TStrings{"a.dra", "b.dra"}));
  TZQini third(dir + "r.geo");
  none.savetoIni("L", third);
  EXPECT_EQ(lsGroup(third, "L"), lsGroup(ini, "L"));
}

// The count only sizes the file list: more "file" lines than the count load
// every listed file, fewer cut the list to the files found, and the lines are
// taken in their order whatever their numbers.
TEST(LayerSettings, EveryListedFileLoadsWhateverTheCount) {
  const std::string dir = kvtest::freshDir("ls-count");
  for (const char* n : {"a", "b", "c"}) lsSquare(dir + n + ".dra", 0, 0, 10, 10);
  struct Case {
    const char* id;
    int32_t files;
    TStrings lines;
    TStrings loaded;
  };
  const Case cases[] = {
      {"cnt-1 count 1, three lines",
       1,
       {"file 1=a.dra", "file 2=b.dra", "file 3=c.dra"},
       {"a.dra", "b.dra", "c.dra"}},
      {"cnt-2 count 3, one line", 3, {"file 1=a.dra"}, {"a.dra"}},
      {"cnt-3 numbers out of order", 2, {"file 7=c.dra", "file 1=\"a.dra\""}, {"c.dra", "a.dra"}},
      // the count sizes nothing past the group's lines
      {"cnt-4 a count of two thousand million", 2000000000, {"file 1=b.dra"}, {"b.dra"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TZQini ini(dir + "p.geo");
    ini.EraseAll();
    ini.writestring("L", "name", "n");
    ini.writestring("L", "file type", "dra");
    ini.writeFilename("L", "directory", dir);
    ini.writeInteger("L", "files", c.files);
    for (const std::string& l : c.lines) ini.writestring("L", l);
    Tlayer l;
    ASSERT_TRUE(l.LoadFromIni("L", ini));
    TStrings got;
    for (int32_t i = 0; i < l.count(); ++i)
      got.push_back(std::filesystem::path(l.getItem(i)->fname).filename().string());
    EXPECT_EQ(got, c.loaded);
    EXPECT_FALSE(l.missingFiles);
  }
}

// "files" 0 makes a folder layer of the named type over "directory" with its
// subfolders; it writes back the same group.
TEST(LayerSettings, ZeroFilesMakeAFolderLayer) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("ls-folder");
  std::filesystem::create_directories(dir + "tiles/sub");
  ASSERT_TRUE(kvtest::writeFile(
      dir + "in.geojson",
      "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
      "\"geometry\":{\"type\":\"Point\",\"coordinates\":[5,5]}}]}"));
  for (const char* f : {"tiles/a.shp", "tiles/sub/b.shp"})
    ASSERT_EQ(
        kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + f, dir + "in.geojson"}).exitCode,
        0);
  TZQini ini(dir + "p.geo");
  ini.writestring("L", "name", "tiles");
  ini.writestring("L", "file type", "shp");
  ini.writeFilename("L", "directory", dir + "tiles/");
  ini.writeInteger("L", "files", 0);
  Tlayer l;
  ASSERT_TRUE(l.LoadFromIni("L", ini));
  ASSERT_TRUE(l.imageDir);
  EXPECT_EQ(l.ftype, file_shp);
  EXPECT_EQ(l.count(), 2);
  TZQini again(dir + "q.geo");
  l.savetoIni("L", again);
  EXPECT_EQ(again.readString("L", "directory", ""), "<root>tiles/");
  EXPECT_FALSE(again.valueExists("L", "files"));
  EXPECT_EQ(again.readString("L", "file type", ""), "shp");
}

// A layer that does not show at the start scale is deferred: its type is
// known, it is valid, its group is on the stack's deferred list and it writes
// its group back unchanged; loading the deferred layers gives it its files.
TEST(LayerSettings, LayersOutsideTheStartScaleAreDeferred) {
  const std::string dir = kvtest::freshDir("ls-deferred");
  lsSquare(dir + "a.dra", 0, 0, 10, 10);
  TZQini ini(dir + "p.geo");
  {
    Tlayer l;
    ASSERT_EQ(l.add(dir + "a.dra"), 0);
    l.dropOut = 25000;
    l.mask->m.opacity = 40;
    l.savetoIni("L", ini);
  }
  ini.writestring("X", "name", "dxf");
  ini.writeFloatUK("X", "drop in", 60000);
  ini.writestring("X", "file type", "dxf");
  struct Case {
    const char* id;
    double start;
    const char* group;
    bool deferred;
    int32_t ftype;
  };
  const Case cases[] = {
      {"def-1 start 50000, drop out 25000", 50000, "L", true, file_dra},
      {"def-2 start scale unknown", 0, "L", false, file_dra},
      {"def-3 start 20000 in range", 20000, "L", false, file_dra},
      {"def-4 dxf counts as drawing", 50000, "X", true, file_dra},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LsStartScale s(c.start);
    Tlayers stack;
    Tlayer& l = *stack.getLayer(stack.add(c.group, ini, 5));
    EXPECT_TRUE(l.valid);
    EXPECT_EQ(l.ftype, c.ftype);
    EXPECT_EQ(l.deferred(), c.deferred);
    EXPECT_EQ(l.fvisible, !c.deferred);
    EXPECT_EQ(l.count(), c.deferred ? 0 : 1);
    ASSERT_EQ(stack.delayed.size(), c.deferred ? 1u : 0u);
    if (!c.deferred) continue;
    EXPECT_EQ(stack.delayed[0].first, c.group);
    EXPECT_EQ(stack.delayed[0].second, &l);
    TZQini again(dir + "q.geo");
    l.savetoIni(c.group, again);
    EXPECT_EQ(lsGroup(again, c.group), lsGroup(ini, c.group));
    if (c.group == std::string("L")) {
      EXPECT_TRUE(stack.loadDelayed(ini));
      EXPECT_EQ(l.count(), 1);
      EXPECT_EQ(l.mask->m.opacity, 40);
      EXPECT_TRUE(stack.delayed.empty());
    }
  }
  // A deferred layer that is deleted leaves the list.
  LsStartScale s(50000);
  Tlayers stack;
  stack.add("L", ini, 5);
  stack.delete_(0);
  EXPECT_TRUE(stack.delayed.empty());
  EXPECT_TRUE(stack.loadDelayed(ini));
}

// A library layer's group names its library: its code, options and mask are
// read and the web and OS online libraries are bitmap layers.
TEST(LayerSettings, LibraryLayerGroup) {
  TZQini ini;
  libraryName = [](int32_t code) { return code == 17 ? "OS ZoomStack" : "other"; };
  libraryCode = [](const std::string& n) { return n == "OS ZoomStack" ? 17 : 0; };
  int32_t optionsRead = 0;
  savePredefinedOptions = [](Tlayer&, const std::string& g, TZQini& i) {
    i.writestring(g, "zoomstack theme", "outdoor");
  };
  loadPredefinedOptions = [&](Tlayer&, const std::string& g, TZQini& i) {
    optionsRead += i.readString(g, "zoomstack theme", "") == "outdoor";
  };
  Tlayers stack;
  Tlayer& l = *stack.getLayer(stack.add(17));
  l.mask->m.opacity = 50;
  l.savetoIni("L", ini);
  EXPECT_EQ(lsKeys(ini, "L"), (TStrings{"name", "library", "zoomstack theme", "opacity"}));
  Tlayer back;
  EXPECT_TRUE(back.LoadFromIni("L", ini));
  EXPECT_EQ(back.predefined, 17);
  EXPECT_EQ(back.fileClass, file_class_bitmap);
  EXPECT_EQ(back.mask->m.opacity, 50);
  EXPECT_EQ(optionsRead, 1);
  libraryName = nullptr;
  libraryCode = nullptr;
  savePredefinedOptions = loadPredefinedOptions = nullptr;
}

// A layer file holds the group and the view it was saved in; the stack adds
// it as a layer over the same files.
TEST(LayerSettings, LayerFilesRoundTrip) {
  const std::string dir = kvtest::freshDir("ls-zqlayer");
  lsSquare(dir + "a.dra", 0, 0, 10, 10);
  Tlayers stack;
  Tlayer& l = *stack.getLayer(stack.add(dir + "a.dra"));
  l.name = "Fields";
  l.dropOut = 20000;
  l.styleChoice->labelOptions.push_back({"default caption", lb_default});
  l.clickChoice->option = click_web;
  l.clickChoice->commandLine = "https://example.org/[id]";
  Tview v;
  v.box = TRect{0, 0, 100, 80};
  v.setppmm(4);
  v.setscale(2500);
  v.centrex = 5;
  v.centrey = 6;
  stack.fview = &v;
  ASSERT_TRUE(l.savetofile(dir + "fields.ZQlayer"));

  TZQini file(dir + "fields.ZQlayer", true);
  EXPECT_DOUBLE_EQ(file.readFloatUK("view", "centre x", 0), 5);
  EXPECT_DOUBLE_EQ(file.readFloatUK("view", "centre y", 0), 6);
  EXPECT_DOUBLE_EQ(file.readFloatUK("view", "scale", 0), 2500);

  int32_t opened = 0;
  stack.onOpenProject2 = [&](TzqObject*) { ++opened; };
  // Added while a project opens at a scale the layer does not show at, the
  // layer still loads its files: nothing would load them later.
  LsStartScale start(50000);
  const int32_t at = stack.add(dir + "fields.ZQlayer");
  EXPECT_TRUE(stack.delayed.empty());
  ASSERT_EQ(at, 1);
  Tlayer& back = *stack.getLayer(at);
  EXPECT_EQ(back.name, "Fields");
  EXPECT_EQ(back.count(), 1);
  ASSERT_TRUE(back.clickChoice);
  EXPECT_EQ(back.clickChoice->option, click_web);
  ASSERT_TRUE(back.clickChoice->onOpenProject);
  back.clickChoice->onOpenProject(nullptr);
  EXPECT_EQ(opened, 1);
  TZQini a(dir + "x.geo"), b(dir + "x.geo");
  l.savetoIni("layer", a);
  back.savetoIni("layer", b);
  EXPECT_EQ(lsGroup(b, "layer"), lsGroup(a, "layer"));
  EXPECT_EQ(lsGroup(b, "layer"), lsGroup(file, "layer"));
}

// The live layer reads its display options from the program settings, then
// from the project's group "live", which overrides them.
TEST(LayerSettings, LiveLayerOptions) {
  const std::string dir = kvtest::freshDir("ls-live");
  lsSquare(dir + "p.livelayer", 0, 0, 10, 10);
  TZQini& prog = settings();
  prog.writestring("live", "show grid", "yes");
  prog.writestring("live", "grid step", "500");
  prog.writestring("live", "grid colour", "255");
  prog.writestring("live", "show vertices", "yes");
  prog.writestring("live", "show boundaries", "off");
  prog.writestring("live", "auto ID prefix", "\"PLOT-\"");
  prog.writestring("live", "auto ID serial", "42");
  TZQini project(dir + "p.geo");
  project.writestring("live", "show grid numbers", "yes");
  project.writestring("live", "grid step", "250");
  project.writestring("live", "show vertices", "no");
  project.writestring("live", "show centre", "true");

  Tlayers stack;
  Tlayer live;
  live.layers = &stack;
  live.LoadAsLive(dir + "p.livelayer", "anything", &project);
  prog.EraseSection("live");
  EXPECT_TRUE(live.fIsLive);
  ASSERT_EQ(live.count(), 1);
  EXPECT_EQ(live.fg, live.fLiveG.get());
  EXPECT_EQ(live.fg->count(), 1);
  EXPECT_TRUE(live.styleChoice->inLegend);
  ASSERT_EQ(live.styleChoice->labelOptions.size(), 1u);
  EXPECT_EQ(live.styleChoice->labelOptions[0].id, lb_default);
  EXPECT_TRUE(live.showGrid);                    // program settings
  EXPECT_TRUE(live.showGridNum);                 // project
  EXPECT_DOUBLE_EQ(live.showgridstep, 250);      // project over program
  EXPECT_EQ(stack.gridcolour, 255);              // program, kept by the project
  EXPECT_FALSE(live.styleChoice->showVertices);  // project over program
  EXPECT_TRUE(live.styleChoice->showBoundaries); // only "no" turns it off
  EXPECT_FALSE(live.showCentre);                 // only "yes" turns it on
  EXPECT_EQ(live.autoIDprefix, "PLOT-");
  EXPECT_EQ(live.autoIDnext, 42);

  // Without a file the live drawing is "live.dra" in the log folder.
  Tlayer bare;
  bare.LoadAsLive(dir + "gone.dra", "live", nullptr);
  ASSERT_EQ(bare.count(), 1);
  EXPECT_EQ(std::filesystem::path(bare.getItem(0)->fname).filename(), "live.dra");
  EXPECT_EQ(bare.fg->count(), 0);
}
