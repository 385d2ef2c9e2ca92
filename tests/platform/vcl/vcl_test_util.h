#pragma once
// Synthetic desktop events for the window layer's tests: each call pushes one
// SDL event for a form's window; Application().ProcessMessages() delivers it.
#include <SDL.h>

#include <string>

#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"

namespace kvui {

void move(korvane::Tform& f, int x, int y);
void button(korvane::Tform& f, int x, int y, bool down, uint8_t which = SDL_BUTTON_LEFT,
            uint8_t clicks = 1);
// A press and release of the left button at one point.
void click(korvane::Tform& f, int x, int y);
void wheel(korvane::Tform& f, int x, int y, int notches);
void key(korvane::Tform& f, SDL_Keycode k, bool down);
void tap(korvane::Tform& f, SDL_Keycode k);
void text(korvane::Tform& f, const std::string& utf8);
// The input method's pre-edit text; an empty one ends the composition.
void composition(korvane::Tform& f, const std::string& utf8);
// The X window of a form; 0 when SDL does not run on X11.
unsigned long x11WindowOf(const korvane::Tform& f);
// Handles messages until `done` or the time is up; false on time-out.
template <class F> bool pumpUntil(F done, int ms = 3000) {
  const uint32_t until = korvane::Application().TickCount() + uint32_t(ms);
  while (!done()) {
    if (korvane::Application().TickCount() > until) return false;
    korvane::Application().HandleMessage();
  }
  return true;
}

} // namespace kvui
