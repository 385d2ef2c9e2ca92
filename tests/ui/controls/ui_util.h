#pragma once
// The toolkit's tests: an environment object and a desktop (SDL's dummy
// driver unless KV_UI_DRIVER names another), synthetic input for a form's
// window, and pixels of a painted form.
#include <SDL.h>

#include <string>

#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"

namespace kvui {

// Makes the environment object and starts the desktop; frees it after.
class UiTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Shows f at (x, y) with the client size and paints it.
  static void showForm(korvane::Tform& f, int w, int h, int x = 0, int y = 0);
};

// True when the tests run on a real X server (the end-to-end run).
bool onX11();

void move(korvane::Tform& f, int x, int y);
void button(korvane::Tform& f, int x, int y, bool down, uint8_t which = SDL_BUTTON_LEFT);
void click(korvane::Tform& f, int x, int y);
void wheel(korvane::Tform& f, int x, int y, int notches);
void key(korvane::Tform& f, SDL_Keycode k, bool down, uint16_t mod = 0);
void tap(korvane::Tform& f, SDL_Keycode k, uint16_t mod = 0);
void text(korvane::Tform& f, const std::string& utf8);
// The input method's pre-edit text (empty ends the composition).
void composition(korvane::Tform& f, const std::string& utf8);
// Handles every waiting message and paints.
void pump();
// Handles messages until done() or the time is up; false on time-out.
template <class F> bool pumpUntil(F done, int ms = 3000) {
  const uint32_t until = korvane::Application().TickCount() + uint32_t(ms);
  while (!done()) {
    if (korvane::Application().TickCount() > until) return false;
    korvane::Application().HandleMessage();
  }
  return true;
}
// A pixel of the form's painted client area as 0x00RRGGBB, for comparing
// with the colours written as #RRGGBB.
uint32_t rgbAt(const korvane::Tform& f, int x, int y);

} // namespace kvui
