// The go-to dialog in a real window on an X server, used as a person uses
// it: the go-to commands open it, xdotool clicks into its boxes, types and
// presses OK or clicks a place, and the command then fires with what was
// typed or chosen.
#include <gtest/gtest.h>

#include <thread>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "platform/vcl/application.h"
#include "project/ui/r_goto.h"
#include "project/ui/r_navCommands.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class RealXGoto : public kvpage::PageTest {
protected:
  void SetUp() override {
    if (!kvpage::onRealX()) GTEST_SKIP() << "needs an X server";
    kvpage::PageTest::SetUp();
    createOs();
    if (!units) units = std::make_unique<Tunits>();
    epsgDatabasePath() = KV_EPSG_DB;
    ostn = std::make_unique<Tostn15>(kvtest::freshDir("x-no-ostn"));
    getLL2().setProj(p_UKgrid);
    view.centrex = 451234;
    view.centrey = 200000;
    view.setscale(2500);
    nm.view = &view;
    nm.screenx = 200;
    nm.screeny = 500;
    nm.onNavigate = [this](TzqObject*) { ++fired; };
    timer.SetInterval(200);
    timer.SetEnabled(false);
    // A dialog that input never closed ends with Cancel rather than hanging.
    guard.SetInterval(30000);
    guard.SetOnTimer([](Ttimer&) {
      if (auto* d = dynamic_cast<TgazDlg*>(Application().ActiveForm())) d->SetModalResult(mrCancel);
    });
    guard.SetEnabled(true);
  }
  void TearDown() override {
    timer.SetEnabled(false);
    guard.SetEnabled(false);
    if (person.joinable()) person.join();
    freeCoordinates();
    kvpage::PageTest::TearDown();
  }
  // Once the dialog shows, runs `steps` (xdotool command lines) from a thread.
  void whenShown(std::function<std::vector<std::vector<std::string>>(TgazDlg&)> steps) {
    timer.SetOnTimer([this, steps](Ttimer& t) {
      auto* d = dynamic_cast<TgazDlg*>(Application().ActiveForm());
      if (!d || !d->Showing()) return;
      t.SetEnabled(false);
      const auto lines = steps(*d);
      person = std::thread([lines] {
        for (const auto& l : lines) {
          std::vector<std::string> args = {"xdotool"};
          args.insert(args.end(), l.begin(), l.end());
          kvtest::runTool(args);
        }
      });
    });
    timer.SetEnabled(true);
  }
  static std::vector<std::string> clickAt(const Tcontrol& c, int x, int y) {
    const TPoint p = c.ClientToScreen({x, y});
    return {"sleep", "0.3", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"};
  }

  Tview view;
  TnavMan nm;
  Ttimer timer, guard;
  std::thread person;
  int fired = 0;
};

} // namespace

TEST(XvfbGoto, DialogOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvpage::passesUnderXvfb("RealXGoto.*", 3));
}

TEST_F(RealXGoto, typedEastingRefillsAndGoesThere) {
  std::string gridRef;
  double lat = 0;
  nm.showDialog = [&](TgazDlg& d) {
    const int32_t r = int32_t(d.ShowModal());
    gridRef = d.NGedit ? d.NGedit->text() : "";
    lat = d.lat;
    return r;
  };
  whenShown([](TgazDlg& d) {
    std::vector<std::vector<std::string>> s;
    s.push_back(clickAt(*d.xedit, d.xedit->Width() / 2, d.xedit->Height() / 2));
    s.push_back({"key", "ctrl+a"});
    s.push_back({"type", "--delay", "30", "412345"});
    s.push_back(clickAt(*d.markerBox, 6, d.markerBox->Height() / 2));
    s.push_back(clickAt(*d.okBut, d.okBut->Width() / 2, d.okBut->Height() / 2));
    return s;
  });
  nm.doCommand(1, "");
  if (person.joinable()) person.join();
  ASSERT_EQ(fired, 1);
  EXPECT_EQ(nm.pendingx, 412345);
  EXPECT_EQ(nm.pendingy, 200000);
  EXPECT_EQ(nm.pendingscale, 2500);
  EXPECT_TRUE(nm.asMarkers);
  EXPECT_EQ(gridRef, units->CoordStr(412345, 200000, u_os6, true));
  double la = 0, lo = 0;
  TacceptWithoutOstn accept(getLL2());
  ASSERT_TRUE(getLL2().getLL(412345, 200000, lo, la));
  EXPECT_NEAR(lat, la, 1e-9);
}

TEST_F(RealXGoto, clickedPlaceIsGoneTo) {
  TStrings gaz = {"Church=451234.5,200000,2500", "Tower=10.5,20.25,5000,45,30"};
  nm.projectGaz = &gaz;
  whenShown([](TgazDlg& d) {
    const TRect r = d.listBox->ItemRect(1);
    return std::vector<std::vector<std::string>>{
        clickAt(*d.listBox, r.left + 20, (r.top + r.bottom) / 2)};
  });
  nm.doCommand(99, "");
  if (person.joinable()) person.join();
  ASSERT_EQ(fired, 1);
  EXPECT_EQ(nm.pendingGazLoc, "Tower");
  EXPECT_EQ(nm.pendingx, 10.5);
  EXPECT_EQ(nm.pendingscale, 5000);
}

// The object search: a person picks the caption field, types a filter that
// respects case, and clicks the one row left; the go-to fires at the object.
TEST_F(RealXGoto, typedFilterFindsTheObject) {
  TgobArray marks;
  const char* caps[] = {"Mill", "mill", "Church"};
  for (int i = 0; i < 3; ++i)
    marks.getItem(marks.add(o_point, Txyvalues{{100.0 * i, 10.0 * i}}))
        ->setcol(col_caption, caps[i]);
  marks.updateBounds();
  nm.markers = &marks;
  std::vector<std::string> rows;
  nm.showDialog = [&](TgazDlg& d) {
    const int32_t r = int32_t(d.ShowModal());
    for (int32_t i = 0; i < d.listBox2->Count(); ++i) rows.push_back(d.listBox2->Strings(i));
    return r;
  };
  // "go to marker" searches the captions at once; the list holds Church and Mill.
  whenShown([](TgazDlg& d) {
    const int32_t h = d.listBox2->ItemHeight();
    return std::vector<std::vector<std::string>>{clickAt(*d.listBox2, 20, h + h / 2 + 2)};
  });
  nm.doCommand(7, "");
  if (person.joinable()) person.join();
  ASSERT_EQ(fired, 1);
  EXPECT_EQ(rows, (std::vector<std::string>{"Church", "Mill"}));
  EXPECT_EQ(nm.results->count(), 2);
  EXPECT_EQ(nm.pendingx, 50);

  // The object dialog over the same drawing: the field list fills once the
  // dialog shows; the caption field, then the filter "mill" leaves one row.
  TgobArray results;
  results.owned = false;
  TgazDlg dlg(200, 100, nav_object, &view);
  dlg.results = &results;
  dlg.initSearch(&marks, nullptr);
  whenShown([](TgazDlg& d) {
    std::vector<std::vector<std::string>> s;
    // Rows may come after this point is taken: the first row lies at the top.
    s.push_back(clickAt(*d.listBox, 20, d.listBox->ItemHeight() / 2 + 2));
    s.push_back(clickAt(*d.filterEdit, 10, d.filterEdit->Height() / 2));
    s.push_back({"type", "--delay", "30", "mill"});
    s.push_back({"sleep", "0.5"});
    s.push_back(clickAt(*d.listBox2, 20, d.listBox2->ItemHeight() / 2 + 2));
    return s;
  });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  if (person.joinable()) person.join();
  EXPECT_EQ(dlg.filter, (std::vector<int32_t>{col_caption}));
  ASSERT_EQ(dlg.listBox2->Count(), 1);
  EXPECT_EQ(dlg.listBox2->Strings(0), "mill");
  ASSERT_EQ(results.count(), 1);
  EXPECT_EQ(results.getItem(0), marks.getItem(1));
}
