#pragma once
// Synthetic desktop events for the window layer's tests: each call pushes one
// SDL event for a form's window; Application().ProcessMessages() delivers it.
// Also the fixture that starts the window layer before each test. Tests that
// link vcl_test_driver.cpp run on SDL's dummy driver unless KV_UI_DRIVER names
// another.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"
#include "tests/common/kvtest.h"

namespace kvui {

// Starts the application (once) and handles what earlier tests left waiting.
class VclTest : public ::testing::Test {
protected:
  void SetUp() override {
    korvane::Application().Initialize();
    korvane::Application().ResetTerminated();
    korvane::Application().ProcessMessages();
  }
};

void move(korvane::Tform& f, int x, int y);
void button(korvane::Tform& f, int x, int y, bool down, uint8_t which = SDL_BUTTON_LEFT,
            uint8_t clicks = 1);
// A press and release of a button (the left one unless told) at one point.
void click(korvane::Tform& f, int x, int y, uint8_t which = SDL_BUTTON_LEFT);
void wheel(korvane::Tform& f, int x, int y, int notches);
// A key going down or up with the modifier keys `mod` (KMOD_...) held.
void key(korvane::Tform& f, SDL_Keycode k, bool down, uint16_t mod = 0);
void tap(korvane::Tform& f, SDL_Keycode k, uint16_t mod = 0);
void text(korvane::Tform& f, const std::string& utf8);
// The input method's pre-edit text; an empty one ends the composition.
void composition(korvane::Tform& f, const std::string& utf8);
// The X window of a form; 0 when SDL does not run on X11.
unsigned long x11WindowOf(const korvane::Tform& f);
// Handles messages until `done` or the time is up; false on time-out. The
// default limit is generous: a loaded machine running sanitized tests side by
// side can take seconds over a step a quiet one does at once. A call
// due at the time limit bounds the loop's idle wait (half a second at most),
// so that a short pump does not outlast its time.
template <class F> bool pumpUntil(F done, int ms = 30000) {
  korvane::Tapplication& app = korvane::Application();
  const uint32_t until = app.TickCount() + uint32_t(ms);
  const uint64_t limit = app.CallLater(uint32_t(ms) + 1, [] {});
  bool ok = true;
  while (!done()) {
    if (app.TickCount() > until) {
      ok = false;
      break;
    }
    app.HandleMessage();
  }
  app.CancelCall(limit);
  return ok;
}

// Real-window tests. A test `XvfbX.Y` starts this test executable again under
// xvfb-run with KV_UI_DRIVER=x11 (runRealXChild), where the fixtures of the
// real-window cases run; elsewhere those cases skip (onRealX is false).
bool onRealX();
// Runs this test executable under xvfb-run on a 1280x1024 screen with the
// gtest filter `filter`; passes when the child passed `expectPassed` tests.
// KV_UPDATE_GOLDENS is handed on.
::testing::AssertionResult runRealXChild(const std::string& filter, int expectPassed = 1);
// One xdotool command (arguments after "xdotool"), with messages handled while
// it runs, so the window answers the input it sends.
bool xdo(std::vector<std::string> args);
// Handles every event the X server has sent this process so far and what
// handling them posts and paints: a round trip on SDL's X connection (XSync)
// brings them all in, ProcessMessages handles them, and a second round trip
// puts what that painted on the server's screen. What a real-window test
// sent through xdotool before has been acted on when it returns (xdo does
// this already, then runs the main loop a little longer). False without a window on an X server
// (the messages are still handled).
bool settle();
// The picture of the cursor the X server shows at the pointer (its size, hot
// spot and a hash of its pixels, as text), read through the XFixes extension; empty when
// there is no window on X or the extension cannot be had.
std::string xCursorImage();
// Gives each of `keysyms` (X keysym values) a key of its own on the X
// server's keyboard map, on keys that have none, unless the map has it
// already; false when there is no window on X or not enough free keys. A
// letter xdotool types is then on the map: without it, xdotool lends a key
// to the letter for the moment of typing it, and a program that reads the
// changed map after the key was given back loses the letter.
bool xMapKeysyms(const std::vector<unsigned long>& keysyms);
// Moves the pointer to (x, y) of control `c` and clicks button `button`.
bool xClick(const korvane::Tcontrol& c, int x, int y, int button = 1);
// Opens the drop-down list of `c` with a click, as a user would, clicks its
// row `row` and waits until the list has closed; false (with a failure
// added when the list did not open) otherwise.
bool xChoose(korvane::TComboBox& c, int row);
// Screenshot of the form's X window against <source>/<refDir><name>.png: at
// most maxPixels differ by more than 10 %. KV_UPDATE_GOLDENS=1 rewrites the
// golden instead.
::testing::AssertionResult matchesGolden(const korvane::Tform& f, const std::string& refDir,
                                         const std::string& name, long maxPixels,
                                         int fuzzPercent = 10);

// The fixture of the cases that run in the child on a real X server: skipped
// elsewhere, and each case lets go of any capture when it ends.
class RealXTest : public VclTest {
protected:
  void SetUp() override {
    if (!onRealX()) GTEST_SKIP() << "needs an X server";
    VclTest::SetUp();
  }
  void TearDown() override {
    korvane::Application().ProcessMessages();
    korvane::Tcontrol::ReleaseCapture();
  }
};

} // namespace kvui
