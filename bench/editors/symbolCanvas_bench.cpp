// One drag step on the symbol editing canvas: a 500-element symbol on a
// 450 x 450 canvas, one of its circles dragged by the edit tool. A step is
// the pointer move with the button held: the element moves, the canvas and
// the hit bitmap are drawn again, and the canvas is painted (the copy that
// carries the rubber band, then onto the screen's picture). Before timing,
// the dragged element is checked to follow the pointer and the hit bitmap to
// name it under the pointer. No peer draws this canvas: the figure is the
// frame budget, 16 ms a step (median).
// Usage: symbolCanvas_bench [steps]   (default 100)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "drawing/r_DataSymbols.h"
#include "editors/r_symbolEdit.h"
#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "styles/r_microStyle.h"

using namespace korvane;

namespace {

class BenchCanvas : public TsymbolEditor {
public:
  using TsymbolEditor::TsymbolEditor;
  void move(int32_t x, int32_t y, bool held) { MouseMove(held ? ssLeft : 0, x, y); }
  void press(int32_t x, int32_t y) { MouseDown(TMouseButton::mbLeft, ssLeft, x, y); }
};

} // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  createOs();
  Application().Initialize();
  TmicroStyle engine("");
  Tform form;
  form.SetBounds(0, 0, 600, 500);
  auto* canvas = new BenchCanvas(&form);
  canvas->ms = &engine;
  canvas->SetBounds(0, 0, 452, 452);
  TsymbolElements symbol;
  for (int32_t i = 0; i < 500; ++i) {
    TelementRec& e = *symbol.getitem(symbol.add());
    const double a = i * 0.7, r = 20 + (i % 70);
    const double x = r * std::cos(a), y = r * std::sin(a);
    switch (i % 3) {
    case 0:
      e.obType = 6;
      e.colour = 0;
      e.fillColour = 0x00FF00 + i;
      e.xy = {{x - 6, y - 6}, {x + 6, y - 6}, {x + 6, y + 6}, {x - 6, y + 6}, {x - 6, y - 6}};
      break;
    case 1:
      e.obType = 2;
      e.colour = 0xFF0000;
      e.xy = {{x - 8, y}, {x, y + 5}, {x + 8, y}};
      break;
    default:
      e.obType = 24;
      e.colour = 0;
      e.fillColour = 0x0000FF;
      e.cx = x;
      e.cy = y;
      e.radius = 5;
      break;
    }
  }
  // The dragged element: a circle drawn last, on top of everything.
  TelementRec& top = *symbol.getitem(symbol.add());
  top.obType = 24;
  top.colour = 0;
  top.fillColour = 0xFFFF00;
  top.cx = 0;
  top.cy = 0;
  top.radius = 12;
  canvas->setelements(&symbol);
  canvas->setTool(99);
  const TPoint start = canvas->toPixel(0, 0);
  const int32_t x0 = start.x + 1, y0 = start.y + 1;
  canvas->move(x0, y0, false);
  if (canvas->hit != symbol.getcount() - 1 || canvas->boxHit != 1) {
    std::fprintf(stderr, "hit test failed: element %d, box %d\n", canvas->hit, canvas->boxHit);
    return 1;
  }
  canvas->press(x0, y0);
  Tbitmap screen(452, 452);
  std::vector<double> ms;
  for (int i = 0; i < steps; ++i) {
    const int32_t x = x0 + (i % 20), y = y0 + (i % 20) / 2;
    const auto t0 = std::chrono::steady_clock::now();
    canvas->move(x, y, true);
    canvas->Paint(screen.Canvas());
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    double sx = 0, sy = 0;
    canvas->toSymbol(x - 1, y - 1, sx, sy);
    if (std::abs(top.cx - sx) > 2 * canvas->mpp() || std::abs(top.cy - sy) > 2 * canvas->mpp() ||
        canvas->hitAt(x - 1, y - 1) != symbol.getcount() - 1) {
      std::fprintf(stderr, "step %d: the element did not follow the pointer\n", i);
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("symbol canvas drag, 501 elements, 450 x 450: median %.2f ms, max %.2f ms over %d "
              "steps (budget 16 ms)\n",
              ms[ms.size() / 2], ms.back(), steps);
  return ms[ms.size() / 2] <= 16 ? 0 : 2;
}
