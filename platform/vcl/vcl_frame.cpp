// The desktop states of a self-framed form (see vcl_frame.h).
#include "platform/vcl/vcl_frame.h"

#include <SDL.h>

namespace korvane {

namespace {
uint32_t frameWindowFlags(const Tform& form) {
  if (form.WindowId() == 0) return 0;
  SDL_Window* w = SDL_GetWindowFromID(form.WindowId());
  return w ? SDL_GetWindowFlags(w) : 0;
}
} // namespace

bool FormZoomedBySystem(const Tform& form) {
  return (frameWindowFlags(form) & SDL_WINDOW_MAXIMIZED) != 0;
}

bool FormMinimized(const Tform& form) {
  return (frameWindowFlags(form) & SDL_WINDOW_MINIMIZED) != 0;
}

bool DisplayWorkArea(int32_t index, TRect& area) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(index, &r) != 0) return false;
  area = {r.x, r.y, r.x + r.w, r.y + r.h};
  return true;
}

} // namespace korvane
