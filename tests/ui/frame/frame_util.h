#pragma once
// The frame's tests: an environment object, a desktop (SDL's dummy driver
// unless KV_UI_DRIVER names another) and the settings file in the test's own
// folder; synthetic input and pixels of a painted form.
#include <SDL.h>

#include <string>

#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"

namespace kvframe {

class FrameTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};

bool onX11();
void move(korvane::Tform& f, int x, int y, uint32_t buttons = 0);
void button(korvane::Tform& f, int x, int y, bool down, int clicks = 1);
void pump();
// A pixel of the form's painted client area as 0x00RRGGBB.
uint32_t rgbAt(const korvane::Tform& f, int x, int y);

} // namespace kvframe
