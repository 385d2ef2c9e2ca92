#pragma once
// The toolkit's tests: an environment object and a desktop (SDL's dummy
// driver unless KV_UI_DRIVER names another), pixels of a painted form, and
// the window layer's synthetic input for a form's window (vcl_test_util.h).
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

namespace kvui {

// Makes the environment object and starts the desktop; frees it after.
class UiTest : public VclTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // Shows f at (x, y) with the client size and paints it.
  static void showForm(korvane::Tform& f, int w, int h, int x = 0, int y = 0);
};

// UiTest with an 800 x 600 main window shown at the origin.
class MainFormTest : public UiTest {
protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<korvane::Tform> main;
};

// True when the tests run on a real X server (the end-to-end run).
bool onX11();

// Handles every waiting message and paints.
void pump();
// A pixel of the form's painted client area as 0x00RRGGBB, for comparing
// with the colours written as #RRGGBB.
uint32_t rgbAt(const korvane::Tform& f, int x, int y);

} // namespace kvui
