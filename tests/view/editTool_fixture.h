#pragma once
// A drawing manager over a live drawing with its view panel bound and the
// edit tool chosen, driven as the user drives it: moves, presses, releases
// and key releases on the view control. The view is 200 x 150 pixels at
// 1 m a pixel centred on (1000, 2000): pixel (px, py) is world
// (900 + px, 2075 - py).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "layers/r_layer.h"
#include "platform/gdi/canvas.h"
#include "tests/common/kvtest.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_drawMan.h"
#include "view/r_editTool.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

namespace kvet {

using namespace korvane;

// A panel that records the object it shows.
struct EtPanel : TobjectEditPanel {
  Tgob* fgob = nullptr;
  bool visible = false;
  void showGob(Tgob& ob, bool) override {
    fgob = &ob;
    visible = true;
  }
  void hidePanel() override { visible = false; }
  bool isVisible() const override { return visible; }
  Tgob* gob() const override { return fgob; }
  bool changed() const override { return false; }
  void dropGob() override { fgob = nullptr; }
};

struct EditFixture {
  EditFixture() : dm(nullptr, &g, kvtest::freshDir("edittool")) {
    dm.live = &live;
    dm.onMakeEditPanel = [this](TdrawMan&) {
      auto p = std::make_unique<EtPanel>();
      panel = p.get();
      return p;
    };
    dm.setPanel(&view);
    view.SetBounds(0, 0, 200, 150);
    view.doResize();
    Tview& v = view.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = 1000;
    v.centrey = 2000;
    dm.toolMan().settool(tool_edit);
    tool = dynamic_cast<TeditOps*>(dm.toolMan().ops(tk_edit));
  }
  Tsnapper& sn() { return dm.toolMan().snapperRef(); }
  Tgob* add(int32_t type, const Txyvalues& pts) { return g.getItem(g.add(type, pts)); }
  Tgob* add(int32_t type, const TpolyXyValues& parts) { return g.getItem(g.add(type, parts)); }
  void move(int32_t x, int32_t y, TShiftState s = 0) { view.doMouseMove(s, x, y); }
  void down(int32_t x, int32_t y, TMouseButton b = TMouseButton::mbLeft, TShiftState s = ssLeft) {
    view.doMouseDown(b, s, x, y);
  }
  void up(int32_t x, int32_t y, TMouseButton b = TMouseButton::mbLeft) {
    view.doMouseUp(b, 0, x, y);
  }
  // Hover, press and release without moving.
  void click(int32_t x, int32_t y) {
    move(x, y);
    down(x, y);
    up(x, y);
  }
  // Hover, press, move in the given steps with the button down, release.
  void drag(int32_t x, int32_t y, const std::vector<std::pair<int32_t, int32_t>>& path) {
    move(x, y);
    down(x, y);
    for (const auto& p : path) move(p.first, p.second, ssLeft);
    up(path.back().first, path.back().second);
  }
  // The live layer is drawn again (with its object ids).
  void redrawLive() { dm.toolMan().RedrawLive(nullptr); }
  // The view control paints itself (and so the tool's overlay).
  void paint() {
    Tbitmap bm(200, 150, pf24bit);
    view.Paint(bm.Canvas());
  }
  // A key released with the cursor where it last moved.
  void key(uint16_t k) {
    ASSERT_TRUE(view.onKeyUp);
    view.onKeyUp(view, k, 0);
  }

  kvtm::UnitsGuard unitsGuard;
  TgobArray g;
  Tlayer live;
  TviewPanel view; // outlives the manager, which unbinds it
  TdrawMan dm;
  EtPanel* panel = nullptr;
  TeditOps* tool = nullptr;
};

// World x and y of a pixel of the fixture's view.
inline double wx(int32_t px) {
  return 900.0 + px;
}
inline double wy(int32_t py) {
  return 2075.0 - py;
}

} // namespace kvet
