#pragma once
// A tool manager on a 200 x 150 view panel at 1 m per pixel, centred on
// (1000, 2000), under a fake clock; counts full redraws and the view centre
// each one drew.
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "tests/common/kvtest.h"
#include "view/r_navTools.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

namespace kvtm {

// The tool manager reads its units into the process-wide units object; the
// guard puts them back so that later tests see the values they started with.
struct UnitsGuard {
  UnitsGuard() {
    if (korvane::units) saved = *korvane::units;
  }
  ~UnitsGuard() {
    if (korvane::units) static_cast<korvane::TunitsRec&>(*korvane::units) = saved;
  }
  korvane::TunitsRec saved;
};

struct ToolManFixture {
  ToolManFixture() : man(nullptr, &g, kvtest::freshDir("toolman")) {
    man.tickSource = [this] { return now; };
    man.onStartRedrawTimer = [this](uint32_t ms) { timerDue = now + ms; };
    man.navOps().onStartWheelTimer = [this](uint32_t ms) { wheelDue = now + ms; };
    man.onRedraw = [this](korvane::TzqObject* sender) {
      auto* v = static_cast<korvane::Tview*>(sender);
      drawnCentres.push_back(v->centrex);
    };
    panel.tickSource = [this] { return now; };
    man.setpanel(&panel);
    panel.SetBounds(0, 0, 200, 150);
    panel.doResize();
    korvane::Tview& v = panel.view();
    v.setppmm(4);
    v.setscale(10000);
    v.centrex = 1000;
    v.centrey = 2000;
  }
  korvane::Tview& view() { return panel.view(); }
  // Advances the clock, running the deferred redraw when it falls due.
  void advance(uint32_t ms) {
    now += ms;
    if (timerDue && now >= timerDue) {
      timerDue = 0;
      man.doDeferredRedraw();
    }
  }
  UnitsGuard unitsGuard;
  uint32_t now = 500000;
  uint32_t timerDue = 0;
  uint32_t wheelDue = 0;
  std::vector<double> drawnCentres;
  korvane::TgobArray g;
  korvane::TviewPanel panel;
  korvane::TtoolMan man;
};

} // namespace kvtm
