// The desktop states of a self-framed form (see vcl_frame.h).
#include "platform/vcl/vcl_frame.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include "platform/vcl/vcl_internal.h"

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

bool SetFormIcon(const Tform& form, const TdibSection& image, TColorRef transparent) {
  if (form.WindowId() == 0 || image.width() <= 0 || image.height() <= 0) return false;
  SDL_Window* w = SDL_GetWindowFromID(form.WindowId());
  if (!w) return false;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width(), image.height(), 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  for (int32_t y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int32_t x = 0; x < image.width(); ++x) {
      const TColorRef c = image.pixel(x, y);
      row[x] = c == transparent ? 0u
                                : 0xFF000000u | (uint32_t(GetRValue(c)) << 16) |
                                      (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    }
  }
  SDL_SetWindowIcon(w, s);
  SDL_FreeSurface(s);
  return true;
}

namespace {
// The one record of the Xinerama library that is read, as it declares it.
struct TxineramaScreenInfo {
  int screen_number;
  short x_org, y_org, width, height;
};
} // namespace

std::vector<TRect> XineramaScreens() {
  std::vector<TRect> out;
  if (!sdlOnX11()) return out;
  // Loaded at run time from the system library path: the library is optional.
  void* lib = dlopen("libXinerama.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return out;
  using IsActiveFn = int (*)(Display*);
  using QueryFn = TxineramaScreenInfo* (*)(Display*, int*);
  auto isActive = reinterpret_cast<IsActiveFn>(dlsym(lib, "XineramaIsActive"));
  auto query = reinterpret_cast<QueryFn>(dlsym(lib, "XineramaQueryScreens"));
  if (isActive && query) {
    if (Display* d = XOpenDisplay(nullptr)) {
      if (isActive(d)) {
        int n = 0;
        if (TxineramaScreenInfo* s = query(d, &n)) {
          for (int i = 0; i < n; ++i)
            out.push_back(
                {s[i].x_org, s[i].y_org, s[i].x_org + s[i].width, s[i].y_org + s[i].height});
          XFree(s);
        }
      }
      XCloseDisplay(d);
    }
  }
  dlclose(lib);
  return out;
}

} // namespace korvane
