// The coordinate-system choosers: the EPSG list with the recent codes first,
// "#" with known and unknown codes, the panel of systems driving a converter,
// and the pop-up ending with a choice or with a click on its title strip.
// Each runs on a small EPSG database made for the test.
#include "coords/r_LL.h"
#include "foundation/r_date.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_screen.h"
#include "layers/ui/r_projChoose.h"
#include "storage/r_File.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"

using namespace korvane;

namespace {

// The database's codes in table order.
const std::vector<std::pair<int32_t, std::string>> pcCodes = {
    {27700, "OSGB36 / British National Grid"},
    {4326, "WGS 84"},
    {2157, "IRENET95 / Irish Transverse Mercator"},
    {29902, "TM65 / Irish Grid"},
    {3857, "WGS 84 / Pseudo-Mercator"},
    {28992, "Amersfoort / RD New"},
    {2154, "RGF93 v1 / Lambert-93"},
    {32630, "WGS 84 / UTM zone 30N"},
    {32631, "WGS 84 / UTM zone 31N"},
};

// A small epsg table (code, name, projection, params, wkt) of pcCodes.
std::string pcMakeDb() {
  const std::string path = kvtest::freshDir("epsgdb") + "epsg.db";
  std::string sql = "CREATE TABLE epsg (code INTEGER, name TEXT, projection TEXT, params TEXT, "
                    "wkt TEXT);\n";
  for (const auto& [code, name] : pcCodes)
    sql += "INSERT INTO epsg VALUES (" + std::to_string(code) + ",'" + name + "','','','');\n";
  const kvtest::ToolResult r = kvtest::runTool({"sqlite3", path}, sql);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// Records codes in the recent store, the first the newest, a minute apart.
void pcRecent(const std::vector<int32_t>& newestFirst) {
  Trecent& rec = createRecent();
  rec.ini->EraseSection("epsg");
  const double now = createDateMan().NowJD();
  for (size_t i = 0; i < newestFirst.size(); ++i)
    rec.ini->writestring("epsg", std::to_string(newestFirst[i]),
                         createDateMan().SQLtimestamp(now - double(i + 1) / 1440.0));
}

// The ids of the list's rows in order.
std::vector<int32_t> pcIds(TcomboBox& box) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < box.Count(); ++i) ids.push_back(box.getID(i));
  return ids;
}

} // namespace

class ProjChooseTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    KV_NEED_TOOL("sqlite3");
    kvpage::PageTest::SetUp();
    dbPath = pcMakeDb();
    epsg = std::make_unique<Tepsg2>(dbPath);
    pcRecent({});
  }
  void TearDown() override {
    // The converters' shared objects, made on first use, go with the test.
    freeCoordinates();
    kvpage::PageTest::TearDown();
  }
  std::string dbPath;
  std::unique_ptr<Tepsg2> epsg;
};

// Up to six recent codes come first, newest first, with the recent offset in
// their ids; a recent code the database lacks is left out; then every code
// of the database in table order. Without a store there are no recent rows.
TEST_F(ProjChooseTest, RecentCodesListedFirst) {
  const int32_t o = epsgRecentOffset;
  struct Case {
    const char* id;
    std::vector<int32_t> recent;
    std::vector<int32_t> head; // the rows before the database's own
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"two", {4326, 27700}, {4326 + o, 27700 + o}},
      {"unknown skipped", {99999, 2157}, {2157 + o}},
      {"six of seven",
       {2154, 32630, 4326, 27700, 2157, 29902, 3857},
       {2154 + o, 32630 + o, 4326 + o, 27700 + o, 2157 + o, 29902 + o}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    pcRecent(c.recent);
    kvpage::PageHost host([&](Tcontrol* f) { return new TepsgPanel(f, epsg.get()); }, 300, 22);
    auto& p = host.pageAs<TepsgPanel>();
    host.show();
    std::vector<int32_t> want = c.head;
    for (const auto& code : pcCodes) want.push_back(code.first);
    EXPECT_EQ(pcIds(*p.epsgBox), want);
    EXPECT_EQ(p.epsgBox->getIndex(), 0); // no code yet: the first row
    if (!c.head.empty()) {
      EXPECT_EQ(p.epsgBox->Strings(0),
                std::to_string(c.head[0] - o) + ": " + epsg->EPSGname(c.head[0] - o));
    }
  }
  pcRecent({4326});
  freeRecent();
  kvpage::PageHost host([&](Tcontrol* f) { return new TepsgPanel(f, epsg.get()); }, 300, 22);
  host.show();
  EXPECT_EQ(host.pageAs<TepsgPanel>().epsgBox->getID(0), 27700);
  createRecent();
}

// setCode selects the code's row; a code not listed selects the first row and
// reports its plain code; with no database the given code stays.
TEST_F(ProjChooseTest, SetCode) {
  pcRecent({2157});
  kvpage::PageHost host([&](Tcontrol* f) { return new TepsgPanel(f, epsg.get()); }, 300, 22);
  auto& p = host.pageAs<TepsgPanel>();
  host.show();
  struct Case {
    int32_t code, wantCode, wantIndex;
  };
  for (const Case& c : {Case{4326, 4326, 2}, Case{2157 + epsgRecentOffset, 2157, 0},
                        Case{99999, 2157, 0}, Case{0, 2157, 0}}) {
    SCOPED_TRACE(c.code);
    p.setCode(c.code);
    EXPECT_EQ(p.epsgCode(), c.wantCode);
    EXPECT_EQ(p.epsgBox->getIndex(), c.wantIndex);
  }
  Tepsg2 none(kvtest::freshDir("nodb") + "epsg.db");
  TepsgPanel empty(&host.form(), &none);
  empty.setCode(4326);
  EXPECT_EQ(empty.epsgBox->Count(), 0);
  EXPECT_EQ(empty.epsgCode(), 4326);
}

// Choosing a recent row hands out the plain code and records it; "#" takes a
// known code (rounded) and refuses an unknown one with a message.
TEST_F(ProjChooseTest, ChoosingRowsAndNumbers) {
  pcRecent({2157, 4326});
  kvpage::PageHost host([&](Tcontrol* f) { return new TepsgPanel(f, epsg.get()); }, 300, 22);
  auto& p = host.pageAs<TepsgPanel>();
  int changes = 0;
  std::vector<std::string> messages;
  p.onChange = [&](void*) { ++changes; };
  p.onMessage = [&](const std::string& t) { messages.push_back(t); };
  host.show();

  p.epsgBox->setIndex(1); // the recent 4326
  p.chooseRow();
  EXPECT_EQ(p.epsgCode(), 4326);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(createRecent().recentEPSG().size(), 2u);

  struct Case {
    double typed;
    int32_t wantCode;
    int wantChanges;
    const char* message;
  };
  const Case cases[] = {
      {32630.4, 32630, 2, nullptr},
      {99999, 32630, 2, "EPSG code 99999 not found"},
      {0, 32630, 2, "EPSG code 0 not found"},
      {28991.6, 28992, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.clear();
    double answer = c.typed;
    p.onAskNumber = [&](double& v) {
      v = answer;
      return true;
    };
    const TPoint b = p.numBut->ClientToScreen({2, 2});
    const TPoint o = host.form().ClientToScreen({0, 0});
    kvui::click(host.form(), b.x - o.x, b.y - o.y);
    kvui::pumpUntil([&] { return changes == c.wantChanges && (!c.message || !messages.empty()); });
    EXPECT_EQ(p.epsgCode(), c.wantCode);
    EXPECT_EQ(changes, c.wantChanges);
    if (c.message) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.message);
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
  // The codes taken are recorded (the refused ones not): the list, filled
  // again, shows them among the recent rows.
  p.UpdateList();
  std::vector<int32_t> recentRows;
  for (int32_t id : pcIds(*p.epsgBox))
    if (id > epsgRecentOffset) recentRows.push_back(id - epsgRecentOffset);
  std::sort(recentRows.begin(), recentRows.end());
  EXPECT_EQ(recentRows, (std::vector<int32_t>{2157, 4326, 28992, 32630}));
  // A cancelled number changes nothing.
  p.onAskNumber = [](double&) { return false; };
  const TPoint b = p.numBut->ClientToScreen({2, 2});
  const TPoint o = host.form().ClientToScreen({0, 0});
  kvui::click(host.form(), b.x - o.x, b.y - o.y);
  kvui::pumpUntil([] { return false; }, 100);
  EXPECT_EQ(changes, 3);
}

// The panel of systems: a built-in type shows its code with the chooser
// disabled; "EPSG" takes the most recent code (the database's first without
// one); a recent row sets the converter to the plain code.
TEST_F(ProjChooseTest, ProjPanelDrivesTheConverter) {
  epsgDatabasePath() = dbPath;
  TlatLong2 ll;
  ll.setProj(66);
  kvpage::PageHost host([&](Tcontrol* f) { return new TprojPanelLite(f, &ll); }, 450, 84);
  auto& p = host.pageAs<TprojPanelLite>();
  int changes = 0;
  p.onChange = [&](void*) { ++changes; };
  host.show();
  EXPECT_EQ(p.projBox->getselId(), 66);
  EXPECT_FALSE(p.ep->getEnabled());
  EXPECT_EQ(p.ep->epsgCode(), 29902);

  struct Case {
    const char* id;
    std::vector<int32_t> recent;
    int32_t wantCode;
  };
  for (const Case& c : {Case{"recent", {32631, 4326}, 32631}, Case{"none", {}, 27700}}) {
    SCOPED_TRACE(c.id);
    pcRecent(c.recent);
    p.ep->UpdateList();
    p.projBox->setselid(66);
    p.chooseProj();
    p.projBox->setselid(projTypeEpsg);
    p.chooseProj();
    EXPECT_TRUE(p.ep->getEnabled());
    EXPECT_EQ(p.ep->epsgCode(), c.wantCode);
    EXPECT_EQ(ll.epsgcode(), c.wantCode);
  }
  pcRecent({32630, 4326});
  p.ep->UpdateList();
  p.projBox->setselid(projTypeEpsg);
  p.chooseProj();
  p.ep->epsgBox->setIndex(1); // the recent 4326
  p.ep->chooseRow();
  EXPECT_EQ(ll.epsgcode(), 4326);
  EXPECT_EQ(changes, 6);

  p.setenabled(false);
  EXPECT_FALSE(p.ep->getEnabled());
  p.setenabled(true);
  EXPECT_EQ(p.ep->getEnabled(), ll.projType() == projTypeEpsg);
  epsgDatabasePath().clear();
}

// A code the converter takes as a built-in system of the list shows that
// system with the EPSG list off; a plain EPSG code, or a built-in system the
// list lacks (3944), keeps "EPSG". A code whose datum shift cannot be
// applied says so in the list's hint.
TEST_F(ProjChooseTest, ChosenCodeShowsTheConvertersSystem) {
  const std::string anguilla =
      "spheroid=6378249.145,293.465\ndatum=Anguilla_1957\nprimem=0\nangle "
      "units=1.00000000\ngeogcs=Anguilla 1957\nprojection=\"Transverse_Mercator\"\n"
      "latitude_of_origin=0\ncentral_meridian=-62\nscale_factor=0.9995\nfalse_easting=400000\n"
      "false_northing=0\nunit=1\nprojcs=Anguilla 1957 / British West Indies Grid\n"
      "noshift=EPSG:1447 Anguilla 1957 to WGS 84 (1) (Geographic2D offsets)\n";
  const kvtest::ToolResult r = kvtest::runTool(
      {"sqlite3", dbPath},
      "INSERT INTO epsg VALUES (2000,'Anguilla 1957 / British West Indies Grid','','" + anguilla +
          "','');\nINSERT INTO epsg VALUES (3944,'RGF93 v1 / CC44','','','');\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  epsgDatabasePath() = dbPath;
  TlatLong2 ll;
  ll.setEpsg(32630);
  kvpage::PageHost host([&](Tcontrol* f) { return new TprojPanelLite(f, &ll); }, 450, 84);
  auto& p = host.pageAs<TprojPanelLite>();
  host.show();
  EXPECT_EQ(p.projBox->getselId(), projTypeEpsg);

  struct Case {
    int32_t code, wantRow;
    const char* note; // a part of the hint; "" for none
  } cases[] = {
      {27700, 0, ""},
      {4326, 101, ""},
      {2157, 67, ""},
      {29902, 66, ""},
      {32631, projTypeEpsg, ""},
      {3944, projTypeEpsg, ""},
      {2000, projTypeEpsg, "EPSG:1447 Anguilla 1957 to WGS 84 (1) (Geographic2D offsets)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    p.projBox->setselid(projTypeEpsg);
    p.chooseProj();
    p.ep->chooseNumber(c.code);
    EXPECT_EQ(ll.epsgcode(), c.code);
    EXPECT_EQ(p.projBox->getselId(), c.wantRow);
    if (c.wantRow != projTypeEpsg) {
      EXPECT_EQ(ll.projType(), c.wantRow);
    }
    EXPECT_EQ(p.ep->getEnabled(), c.wantRow == projTypeEpsg);
    EXPECT_EQ(p.ep->epsgCode(), c.code);
    EXPECT_EQ(p.ep->epsgBox->Hint(), p.ep->shiftNote());
    EXPECT_EQ(p.ep->epsgBox->ShowHint(), *c.note != 0);
    if (*c.note)
      EXPECT_NE(p.ep->shiftNote().find(c.note), std::string::npos) << p.ep->shiftNote();
    else
      EXPECT_EQ(p.ep->shiftNote(), "");
  }
  epsgDatabasePath().clear();
}

// The pop-up returns true with the chosen code; a click on its title strip
// or its close cross, or Escape, makes it return false; Return takes the
// list's chosen row.
TEST_F(ProjChooseTest, PopupEndsWithAChoiceOrCancel) {
  struct Case {
    const char* id;
    int x, y; // where the click goes; negative: choose the third row instead
    bool want;
    SDL_Keycode key = 0; // sent instead of the click, after the row is selected
  };
  const int w = osScreen().gp(400);
  const Case cases[] = {
      {"title strip", 40, 5, false},
      {"close cross", w - 8, 8, false},
      {"row", -1, -1, true},
      {"Escape", 0, 0, false, SDLK_ESCAPE},
      {"Return", 0, 0, true, SDLK_RETURN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TepsgPopup pop;
    pop.setCode(4326);
    bool stillOpen = false;
    pop.onShown = [&](TepsgPopup& f) {
      if (c.key) {
        f.ep->epsgBox->setselid(2157);
        kvui::tap(f, c.key);
        // The key is handled here; a chooser it did not end is ended so
        // that the case fails instead of waiting.
        for (int i = 0; i < 5 && f.ModalResult() == mrNone; ++i) Application().ProcessMessages();
        stillOpen = f.ModalResult() == mrNone;
        if (stillOpen) f.SetModalResult(mrAbort);
      } else if (c.x >= 0) {
        kvui::click(f, c.x, c.y);
      } else {
        f.ep->epsgBox->setIndex(2);
        f.ep->chooseRow();
      }
    };
    EXPECT_EQ(pop.execute(epsg.get(), 10, 10), c.want);
    EXPECT_FALSE(stillOpen) << "the key did not end the chooser";
    EXPECT_EQ(pop.getCode(), c.want ? 2157 : 4326);
  }
}
