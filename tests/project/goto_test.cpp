// The go-to dialog on the test desktop: the coordinate refills judged by
// PROJ's cs2cs, the rows of each grid, the object search (keys, case, filter,
// rows drawn with their counts, the chosen row's objects), the place list and
// the name-column list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "project/ui/r_goto.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_pickers.h"

using namespace korvane;

namespace {

// cs2cs from the British National Grid to WGS 84: latitude, longitude.
bool gtCs2cs(double e, double n, double& lat, double& lon) {
  const kvtest::ToolResult r = kvtest::runTool({"cs2cs", "-f", "%.10f", "EPSG:27700", "EPSG:4326"},
                                               std::to_string(e) + " " + std::to_string(n) + "\n");
  return r.exitCode == 0 && std::sscanf(r.out.c_str(), "%lf %lf", &lat, &lon) == 2;
}

class GotoDlgTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    if (!units) units = std::make_unique<Tunits>();
    epsgDatabasePath() = KV_EPSG_DB;
    // No shift files, as a new user's program has none: the British grid
    // converts by the EPSG Helmert, as cs2cs does without the OSTN15 grid.
    // The shared converter keeps refusing such results elsewhere.
    ostn = std::make_unique<Tostn15>(kvtest::freshDir("no-ostn"));
    getLL2().setProj(p_UKgrid);
    ASSERT_FALSE(getLL2().acceptNonOSTN);
    view.centrex = 451234;
    view.centrey = 200000;
    view.setscale(2500);
  }
  void TearDown() override { freeCoordinates(); }
  Tview view;
};

} // namespace

TEST_F(GotoDlgTest, TypingXRefillsGridRefAndLatLongAsCs2cs) {
  KV_NEED_TOOL("cs2cs");
  if (!std::filesystem::exists(KV_EPSG_DB)) GTEST_SKIP() << "epsg.db was not built";
  TgazDlg dlg(100, 100, nav_coord, &view);
  ASSERT_TRUE(dlg.isUK);
  ASSERT_TRUE(dlg.NGedit);
  EXPECT_EQ(dlg.xedit->text(), "451234");
  EXPECT_EQ(dlg.NGedit->text(), units->CoordStr(451234, 200000, u_os6, true));

  dlg.xedit->SetText("412345"); // as typed: the change event runs
  EXPECT_EQ(dlg.NGedit->text(), units->CoordStr(412345, 200000, u_os6, true));
  double lat = 0, lon = 0;
  ASSERT_TRUE(gtCs2cs(412345, 200000, lat, lon));
  EXPECT_NEAR(dlg.lat, lat, 1e-7);
  EXPECT_NEAR(dlg.long_, lon, 1e-7);
  EXPECT_NEAR(dlg.latEdit->angle(), lat, 1e-7);
  EXPECT_NEAR(dlg.longEdit->angle(), lon, 1e-7);
  EXPECT_FALSE(getLL2().acceptNonOSTN);

  // A grid reference that does not parse changes nothing.
  const std::string before = dlg.xedit->text();
  dlg.NGedit->SetText("QQ 12 34");
  EXPECT_EQ(dlg.xedit->text(), before);
  EXPECT_NEAR(dlg.lat, lat, 1e-7);

  // A good one refills X, Y, latitude and longitude.
  dlg.NGedit->SetText("SP 512 065");
  EXPECT_EQ(dlg.xedit->text(), "451200");
  EXPECT_EQ(dlg.yedit->text(), "206500");
  ASSERT_TRUE(gtCs2cs(451200, 206500, lat, lon));
  EXPECT_NEAR(dlg.lat, lat, 1e-7);

  // An X that is not a number leaves the grid reference as it was.
  const std::string ng = dlg.NGedit->text();
  dlg.xedit->SetText("abc");
  EXPECT_EQ(dlg.NGedit->text(), ng);
}

// cs2cs from WGS 84 to the British National Grid: easting, northing.
bool gtCs2csGrid(double lat, double lon, double& e, double& n) {
  char in[64];
  std::snprintf(in, sizeof in, "%.12f %.12f\n", lat, lon);
  const kvtest::ToolResult r =
      kvtest::runTool({"cs2cs", "-f", "%.4f", "EPSG:4326", "EPSG:27700"}, in);
  return r.exitCode == 0 && std::sscanf(r.out.c_str(), "%lf %lf", &e, &n) == 2;
}

TEST_F(GotoDlgTest, TypedLatitudeAndLongitudeGoWhereCs2csPutsThemWithoutShiftFiles) {
  KV_NEED_TOOL("cs2cs");
  if (!std::filesystem::exists(KV_EPSG_DB)) GTEST_SKIP() << "epsg.db was not built";
  TgazDlg dlg(100, 100, nav_coord, &view);
  const std::string ng = dlg.NGedit->text();
  struct Case {
    const char* id;
    bool latFirst; // which box is typed last
    double lat, lon;
  } cases[] = {{"longitude", false, dlg.lat, -1.36},
               {"latitude", true, 52.25, -1.36},
               {"far north", true, 60.75, -0.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    dlg.latEdit->setangle(c.lat);
    dlg.longEdit->setangle(c.lon);
    dlg.doClick(c.latFirst ? dlg.latEdit : dlg.longEdit);
    double e = 0, n = 0;
    ASSERT_TRUE(gtCs2csGrid(c.lat, c.lon, e, n));
    EXPECT_EQ(dlg.xedit->text(), std::to_string(std::lround(e)));
    EXPECT_EQ(dlg.yedit->text(), std::to_string(std::lround(n)));
    EXPECT_NEAR(dlg.lat, c.lat, 1e-9);
    EXPECT_NEAR(dlg.long_, c.lon, 1e-9);
    // The shared converter still refuses such results elsewhere.
    EXPECT_FALSE(getLL2().acceptNonOSTN);
  }
  // The grid reference follows X and Y to the place typed.
  EXPECT_NE(dlg.NGedit->text(), ng);
  EXPECT_EQ(dlg.NGedit->text(), units->CoordStr(std::stod(dlg.xedit->text()),
                                                std::stod(dlg.yedit->text()), u_os6, true));
  // A place off the grid's land leaves X and Y as they were.
  const std::string x = dlg.xedit->text();
  dlg.longEdit->setangle(10);
  dlg.doClick(dlg.longEdit);
  EXPECT_EQ(dlg.xedit->text(), x);
}

TEST_F(GotoDlgTest, EditingLatitudeRefillsXYAndGridRef) {
  // Shift files of zero shifts make latitudes valid for the grid.
  const std::string flat = kvtest::freshDir("flat-ostn");
  const std::string zeros(size_t(701) * 1251 * 2, '\0');
  kvtest::writeFile(flat + "ostn_east_shift_82140", zeros);
  kvtest::writeFile(flat + "ostn_north_shift_-84180", zeros);
  ostn = std::make_unique<Tostn15>(flat);
  ASSERT_TRUE(ostn->valid());
  TgazDlg dlg(100, 100, nav_coord, &view);
  const std::string ng = dlg.NGedit->text();
  dlg.latEdit->setangle(52.0);
  dlg.longEdit->setangle(-1.5);
  dlg.doClick(dlg.latEdit);
  double x = 0, y = 0;
  getLL2().getXY(-1.5, 52.0, x, y);
  EXPECT_EQ(dlg.xedit->text(), std::to_string(std::lround(x)));
  EXPECT_EQ(dlg.yedit->text(), std::to_string(std::lround(y)));
  EXPECT_NE(dlg.NGedit->text(), ng);
  EXPECT_EQ(dlg.NGedit->text(),
            units->CoordStr(double(std::lround(x)), double(std::lround(y)), u_os6, true));
}

// Degrees typed into a picker's degrees box as people write them: a minus
// or a hemisphere letter chooses the side, a bare number keeps the side the
// box shows, and a letter of the other axis is no angle.
TEST_F(GotoDlgTest, TypedDegreesTakeTheirSignOrHemisphereLetter) {
  TgazDlg dlg(100, 100, nav_coord, &view);
  struct Case {
    const char* typed;
    bool latitude;
    double start; // the angle the box shows before
    double want;  // the angle after; `start` when the text is refused
  } cases[] = {
      {"1.36", false, -2.0, -1.36},  {"1.36", false, 0.5, 1.36},    {"-1.36", false, -2.0, -1.36},
      {"-1.36", false, 0.5, -1.36},  {"1.36 W", false, 0.5, -1.36}, {"1.36w", false, 0.5, -1.36},
      {"W 1.36", false, 0.5, -1.36}, {"1.36E", false, -2.0, 1.36},  {"52.25 N", true, 51.0, 52.25},
      {"n52.25", true, 51.0, 52.25}, {"52.25 E", true, 51.0, 51.0}, {"-1.36 E", false, -2.0, -2.0},
      {"1.36 N", false, -2.0, -2.0}, {"200", false, -2.0, -2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TPickLatLong& p = c.latitude ? *dlg.latEdit : *dlg.longEdit;
    p.setangle(c.start);
    p.degEdit->SetText(c.typed); // as typed: the change waits out its delay
    p.degEdit->flushChange();
    EXPECT_NEAR(p.angle(), c.want, 1e-12);
    EXPECT_EQ(p.minusBox->checked(), c.want < 0);
  }
  // Minutes and seconds keep the side shown: 1° 21' 36" W.
  TPickLatLong& lon = *dlg.longEdit;
  lon.setangle(-1.0);
  lon.minedit->SetText("21");
  lon.secEdit->SetText("36");
  EXPECT_NEAR(lon.angle(), -1.36, 1e-9);
  EXPECT_NEAR(dlg.long_, -1.36, 1e-9);
}

TEST_F(GotoDlgTest, GridReferenceRowOnlyOnTheBritishGrid) {
  struct Case {
    const char* id;
    int32_t proj;
    bool gridRow;
    int32_t height;
  } cases[] = {{"uk", p_UKgrid, true, 194}, {"irish", 66, false, 170}, {"utm", 99, false, 170}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    getLL2().setProj(c.proj);
    TgazDlg dlg(10, 500, nav_coord, &view);
    EXPECT_EQ(dlg.NGedit != nullptr, c.gridRow);
    EXPECT_EQ(dlg.Height(), os.gp(c.height));
    // setAbove: the bottom edge 18 design pixels below the given y.
    dlg.setAbove(true);
    EXPECT_EQ(dlg.Top() + dlg.Height(), 500 + os.gp(18));
  }
}

namespace {

// Captions Mill (id 7), mill (id 8), Church (id 9) and a "kind" column.
struct GtSearchFixture {
  TgobArray g;
  GtSearchFixture() {
    g.addColumn("kind", "", ftString);
    const char* caps[] = {"Mill", "mill", "Church"};
    for (int i = 0; i < 3; ++i) {
      const int32_t k = g.add(o_point, Txyvalues{{100.0 * i, 50.0 * i}});
      g.getItem(k)->setcol(col_caption, caps[i]);
      g.getItem(k)->setcol(col_id, std::to_string(7 + i));
      g.getItem(k)->setcol(0, i == 2 ? "church" : "mill");
    }
    g.updateBounds();
  }
};

std::vector<std::string> gtRows(TgazDlg& d) {
  std::vector<std::string> r;
  for (int32_t i = 0; i < d.listBox2->Count(); ++i) r.push_back(d.listBox2->Strings(i));
  return r;
}

void gtChoose(TgazDlg& d, std::initializer_list<int32_t> rows) {
  d.listBox->ClearSelection();
  for (int32_t r : rows) d.listBox->SetSelected(r, true);
  d.doClick(d.listBox);
}

} // namespace

TEST_F(GotoDlgTest, ObjectSearchKeysCaseAndFilter) {
  GtSearchFixture f;
  TgazDlg dlg(10, 10, nav_object, nullptr);
  dlg.initSearch(&f.g, nullptr);
  ASSERT_TRUE(kvui::pumpUntil([&] { return dlg.listBox->Count() > 0; }));
  ASSERT_EQ(dlg.listBox->Count(), 5);
  EXPECT_EQ(dlg.listBox->getID(0), col_caption);
  EXPECT_EQ(dlg.listBox->getID(1), col_id);
  EXPECT_EQ(dlg.listBox->getID(4), 0);

  // No field: no rows, and a filter changes nothing.
  dlg.filterEdit->SetText("M");
  EXPECT_TRUE(gtRows(dlg).empty());
  dlg.filterEdit->SetText("");

  // Captions differing only in case share the first spelling's row.
  gtChoose(dlg, {0});
  EXPECT_EQ(gtRows(dlg), (std::vector<std::string>{"Church", "Mill"}));
  ASSERT_EQ(dlg.record(1)->indices, (std::vector<int32_t>{0, 1}));

  // Caption and id give Mill,7 in list order, whatever the order of choosing.
  gtChoose(dlg, {1, 0});
  EXPECT_EQ(gtRows(dlg), (std::vector<std::string>{"Church,9", "Mill,7", "mill,8"}));

  // The filter respects case.
  dlg.filterEdit->SetText("mill");
  EXPECT_EQ(gtRows(dlg), (std::vector<std::string>{"mill,8"}));
  dlg.filterEdit->SetText("Mill");
  EXPECT_EQ(gtRows(dlg), (std::vector<std::string>{"Mill,7"}));

  // An attribute column.
  dlg.filterEdit->SetText("");
  gtChoose(dlg, {4});
  EXPECT_EQ(gtRows(dlg), (std::vector<std::string>{"church", "mill"}));
}

TEST_F(GotoDlgTest, ResultRowsShowTheirCountInRed) {
  GtSearchFixture f;
  TgazDlg dlg(10, 10, nav_object, nullptr);
  dlg.initSearch(&f.g, nullptr);
  dlg.doClick(&dlg);
  gtChoose(dlg, {0});
  dlg.Show();
  dlg.PaintNow();
  const TdibSection& px = dlg.BackBuffer();
  // Red text in the right-hand part of row 1 (Mill, 2 objects), none in row 0.
  const auto redIn = [&](int32_t row) {
    const TRect r = dlg.listBox2->ItemRect(row);
    const TPoint o = dlg.listBox2->ClientToScreen({0, 0});
    const TPoint fo = dlg.ClientToScreen({0, 0});
    int n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.right / 2; x < r.right; ++x) {
        const uint8_t* p = px.scanLine(o.y - fo.y + y) + 4 * (o.x - fo.x + x);
        if (p[2] > 0xC0 && p[1] < 0x40 && p[0] < 0x40) ++n;
      }
    return n;
  };
  EXPECT_EQ(redIn(0), 0);
  EXPECT_GT(redIn(1), 5);
  dlg.Hide();
}

TEST_F(GotoDlgTest, ChosenRowCollectsItsObjects) {
  GtSearchFixture f;
  TgobArray results;
  results.owned = false;
  TgazDlg dlg(10, 10, nav_object, nullptr);
  dlg.results = &results;
  dlg.initSearch(&f.g, nullptr);
  dlg.doClick(&dlg);
  gtChoose(dlg, {0});
  dlg.selBox->setchecked(true);
  dlg.doClick(dlg.selBox);
  dlg.listBox2->SetItemIndex(1); // Mill: objects 0 and 1
  dlg.doClick(dlg.listBox2);
  EXPECT_EQ(dlg.ModalResult(), mrOk);
  ASSERT_EQ(results.count(), 2);
  EXPECT_EQ(results.getItem(1), f.g.getItem(1));
  EXPECT_DOUBLE_EQ(dlg.x1, 0);
  EXPECT_DOUBLE_EQ(dlg.x2, 100);
  EXPECT_DOUBLE_EQ(dlg.y2, 50);
  ASSERT_TRUE(dlg.gotoRec);
  EXPECT_TRUE(dlg.gotoRec->asSelect);
  EXPECT_FALSE(dlg.gotoRec->asMarkers);
  EXPECT_TRUE(dlg.selOnGoTo);
  EXPECT_EQ(f.g.count(), 3); // the searched drawing keeps its objects
}

TEST_F(GotoDlgTest, SearchOverLayersMatchesColumnsByName) {
  const std::string dir = kvtest::freshDir("gt-layers");
  TgobArray live;
  live.addColumn("Kind", "", ftString);
  live.getItem(live.add(o_point, Txyvalues{{1, 1}}))->setcol(0, "well");
  live.updateBounds();
  TgobArray other;
  other.addColumn("name", "", ftString);
  other.addColumn("kind", "", ftString);
  other.getItem(other.add(o_point, Txyvalues{{9, 9}}))->setcol(1, "Well");
  other.getItem(other.add(o_point, Txyvalues{{5, 5}}))->setcol(1, "pond");
  other.updateBounds();
  ASSERT_TRUE(SaveDraFile(other, dir + "other.dra"));
  Tlayers stack;
  Tlayer& layer = *stack.getLayer(stack.add());
  ASSERT_GE(layer.add(dir + "other.dra"), 0);
  ASSERT_TRUE(layer.getItem(0)->getg());

  TgobArray results;
  results.owned = false;
  TgazDlg dlg(10, 10, nav_object, nullptr);
  dlg.results = &results;
  dlg.initSearch(&stack, &live);
  ASSERT_EQ(*dlg.columnList, (TStrings{"Kind", "name"}));
  dlg.doClick(&dlg);
  gtChoose(dlg, {4}); // data: Kind
  EXPECT_EQ(gtRows(dlg), (std::vector<std::string>{"pond", "well"}));
  dlg.listBox2->SetItemIndex(1);
  dlg.doClick(dlg.listBox2);
  ASSERT_EQ(results.count(), 2);
  EXPECT_NEAR(dlg.x1, 1, 0.05); // a point read from a file has a small box
  EXPECT_NEAR(dlg.x2, 9, 0.05);
  EXPECT_FALSE(dlg.gotoRec); // no selection over layers
}

TEST_F(GotoDlgTest, MarkerSearchAndPlaceList) {
  GtSearchFixture f;
  TgazDlg marks(10, 10, nav_marker, nullptr);
  marks.initSearch(&f.g, nullptr);
  marks.doClick(&marks);
  EXPECT_EQ(gtRows(marks), (std::vector<std::string>{"Church", "Mill"}));

  TgazDlg gaz(10, 10, nav_gaz, nullptr);
  gaz.setList({"Church=451234.5,200000,2500", "\"Mill, old\"=1,2,3", "Well"});
  ASSERT_EQ(gaz.listBox->Count(), 3);
  EXPECT_EQ(gaz.listBox->Strings(1), "\"Mill, old\"");
  EXPECT_FALSE(gaz.okBut->Visible());
  gaz.listBox->SetItemIndex(1);
  gaz.doClick(gaz.listBox);
  EXPECT_EQ(gaz.resultid, 1);
  EXPECT_EQ(gaz.ModalResult(), mrOk);
}

TEST_F(GotoDlgTest, NameColumnListOfADrawingFile) {
  const std::string dir = kvtest::freshDir("gt-cols");
  GtSearchFixture f;
  f.g.addColumn("town", "", ftString);
  ASSERT_TRUE(SaveDraFile(f.g, dir + "places.dra"));
  TgazDlg dlg(10, 10, nav_dracolumn, nullptr);
  EXPECT_EQ(dlg.resultid, col_caption);
  dlg.setcap(dir + "places.dra");
  ASSERT_EQ(dlg.colBox->Count(), 4);
  EXPECT_EQ(dlg.colBox->getID(1), col_id);
  EXPECT_EQ(dlg.colBox->Items()[3].text, "town");
  EXPECT_EQ(dlg.colBox->getID(3), 1);
  dlg.colBox->SetItemIndex(3);
  dlg.doClick(dlg.colBox);
  EXPECT_EQ(dlg.resultid, 1);
}

// A drawing searched through its indexed reader gives the same rows and the
// reader's objects.
TEST_F(GotoDlgTest, SearchThroughTheIndexedReader) {
  const std::string dir = kvtest::freshDir("gt-reader");
  GtSearchFixture f;
  ASSERT_TRUE(SaveDraFile(f.g, dir + "mills.dra"));
  TreadDra2 reader;
  ASSERT_TRUE(reader.Open(dir + "mills.dra"));
  TgobArray results;
  results.owned = false;
  TgazDlg dlg(10, 10, nav_object, nullptr);
  dlg.results = &results;
  dlg.initSearch(nullptr, &reader);
  dlg.doClick(&dlg);
  ASSERT_EQ(dlg.listBox->Count(), 5);
  gtChoose(dlg, {0, 4});
  EXPECT_EQ(gtRows(dlg), (std::vector<std::string>{"Church,church", "Mill,mill"}));
  dlg.listBox2->SetItemIndex(0);
  dlg.doClick(dlg.listBox2);
  ASSERT_EQ(results.count(), 1);
  EXPECT_EQ(results.getItem(0)->getcaption(), "Church");
  EXPECT_NEAR(dlg.x1, 200, 0.05);
  EXPECT_EQ(dlg.ModalResult(), mrOk);
}

namespace {
// The OSTN15 shift files: KORVANE_SHARED_DATA, else "shared/data" beside the
// checkout or a folder above it; empty when absent.
std::string gtOstnFolder() {
  namespace fs = std::filesystem;
  const auto has = [](const std::string& f) {
    return fs::exists(f + "ostn_east_shift_82140") && fs::exists(f + "ostn_north_shift_-84180");
  };
  if (const char* env = std::getenv("KORVANE_SHARED_DATA"); env && *env) {
    const std::string f = std::string(env) + "/ostn15/";
    return has(f) ? f : "";
  }
  for (fs::path p = fs::path(KORVANE_SOURCE_DIR).parent_path(); !p.empty(); p = p.parent_path()) {
    const std::string f = (p / "shared" / "data" / "ostn15").string() + "/";
    if (has(f)) return f;
    if (p == p.root_path()) break;
  }
  return "";
}
} // namespace

// With the OSTN15 grid the dialog's both directions agree with the official
// OS test points (ETRS89 taken as WGS 84): the place the dialog opens at shows
// the point's latitude and longitude, and a typed latitude and longitude give
// the point's easting and northing to the metre the boxes hold.
TEST_F(GotoDlgTest, BothDirectionsMatchTheOstn15TestPoints) {
  const std::string grid = gtOstnFolder();
  if (grid.empty()) GTEST_SKIP() << "the OSTN15 shift files (shared/data/ostn15) are absent";
  ostn = std::make_unique<Tostn15>(grid);
  ASSERT_TRUE(ostn->valid());
  struct Point {
    const char* id;
    double lat, lon, e, n;
  } points[] = {{"TP04", 50.57563665000, -1.29782277240, 449816.371, 75335.861},
                {"TP07", 51.37447025550, 1.44454730409, 639821.835, 169565.858},
                {"TP10", 51.85890896400, -4.30852476960, 241124.584, 220332.641}};
  for (const Point& p : points) {
    SCOPED_TRACE(p.id);
    view.centrex = p.e;
    view.centrey = p.n;
    TgazDlg dlg(100, 100, nav_coord, &view);
    EXPECT_NEAR(dlg.lat, p.lat, 2e-8);
    EXPECT_NEAR(dlg.long_, p.lon, 2e-8);
    EXPECT_NEAR(dlg.longEdit->angle(), p.lon, 2e-8);
    // Typed the other way round, from a place elsewhere.
    dlg.xedit->SetText("400000");
    dlg.yedit->SetText("300000");
    dlg.longEdit->setangle(p.lon);
    dlg.doClick(dlg.longEdit);
    dlg.latEdit->setangle(p.lat);
    dlg.doClick(dlg.latEdit);
    EXPECT_EQ(dlg.xedit->text(), std::to_string(std::lround(p.e)));
    EXPECT_EQ(dlg.yedit->text(), std::to_string(std::lround(p.n)));
    EXPECT_EQ(dlg.NGedit->text(), units->CoordStr(std::round(p.e), std::round(p.n), u_os6, true));
  }
}

namespace {
// cs2cs from `from` to `to` of one position; false when it does not answer.
bool gtCs2csAny(const char* from, const char* to, double a, double b, double& c, double& d) {
  char in[80];
  std::snprintf(in, sizeof in, "%.10f %.10f\n", a, b);
  const kvtest::ToolResult r = kvtest::runTool({"cs2cs", "-f", "%.10f", from, to}, in);
  return r.exitCode == 0 && std::sscanf(r.out.c_str(), "%lf %lf", &c, &d) == 2;
}
} // namespace

// The Irish grids, without and with the OSTN15 grid (whose folder the Irish
// transformations also come from): the dialog opens at the centre with the
// latitude and longitude cs2cs gives, and a typed latitude and longitude give
// cs2cs's easting and northing.
TEST_F(GotoDlgTest, IrishGridsBothWaysAsCs2cs) {
  KV_NEED_TOOL("cs2cs");
  if (!std::filesystem::exists(KV_EPSG_DB)) GTEST_SKIP() << "epsg.db was not built";
  const std::string grid = gtOstnFolder();
  struct Case {
    const char* id;
    int32_t proj;
    const char* epsg;
    double e, n; // the centre
  } cases[] = {{"Irish Grid", 66, "EPSG:29903", 315920, 234694},
               {"Irish Transverse Mercator", 67, "EPSG:2157", 715846, 734720}};
  for (bool withGrid : {false, true}) {
    if (withGrid && grid.empty()) continue;
    ostn = std::make_unique<Tostn15>(withGrid ? grid : kvtest::freshDir("no-ostn-ie"));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.id) + (withGrid ? " with OSTN15" : " without"));
      getLL2().setProj(c.proj);
      view.centrex = c.e;
      view.centrey = c.n;
      TgazDlg dlg(100, 100, nav_coord, &view);
      EXPECT_FALSE(dlg.NGedit);
      double lat = 0, lon = 0;
      ASSERT_TRUE(gtCs2csAny(c.epsg, "EPSG:4326", c.e, c.n, lat, lon));
      EXPECT_NEAR(dlg.lat, lat, 2e-7);
      EXPECT_NEAR(dlg.long_, lon, 2e-7);
      dlg.latEdit->setangle(54.6);
      dlg.doClick(dlg.latEdit);
      dlg.longEdit->setangle(-5.93);
      dlg.doClick(dlg.longEdit);
      double e = 0, n = 0;
      ASSERT_TRUE(gtCs2csAny("EPSG:4326", c.epsg, 54.6, -5.93, e, n));
      EXPECT_EQ(dlg.xedit->text(), std::to_string(std::lround(e)));
      EXPECT_EQ(dlg.yedit->text(), std::to_string(std::lround(n)));
    }
  }
  if (grid.empty()) GTEST_SKIP() << "only without OSTN15: its shift files are absent";
}
