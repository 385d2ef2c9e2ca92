// The drawing manager in the assembled program: script marker commands run
// headless and in the window, and what the user reaches of the drawing
// manager through the window (its dialogs, the object edit panel, saving the
// live layer, the previous view).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/OxbelMain.h"
#include "app/r_bindDrawMan.h"
#include "app/r_mapPage.h"
#include "drawing/r_Data.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "platform/gdi/canvas.h"
#include "project/r_livelayer.h"
#include "tools_ui/r_toolPick.h"
#include "view/r_drawMan.h"
#include "view/r_editActions.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "project/ui/r_navCommands.h"
#include "project/r_project.h"
#include "styles/r_microStyle.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "view/r_viewHistory.h"

using namespace korvane;

namespace {

// How often `what` occurs in `text`.
size_t pdmCount(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Every marker command, then the live layer saved as a GeoPackage at `gpkg`.
// Markers A, B and C; C renamed D and moved; E added and deleted; hidden and
// shown; saved to `dra`; turned into a polygon A-B-D; loaded back and
// turned into a line A-B-D.
std::string pdmMarkerScript(const std::string& dra, const std::string& gpkg) {
  return "command=add marker\nname=A\nx=1000\ny=1000\n"
         "command=add marker\nname=B\nx=2000\ny=1000\n"
         "command=add marker\nname=C\nx=2000\ny=2000\n"
         "command=amend marker\nname=C\nnew name=D\nx=2500\ny=2500\n"
         "command=add marker\nname=E\nx=9000\ny=9000\n"
         "command=delete marker\nname=E\n"
         "command=hide markers\n"
         "command=show markers\n"
         "command=save markers\nfilename=" +
         dra +
         "\n"
         "command=markers to polygon\n"
         "command=load markers\nfilename=" +
         dra +
         "\n"
         "command=markers to line\n"
         "command=save live layer\nfilename=" +
         gpkg + "\n";
}

// The features of a GeoPackage as ogrinfo reports them.
std::string pdmOgr(const std::string& gpkg) {
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-al", "-q", gpkg});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  return info.out;
}

// The live layer of pdmMarkerScript: the polygon and the line through the
// markers as amended, without the deleted one.
void pdmExpectMarkerShapes(const std::string& report) {
  EXPECT_EQ(pdmCount(report, "POLYGON (("), 1u) << report;
  EXPECT_EQ(pdmCount(report, "LINESTRING ("), 1u) << report;
  EXPECT_NE(report.find("POLYGON ((1000 1000,2000 1000,2500 2500,1000 1000))"), std::string::npos)
      << report;
  EXPECT_NE(report.find("LINESTRING (1000 1000,2000 1000,2500 2500)"), std::string::npos) << report;
  EXPECT_EQ(report.find("9000"), std::string::npos) << "the deleted marker E: " << report;
}

} // namespace

// A script without a window runs every marker command; the live layer it
// saves holds the shapes the markers made. A marker command that cannot do
// its work fails the run with its cause.
TEST(ProgramDrawMan, headlessMarkerCommandsMakeShapes) {
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("pdm-headless");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(work + "markers.script",
                                pdmMarkerScript(work + "markers.dra", work + "live.gpkg")));
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, work + "markers.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  pdmExpectMarkerShapes(pdmOgr(work + "live.gpkg"));

  const struct {
    const char* script;
    const char* cause;
  } failures[] = {
      {"command=add marker\nname=A\nx=1\ny=1\ncommand=markers to line\n",
       "a line needs at least two markers"},
      {"command=markers to polygon\n", "a polygon needs at least three markers"},
      {"command=load markers\nfilename=WORKbad.script\n", "the markers could not be read"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.script);
    std::string script = f.script;
    if (const size_t w = script.find("WORK"); w != std::string::npos) script.replace(w, 4, work);
    ASSERT_TRUE(kvtest::writeFile(work + "bad.script", script));
    const kvprog::HeadlessResult b = kvprog::runHeadless(dir, work + "bad.script");
    EXPECT_EQ(b.exitCode, 1) << b.out;
    EXPECT_NE(b.out.find(f.cause), std::string::npos) << b.out;
    EXPECT_EQ(b.out.find("not available"), std::string::npos) << b.out;
  }
}

namespace {} // namespace

class PdmPageTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    if (!units) units = std::make_unique<Tunits>();
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    project = std::make_unique<Tproject>(&scratch, nullptr);
    page = std::make_unique<TmapPage2>(nullptr, nullptr, kvtest::freshDir("pdm-page"));
    page->SetBounds(0, 0, 1000, 700);
  }
  void TearDown() override {
    page.reset();
    navman.reset();
    project.reset();
    Application().ProcessMessages();
  }
  Tview scratch;
  std::unique_ptr<TmapPage2> page;
};

// Saving the live layer under a file name (the object menu's recent file
// rows) writes the drawing, adds it to the layer stack as a layer and
// empties the live layer, whose objects now live in that layer; the select
// tool may query that layer's drawing, and the drawing tools snap to it.
TEST_F(PdmPageTest, liveLayerSavedAsALayer) {
  TOxbelForm form;
  bindDrawManHooks(form, *page);
  TgobArray& live = project->live->liveG();
  live.add(o_polyGon, Txyvalues{{0, 0}, {100, 0}, {100, 100}, {0, 0}});
  live.updateBounds();
  const std::string file = kvtest::freshDir("pdm-saveas") + "kept.dra";
  const int32_t before = project->layers->count();
  TactionMan& a = page->drawman->actions();
  a.pendingFilename = file;
  EXPECT_TRUE(a.execute(live_save));
  EXPECT_TRUE(std::filesystem::exists(file));
  ASSERT_EQ(project->layers->count(), before + 1);
  EXPECT_EQ(live.count(), 0);

  // The new layer is one the select tool may query, through its drawing.
  Tview& v = *page->view;
  v.centrex = 50;
  v.centrey = 50;
  v.setscale(1000);
  project->layers->Draw(v);
  // The layer's drawing is one the drawing tools snap to, and its lines are
  // the ones the brushes clip to.
  Tsnapper& sn = page->drawman->toolMan().snapperRef();
  ASSERT_NE(sn.snapLayers, nullptr);
  ASSERT_EQ(sn.snapLayers->count(), 1);
  EXPECT_EQ(sn.snapLayers->getitem(0)->count(), 1);
  EXPECT_EQ(sn.clipLines(), project->layers->allLines.get());
  auto* pick = dynamic_cast<TtoolPick*>(&page->toolPick->control());
  ASSERT_NE(pick, nullptr);
  ASSERT_TRUE(bool(pick->onNeedQueryLayers));
  TidStrings layers;
  pick->onNeedQueryLayers(layers);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].id, before);
  TgobArray* queried = page->drawman->queryDrawing(int32_t(layers[0].id));
  ASSERT_NE(queried, nullptr);
  EXPECT_EQ(queried->count(), 1);
  // A layer leaving the stack leaves no drawing behind in the snap list.
  project->layers->delete_(before);
  EXPECT_EQ(sn.snapLayers->count(), 0);
  unbindDrawManMacros(form);
}

// A layer whose style choice names a border field draws the borders between
// its polygons over them; the stack has its intersection engine.
TEST_F(PdmPageTest, bordersAreDrawnBetweenPolygons) {
  TmicroStyle sysStyles(kvtest::freshDir("pdm-styles") + "styles.ini");
  systemStyles = &sysStyles;
  struct Reset {
    ~Reset() { systemStyles = nullptr; }
  } reset;
  page->doResize();
  TOxbelForm form;
  bindDrawManHooks(form, *page);
  EXPECT_NE(project->layers->ict, nullptr);
  TgobArray& live = project->live->liveG();
  const int32_t a = live.add(o_polyGon, Txyvalues{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}});
  const int32_t b =
      live.add(o_polyGon, Txyvalues{{100, 0}, {100, 100}, {200, 100}, {200, 0}, {100, 0}});
  live.getItem(a)->setcol(col_caption, "1.1");
  live.getItem(b)->setcol(col_caption, "2.1");
  live.updateBounds();
  const int32_t before = project->layers->count();
  TactionMan& act = page->drawman->actions();
  act.pendingFilename = kvtest::freshDir("pdm-borders") + "parcels.dra";
  ASSERT_TRUE(act.execute(live_save));
  ASSERT_EQ(project->layers->count(), before + 1);
  Tlayer* layer = project->layers->getLayer(before);
  ASSERT_TRUE(layer && layer->styleChoice);
  Tview& v = *page->view;
  v.centrex = 100;
  v.centrey = 50;
  v.setscale(2000);
  const auto draw = [&](const std::string& field, Tbitmap& bm) {
    layer->styleChoice->borderField = field;
    page->doDrawImage(bm);
  };
  Tbitmap plain(400, 0, pf24bit), bordered(400, 0, pf24bit);
  draw("", plain);
  draw("caption", bordered);
  ASSERT_EQ(plain.Height(), bordered.Height());
  int32_t differ = 0;
  for (int32_t y = 0; y < plain.Height(); ++y)
    for (int32_t x = 0; x < plain.Width(); ++x)
      if (plain.Canvas().Pixel(x, y) != bordered.Canvas().Pixel(x, y)) ++differ;
  EXPECT_GT(differ, 20);
}

// In the window: a start-up script's marker commands make a line that the
// script saves; a polygon drawn with the palette opens the object edit
// panel over the left column, where a caption is typed and the polygon
// confirmed; the object menu's "edit object" opens it in the panel again,
// and its "save live layer as" opens the program's file dialog, whose
// Cancel writes nothing.
TEST(ProgramDrawMan, windowMarkersAndEditPanel) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("pdm-window");
  const std::string steps = R"SH(
cat > "$D/work/win.script" <<EOS
command=add marker
name=A
x=4000
y=4000
command=add marker
name=B
x=6000
y=4000
command=markers to line
command=save live layer
filename=$D/work/win.gpkg
EOS
step start with a script
start "$D/work/win.script"
waitfor '[ -s "$D/work/win.gpkg" ]'
shot "$D/before.png"
step polygon tool
click 123 743
waitfor 'grep -q "settool polygon" "$log"'
click 600 300
click 800 500
click 1000 350
click 1000 350 3
step the edit panel shows over the side bar: a pixel of its title row right of the title
waitfor 'shot "$D/panel.png" && [ "$(pixel "$D/panel.png" 240 28 | cut -d" " -f2)" -gt 200 ]'
click 135 115
typetext "Hill"
step confirm
click 47 45
waitfor 'shot "$D/closed.png" && [ "$(pixel "$D/closed.png" 240 28 | cut -d" " -f2)" -lt 100 ]'
step the object menu edits the polygon in the panel
popmenu 700 400
xdotool mousemove 730 449 click 1
waitfor 'shot "$D/edit.png" && [ "$(pixel "$D/edit.png" 240 28 | cut -d" " -f2)" -gt 200 ]'
click 47 45
waitfor 'shot "$D/closed2.png" && [ "$(pixel "$D/closed2.png" 240 28 | cut -d" " -f2)" -lt 100 ]'
step the object menu saves the live layer through the file dialog
# the menu's fourth live layer row, below the rows of the polygon and of a
# live layer of two objects
popmenu 700 400
xdotool mousemove 740 589 click 1
f=$(win '^Select or name new "dra" file$')
[ -n "$f" ]
geom "$f"
clickin "$f" $((WIDTH-53)) $((HEIGHT-13))
waitfor "! xdotool search --onlyvisible --name '^Select or name new \"dra\" file$' >/dev/null"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string report = pdmOgr(dir + "work/win.gpkg");
  EXPECT_NE(report.find("LINESTRING (4000 4000,6000 4000)"), std::string::npos) << report;
  for (const auto& e : std::filesystem::directory_iterator(dir + "work"))
    EXPECT_NE(e.path().extension(), ".dra") << e.path();
}

// The Map tab's page keeps the views the project draws: the navigation's
// "previous view" goes back to the one before, a cleared project forgets
// them.
TEST_F(PdmPageTest, previousViewGoesBack) {
  ASSERT_NE(page->viewHistory, nullptr);
  ASSERT_TRUE(bool(project->onAddView));
  Tview& v = *page->view;
  const struct {
    double x, y, scale;
  } views[] = {{1000, 2000, 10000}, {5000, 6000, 25000}, {7000, 8000, 50000}};
  for (const auto& w : views) {
    v.centrex = w.x;
    v.centrey = w.y;
    v.setscale(w.scale);
    project->onAddView(w.x, w.y, w.scale);
  }
  for (int i = 1; i >= 0; --i) {
    SCOPED_TRACE(i);
    navman->doCommand(9, "");
    EXPECT_DOUBLE_EQ(v.centrex, views[i].x);
    EXPECT_DOUBLE_EQ(v.centrey, views[i].y);
    EXPECT_DOUBLE_EQ(v.scale(), views[i].scale);
  }
  project->onClearViews();
  EXPECT_EQ(page->viewHistory->count(), 0);
}

// The tool chosen in the palette is the project's: the project saved on
// closing the window names it.
TEST(ProgramDrawMan, paletteToolIsWrittenToTheProject) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("pdm-tool");
  const std::string steps = R"SH(
start
# The start-up project menu takes the first click away from the palette.
waitfor menuup
step line tool and a line
drawline
step close and save
click 1268 11
dlg=$(win '^The project has not been saved$')
geom "$dlg"
clickin "$dlg" $((WIDTH/2)) 52
name '^Select or name new "geo" file$' tooled
name '^Select or name new "dra" file$' tooled
waitfor '! kill -0 $pid 2>/dev/null'
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string geo = kvtest::readFile(dir + "work/tooled.geo");
  EXPECT_NE(geo.find("\ntool=line"), std::string::npos) << geo;
}
