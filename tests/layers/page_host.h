#pragma once
// The stand-in for the layer editor in the layer page tests: a form holding
// one page for one layer, made by test code. Also the end-to-end helpers for a
// real X server: the test executable run again under xvfb-run, input sent with
// xdotool, and a screenshot of the form compared with a golden image in
// tests/layers/ref (ImageMagick's import and compare).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

namespace korvane {
class Tlayer;
}

namespace kvpage {

// A form of w x h client pixels with one page filling it. `make` builds the
// page with the form as its owner; the form frees it with itself.
class PageHost {
public:
  using Maker = std::function<korvane::Tcontrol*(korvane::Tcontrol* owner)>;
  PageHost(const Maker& make, int w, int h, const std::string& caption = "Layer");
  ~PageHost();
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  korvane::Tform& form() { return *f; }
  korvane::Tcontrol& page() { return *p; }
  template <class P> P& pageAs() { return static_cast<P&>(*p); }
  // Shows the form with its client area at (x, y) and paints it.
  void show(int x = 0, int y = 0);

private:
  std::unique_ptr<korvane::Tform> f;
  korvane::Tcontrol* p = nullptr;
  int w = 0, h = 0;
};

// Handles every waiting message and paints.
void pump();

// The settings group a layer writes, one "key=value" line each.
std::string layerGroup(korvane::Tlayer& layer, const std::string& group = "Map-layer 1");

// Starts the window layer for each test and lets go of any capture after it.
// The environment object already exists in this executable (os_env.cpp).
class PageTest : public kvui::VclTest {
protected:
  void TearDown() override;
};

// True when this run is the inner run on a real X server.
bool onRealX();

// Runs this test executable again under xvfb-run on an X11 driver with the
// gtest filter; passes when the inner run ran `tests` tests and all passed.
::testing::AssertionResult passesUnderXvfb(const std::string& filter, int tests);

// One xdotool command line, with messages handled while it runs; true on
// success. Commands chain on one line, but "type" takes every argument after
// it as its text, so it ends a line.
bool xdo(std::vector<std::string> args);
// Moves the pointer to a point of a control's client area and clicks it.
bool xdoClick(const korvane::Tcontrol& c, int x, int y);
// Types text, or presses keys such as "Return" or "ctrl+a".
bool xdoType(const std::string& text);
bool xdoKey(const std::string& keys);

// Takes a screenshot of the form's window and compares it with
// tests/layers/ref/<name>.png: passes when at most `maxPixels` pixels differ
// by more than `fuzzPercent`. With KV_UPDATE_GOLDENS=1 in the environment the
// screenshot becomes the golden instead. A differing screenshot is kept in the
// run's temporary folder for a look.
::testing::AssertionResult matchesGolden(const korvane::Tform& f, const std::string& name,
                                         long maxPixels = 8, int fuzzPercent = 10);

} // namespace kvpage
