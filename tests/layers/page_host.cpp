#include "tests/layers/page_host.h"

#include <cstdlib>

#include "foundation/r_ini.h"
#include "layers/r_layer.h"

namespace kvpage {

using namespace korvane;

PageHost::PageHost(const Maker& make, int width, int height, const std::string& caption)
    : f(std::make_unique<Tform>()), w(width), h(height) {
  f->SetCaption(caption);
  p = make(f.get());
  if (p) p->SetBounds(0, 0, w, h);
}

PageHost::~PageHost() {
  if (f) f->SetVisible(false);
  pump();
}

void PageHost::show(int x, int y) {
  f->SetBounds(x, y, w, h);
  f->Show();
  pump();
  if (onRealX()) {
    // The window manager-less server maps the window after a round trip.
    kvui::pumpUntil([&] { return f->Showing(); });
    kvui::pumpUntil([] { return false; }, 150);
  }
}

void pump() {
  Application().ProcessMessages();
}

std::string layerGroup(Tlayer& layer, const std::string& group) {
  TZQini ini;
  layer.savetoIni(group, ini);
  TStrings lines;
  ini.ReadSectionWithValues(group, lines);
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

void PageTest::TearDown() {
  Application().onMessage = nullptr;
  Application().ProcessMessages();
  Tcontrol::ReleaseCapture();
}

bool onRealX() {
  return kvui::onRealX();
}

::testing::AssertionResult passesUnderXvfb(const std::string& filter, int tests) {
  if (!kvtest::haveTool("xvfb-run") || !kvtest::haveTool("xdotool"))
    return ::testing::AssertionFailure() << "xvfb-run or xdotool missing";
  return kvui::runRealXChild(filter, tests);
}

bool xdo(std::vector<std::string> args) {
  return kvui::xdo(std::move(args));
}

bool xdoClick(const Tcontrol& c, int x, int y) {
  return kvui::xClick(c, x, y);
}

bool xdoType(const std::string& text) {
  return xdo({"type", "--delay", "20", text});
}

bool xdoKey(const std::string& keys) {
  return xdo({"key", keys});
}

::testing::AssertionResult matchesGolden(const Tform& f, const std::string& name, long maxPixels,
                                         int fuzzPercent) {
  pump();
  return kvui::matchesGolden(f, "tests/layers/ref/", name, maxPixels, fuzzPercent);
}

} // namespace kvpage
