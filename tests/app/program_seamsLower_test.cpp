// The lower layers' links in the program that scripts/run starts, driven as a
// user drives it (xdotool on its own X screen): a long read (a shapefile
// loaded into the live layer) reports its progress to the busy window, which
// goes when the read is over, and a turn of the wheel over the map brings the
// pointer to the map's centre; the Live layer section's rows follow the
// drawing; and, on the Map tab's page as the window makes it, an object
// search's hits are marked once.
#include <gtest/gtest.h>

#include <string>

#include "app/OxbelMain.h"
#include "app/r_bindSeamsLower.h"
#include "app/r_mapPage.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "project/r_livelayer.h"
#include "project/ui/r_navCommands.h"
#include "project/r_project.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "view/r_drawMan.h"
#include "view/r_toolMan.h"

using namespace korvane;

TEST(ProgramSeamsLower, ProgressReachesTheBusyWindowAndTheWheelRecentresThePointer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programseamslower");
  // Window pixels on a 1280 x 1024 screen: the map fills the window right of
  // the 290-pixel left column, 990 pixels wide, centred at (785, 521.5).
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
step a shapefile of 3000 points, read in steps of 256 rows
{
  echo "x,y"
  for i in $(seq 0 2999); do echo "$((400000 + i % 60 * 50)),$((300000 + i / 60 * 50))"; done
} > "$D/pts.csv"
ogr2ogr -f "ESRI Shapefile" "$D/pts.shp" "$D/pts.csv" -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y
printf 'command=load live layer\nfilename=%s\n' "$D/pts.shp" > "$D/load.script"
step start, then hand the running window the script that loads it into the live layer
start
"$EXE" "$D/load.script"
step the read reported into the busy window, which went when it was over
waitfor 'grep -q "busy window: progress over" "$log"'
grep "busy window: progress" "$log"
grep -q "busy window: progress [1-9][0-9]*%" "$log"
step one wheel turn over the map away from its centre
geom "$wid"
xdotool mousemove --window "$wid" 1000 300
click 1000 300 4
at() {
  eval "$(xdotool getmouselocation --shell)"
  local dx=$((X - WX - 785)) dy=$((Y - WY - 521))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}
WX=$X; WY=$Y
waitfor at
quit
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}

// The Live layer section open while a line is drawn: its rows that need
// objects (clear, save, extract) come alive once the line is in the live
// layer, without closing and opening the section.
TEST(ProgramSeamsLower, LiveLayerRowsFollowTheDrawing) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programseamslower-live");
  // Window pixels: with the Live layer section open its header is at y 58
  // and the row "Clear the live layer" is written right-aligned at y 86-98.
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
clearrow() { darkin 190 86 85 12; }
step start
start
waitfor menuup
step open the Live layer section: its clear row is greyed while the layer is empty
click 100 399
waitfor '[ "$(darkin 150 66 115 12)" -gt 20 ]'
waitfor '[ "$(clearrow)" -lt 5 ]' || { step "the clear row is not greyed: $(clearrow)"; exit 1; }
step draw a line and confirm it
linetool
click 600 300; click 800 500; click 1000 350; click 1000 350 3
waitfor 'dark 700 400 && dark 900 425'
confirmnew
step the clear row is written in black now
waitfor '[ "$(clearrow)" -gt 20 ]'
quit
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}

// The hits of an object search (the navigation manager's results) are marked
// on the top bitmap by the next live redraw only, and the list is emptied
// without freeing the objects, which belong to their drawing.
class ProgramSeamsLowerPage : public kvui::VclTest {};

TEST_F(ProgramSeamsLowerPage, SearchHitsShowOnTheNextLiveRedrawOnly) {
  if (!units) units = std::make_unique<Tunits>();
  settings().writestring("preferences", "start project", "none");
  startUpProject.clear();
  Tview scratch;
  project = std::make_unique<Tproject>(&scratch, nullptr);
  auto page = std::make_unique<TmapPage2>(nullptr, nullptr, kvtest::freshDir("seamslower-page"));
  page->SetBounds(0, 0, 1000, 700);
  page->doResize();
  TOxbelForm form;
  bindLowerHooks(form, *page);
  Tview& v = *page->view;
  v.centrex = 50;
  v.centrey = 50;
  v.setscale(2000);
  TgobArray& live = project->live->liveG();
  Tgob* hit =
      live.getItem(live.add(o_polyGon, Txyvalues{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}));
  live.updateBounds();
  TtoolMan& tm = page->drawman->toolMan();
  int32_t px = 0, py = 0;
  v.screenXY(50.0, 50.0, px, py);
  auto changed = [&] {
    int32_t n = 0;
    for (int32_t y = py - 20; y <= py + 20; ++y)
      for (int32_t x = px - 20; x <= px + 20; ++x)
        n += tm.topBm().Canvas().Pixel(x, y) != tm.liveBitmap().Canvas().Pixel(x, y);
    return n;
  };
  ASSERT_NE(navman, nullptr);
  navman->results->add(hit);
  tm.RedrawLive(nullptr);
  EXPECT_GT(changed(), 50) << "the hit is marked over the live picture";
  EXPECT_EQ(navman->results->count(), 0);
  EXPECT_EQ(live.count(), 1) << "the object stays in its drawing";
  tm.RedrawLive(nullptr);
  EXPECT_EQ(changed(), 0) << "gone on the redraw after";
  page.reset();
  navman.reset();
  project.reset();
  Application().ProcessMessages();
}
