// The coordinate-system choosers on a real X server: a person picks "EPSG"
// from the list of systems, types code numbers with "#", and closes the
// pop-up from its title strip (xdotool under xvfb-run); screenshots of the
// panel are compared with goldens.
#include <thread>

#include "coords/r_LL.h"
#include "foundation/r_date.h"
#include "foundation/r_ini.h"
#include "layers/ui/r_projChoose.h"
#include "storage/r_File.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

// A small EPSG table in table order.
std::string xpcMakeDb() {
  const std::string path = kvtest::freshDir("xepsgdb") + "epsg.db";
  const kvtest::ToolResult r = kvtest::runTool(
      {"sqlite3", path},
      "CREATE TABLE epsg (code INTEGER, name TEXT, projection TEXT, params TEXT, wkt TEXT);\n"
      "INSERT INTO epsg VALUES (27700,'OSGB36 / British National Grid','','','');\n"
      "INSERT INTO epsg VALUES (4326,'WGS 84','','','');\n"
      "INSERT INTO epsg VALUES (2157,'IRENET95 / Irish Transverse Mercator','','','');\n"
      "INSERT INTO epsg VALUES (29902,'TM65 / Irish Grid','','','');\n"
      "INSERT INTO epsg VALUES (32631,'WGS 84 / UTM zone 31N','','','');\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// Clicks a row of a dropped-down list.
bool xpcClickRow(TcomboBox& box, int32_t row) {
  if (!kvui::pumpUntil([&] { return box.DroppedDown() && box.List(); })) return false;
  return kvpage::xdoClick(*box.List(), 20, row * box.ItemHeight() + box.ItemHeight() / 2);
}

} // namespace

class RealXProjChoose : public kvpage::PageTest {
protected:
  void SetUp() override {
    if (!kvpage::onRealX()) GTEST_SKIP() << "needs an X server";
    kvpage::PageTest::SetUp();
    epsgDatabasePath() = xpcMakeDb();
    Trecent& rec = createRecent();
    rec.ini->EraseSection("epsg");
    const double now = createDateMan().NowJD();
    rec.ini->writestring("epsg", "32631", createDateMan().SQLtimestamp(now - 1 / 1440.0));
    rec.ini->writestring("epsg", "4326", createDateMan().SQLtimestamp(now - 2 / 1440.0));
  }
  void TearDown() override {
    epsgDatabasePath().clear();
    freeCoordinates();
    kvpage::PageTest::TearDown();
  }
};

TEST(XvfbProjChoose, ChoosersOnARealXServer) {
  KV_NEED_TOOL("sqlite3");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvpage::passesUnderXvfb("RealXProjChoose.*", 2));
}

TEST_F(RealXProjChoose, panelOfSystems) {
  TlatLong2 ll;
  ll.setProj(66);
  kvpage::PageHost host([&](Tcontrol* f) { return new TprojPanelLite(f, &ll); }, 450, 84);
  auto& p = host.pageAs<TprojPanelLite>();
  std::vector<std::string> messages;
  p.ep->onMessage = [&](const std::string& t) { messages.push_back(t); };
  host.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host.form(), "proj_panel_irish"));

  // "EPSG", the seventh row, takes the most recent code.
  ASSERT_TRUE(kvpage::xdoClick(*p.projBox, 30, p.projBox->Height() / 2));
  ASSERT_TRUE(xpcClickRow(*p.projBox, 6));
  ASSERT_TRUE(kvui::pumpUntil([&] { return ll.projType() == projTypeEpsg; }));
  EXPECT_EQ(ll.epsgcode(), 32631);
  EXPECT_TRUE(p.ep->getEnabled());
  EXPECT_TRUE(kvpage::matchesGolden(host.form(), "proj_panel_epsg"));

  // The recent 4326 (second row) hands out the plain code.
  ASSERT_TRUE(kvpage::xdoClick(*p.ep->epsgBox, 30, p.ep->epsgBox->Height() / 2));
  ASSERT_TRUE(xpcClickRow(*p.ep->epsgBox, 1));
  ASSERT_TRUE(kvui::pumpUntil([&] { return ll.epsgcode() == 4326; }));
  // The converter takes 4326 as its built-in latitude and longitude: the
  // list of systems shows it, and the EPSG list is off until "EPSG" again.
  EXPECT_EQ(ll.projType(), 101);
  EXPECT_EQ(p.projBox->getselId(), 101);
  EXPECT_FALSE(p.ep->getEnabled());
  ASSERT_TRUE(kvpage::xdoClick(*p.projBox, 30, p.projBox->Height() / 2));
  ASSERT_TRUE(xpcClickRow(*p.projBox, 6));
  ASSERT_TRUE(kvui::pumpUntil([&] { return p.ep->getEnabled(); }));

  // "#": an unknown number is refused with a message, a known one taken.
  // The number editor runs modally: a timer, which keeps firing in its
  // loop, finds it and sends the person's input from a thread: a click into
  // its edit box (keys go to the window under the pointer), the number, OK.
  std::string typed;
  std::thread person;
  Ttimer timer;
  timer.SetInterval(200);
  timer.SetOnTimer([&](Ttimer& t) {
    auto* ed = dynamic_cast<TvalueEdit*>(Application().ActiveForm());
    if (!ed || !ed->Showing() || !ed->okbut) return;
    t.SetEnabled(false);
    const TPoint e = ed->edit->ClientToScreen({ed->edit->Width() - 4, ed->edit->Height() / 2});
    const TPoint ok = ed->okbut->ClientToScreen({ed->okbut->Width() / 2, ed->okbut->Height() / 2});
    const auto n = [](int v) { return std::to_string(v); };
    person = std::thread([=] {
      // "type" takes every argument after it as text: it ends a command line.
      kvtest::runTool({"xdotool", "mousemove", n(e.x), n(e.y), "click", "1", "key", "End", "key",
                       "--repeat", "12", "BackSpace", "type", "--delay", "30", typed});
      kvtest::runTool({"xdotool", "sleep", "0.3", "mousemove", n(ok.x), n(ok.y), "click", "1"});
    });
  });
  for (const char* number : {"99999", "2157"}) {
    SCOPED_TRACE(number);
    typed = number;
    timer.SetEnabled(true);
    ASSERT_TRUE(kvpage::xdoClick(*p.ep->numBut, 4, 4));
    kvui::pumpUntil([] { return false; }, 200);
    if (person.joinable()) person.join();
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "EPSG code 99999 not found");
  EXPECT_EQ(ll.epsgcode(), 2157);
  EXPECT_EQ(p.projBox->getselId(), 67);
}

// A click on the pop-up's title strip ends it with Cancel.
TEST_F(RealXProjChoose, popupTitleStripCancels) {
  Tepsg2 epsg(epsgDatabasePath());
  TepsgPopup pop;
  pop.setCode(4326);
  std::thread clicker;
  pop.onShown = [&](TepsgPopup& f) {
    const TPoint s = f.ClientToScreen({40, 6});
    clicker = std::thread([s] {
      kvtest::runTool({"xdotool", "sleep", "0.5", "mousemove", std::to_string(s.x),
                       std::to_string(s.y), "click", "1"});
    });
  };
  const bool chosen = pop.execute(&epsg, 200, 300);
  if (clicker.joinable()) clicker.join();
  EXPECT_FALSE(chosen);
  EXPECT_EQ(pop.getCode(), 4326);
}
