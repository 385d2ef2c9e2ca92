// A vertex drag of the edit tool in a live drawing of 100,000 vertices
// (5,000 lines of 20 vertices spread over the view) at 1920 x 1080, driven
// through the map view panel as the user drives it: one press on a vertex,
// then many mouse moves, each timed whole (the panel's move, the snapper,
// the vertex move, the live redraw the tool asks for, and the overlay paint
// that its refresh brings), then the release. Before timing, a short drag is
// checked: the vertex ends at the cursor and nothing else moved. Reported:
// the median and the 95th percentile of the moves, for the plain drag and
// with a drag influence range of 40 pixels.
// Usage: editTool_bench [moves] [runs]   (default 400, 3)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_styleChoice.h"
#include "styles/r_microStyle.h"
#include "view/r_drawMan.h"
#include "view/r_editTool.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "platform/gdi/canvas.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int32_t kLines = 5000, kPerLine = 20;

// World (x, y) of pixel (px, py) in a view at 1 m a pixel centred on the
// middle of the picture.
double wx(int32_t px) {
  return px;
}
double wy(int32_t py) {
  return kHeight - py;
}

void makeLines(TgobArray& g) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> sx(20, kWidth - 60), sy(60, kHeight - 20), step(-3, 3);
  for (int32_t i = 0; i < kLines; ++i) {
    double x = sx(rng), y = sy(rng);
    // The dragged line's neighbourhood stays clear, so the drag snaps to
    // nothing else.
    if (x > 680 && x < 1100 && y > 400 && y < 640) {
      --i;
      continue;
    }
    Txyvalues xy;
    for (int32_t k = 0; k < kPerLine; ++k) {
      xy.push_back({x, y});
      x += 2 + std::abs(step(rng));
      y += step(rng);
    }
    g.add(o_line, xy);
  }
  // The dragged line, alone in the middle of the picture.
  g.add(o_line, Txyvalues{{900, 540}, {960, 540}, {1020, 540}});
  g.updateBounds();
}

double pct(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// A fresh home for the run: the drawing manager keeps its files there.
std::string freshHome() {
  std::string t = std::filesystem::temp_directory_path().string() + "/kv-editbench-XXXXXX";
  if (!mkdtemp(t.data())) return "";
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                        "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
    setenv(v, t.c_str(), 1);
  return t + "/";
}

struct Rig {
  explicit Rig(const std::string& dir, int32_t range) : dm(nullptr, &g, dir) {
    live.styleChoice = std::make_unique<TstyleChoice>();
    live.styleChoice->externalStyles = std::make_unique<TmicroStyle>("");
    TmicroLibrary& lib = live.styleChoice->externalStyles->library();
    lib.getItem(lib.add(o_line));
    live.styleChoice->labelVisible = false; // no captions to snap to
    dm.live = &live;
    makeLines(g);
    dm.setPanel(&view);
    view.SetBounds(0, 0, kWidth, kHeight);
    view.doResize();
    Tview& v = view.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = kWidth / 2.0;
    v.centrey = kHeight / 2.0;
    dm.toolMan().toolsini().writeInteger("options", "drag influence range", range);
    dm.toolMan().settool(tool_edit);
    dm.toolMan().Redraw();
    tool = dynamic_cast<TeditOps*>(dm.toolMan().ops(tk_edit));
    tool->clipCursor = [](const TRect*) {};
    tool->shiftKeyDown = [] { return false; };
  }
  // One whole mouse move: the panel's move and the paint its refresh asks for.
  void move(int32_t x, int32_t y) {
    view.doMouseMove(ssLeft, x, y);
    tool->doPaint2(tool);
  }
  TgobArray g;
  Tlayer live;
  TviewPanel view;
  TdrawMan dm;
  TeditOps* tool = nullptr;
};

// (Lines start at most 100 pixels left of the clear box's edge and run to the
// right: they stay out of it.)
// Drags the middle vertex of the last line (pixel (960, 540)) along a
// circle of the given moves; returns each move's time in ms.
std::vector<double> dragRun(Rig& r, int32_t moves) {
  std::vector<double> ms;
  r.view.doMouseMove(0, 961, 541);
  r.view.doMouseMove(0, 960, 540);
  r.view.doMouseDown(TMouseButton::mbLeft, ssLeft, 960, 540);
  int32_t x = 960, y = 540;
  for (int32_t i = 0; i < moves; ++i) {
    const double a = i * 0.05;
    x = 960 + int32_t(std::lround(30 * std::sin(a)));
    y = 500 + int32_t(std::lround(40 * std::cos(a)));
    const auto t0 = std::chrono::steady_clock::now();
    r.move(x, y);
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  r.view.doMouseUp(TMouseButton::mbLeft, 0, x, y);
  // Back to the start for the next run.
  r.view.doMouseMove(0, x + 1, y);
  r.view.doMouseMove(0, x, y);
  r.view.doMouseDown(TMouseButton::mbLeft, ssLeft, x, y);
  r.move(960, 540);
  r.view.doMouseUp(TMouseButton::mbLeft, 0, 960, 540);
  return ms;
}

bool validate(Rig& r) {
  Tgob* ob = r.g.getItem(r.g.count() - 1);
  const Txyvalues before = ob->xy[0];
  Tgob* other = r.g.getItem(0);
  const Txyvalues otherBefore = other->xy[0];
  r.view.doMouseMove(0, 960, 540);
  r.view.doMouseDown(TMouseButton::mbLeft, ssLeft, 960, 540);
  r.move(965, 530);
  r.move(975, 520);
  // The live picture the drag's area redraws left must be the one a whole
  // redraw (at the release) gives.
  Tbitmap& live = r.dm.toolMan().liveBitmap();
  std::vector<uint8_t> partial;
  for (int32_t y = 0; y < live.Height(); ++y)
    partial.insert(partial.end(), live.ScanLine(y), live.ScanLine(y) + 3 * live.Width());
  const bool drawn = live.ScanLine(530)[3 * 937] != 255 && live.ScanLine(540)[3 * 930] == 255;
  r.view.doMouseUp(TMouseButton::mbLeft, 0, 975, 520);
  size_t differ = 0;
  for (int32_t y = 0; y < live.Height(); ++y)
    for (int32_t x = 0; x < 3 * live.Width(); ++x)
      differ += live.ScanLine(y)[x] != partial[size_t(y) * 3 * size_t(live.Width()) + size_t(x)];
  if (differ || !drawn)
    std::printf("the drag's live picture differs from a whole redraw in %zu bytes (%s)\n", differ,
                drawn ? "moved segment drawn" : "moved segment not drawn");
  const Txyvalues& p = ob->xy[0];
  const bool ok = differ == 0 && drawn && p.size() == 3 && p[1].x == wx(975) && p[1].y == wy(520) &&
                  p[0].x == before[0].x && p[2].x == before[2].x &&
                  other->xy[0].size() == otherBefore.size() &&
                  other->xy[0][0].x == otherBefore[0].x;
  // Back to the start for the timed drags.
  r.view.doMouseMove(0, 974, 521);
  r.view.doMouseMove(0, 975, 520);
  r.view.doMouseDown(TMouseButton::mbLeft, ssLeft, 975, 520);
  r.move(968, 530);
  r.move(960, 540);
  r.view.doMouseUp(TMouseButton::mbLeft, 0, 960, 540);
  if (!ok || p[1].x != wx(960) || p[1].y != wy(540))
    std::printf("vertex 1 at (%g, %g), %zu points\n", p[1].x, p[1].y, p.size());
  return ok && p[1].x == wx(960) && p[1].y == wy(540);
}

} // namespace

int main(int argc, char** argv) {
  const int32_t moves = std::max(10, argc > 1 ? std::atoi(argv[1]) : 400);
  const int32_t runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
  const std::string home = freshHome();
  if (home.empty()) {
    std::perror("mkdtemp");
    return 2;
  }
  createOs();
  int rc = 0;
  for (int32_t range : {0, 40}) {
    Rig r(home + "r" + std::to_string(range) + "/", range);
    if (!validate(r)) {
      std::printf("range %d: the drag did not put the vertex at the cursor\n", range);
      rc = 1;
      continue;
    }
    std::vector<double> all;
    for (int32_t k = 0; k < runs; ++k) {
      const std::vector<double> t = dragRun(r, moves);
      all.insert(all.end(), t.begin(), t.end());
    }
    std::printf(
        "vertex drag, %d vertices, %dx%d, influence range %d px: %zu moves, median %.2f ms, "
        "95th percentile %.2f ms\n",
        kLines * kPerLine + 3, kWidth, kHeight, range, all.size(), pct(all, 0.5), pct(all, 0.95));
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return rc;
}
