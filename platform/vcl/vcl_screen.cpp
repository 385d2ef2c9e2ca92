// Tscreen: the display list read through SDL, and cursors (system shapes and
// our own bitmaps).
#include "platform/core/pl_error.h"
#include "platform/vcl/screen.h"
#include "platform/vcl/vcl_frame.h"
#include "platform/vcl/vcl_internal.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

std::map<TCursor, SDL_Cursor*>& customCursors() {
  static std::map<TCursor, SDL_Cursor*> m;
  return m;
}

int64_t distance2(const TRect& r, TPoint p) {
  const int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  const int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

} // namespace

Tscreen& Screen() {
  static Tscreen s;
  return s;
}

std::vector<Tmonitor> Tscreen::ReadDesktop() {
  std::vector<Tmonitor> out;
  Application().Initialize();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return out;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    Tmonitor m;
    m.Handle = i + 1;
    m.MonitorNum = i;
    SDL_Rect b{}, u{};
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    m.BoundsRect = {b.x, b.y, b.x + b.w, b.y + b.h};
    m.WorkareaRect = SDL_GetDisplayUsableBounds(i, &u) == 0 && u.w > 0 && u.h > 0
                         ? TRect{u.x, u.y, u.x + u.w, u.y + u.h}
                         : m.BoundsRect;
    if (const char* name = SDL_GetDisplayName(i)) m.Name = name;
    float hdpi = 0, vdpi = 0;
    // A desktop that reports no dpi (Xvfb, the dummy driver) counts as 96.
    if (SDL_GetDisplayDPI(i, nullptr, &hdpi, &vdpi) == 0 && hdpi >= 1) {
      m.PixelsPerInch = int32_t(std::lround(hdpi));
      m.RawHdpi = hdpi;
      m.RawVdpi = vdpi >= 1 ? vdpi : 0;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(i, &mode) == 0) {
      m.ModeWidth = mode.w;
      m.ModeHeight = mode.h;
      if (SDL_BITSPERPIXEL(mode.format) > 0)
        m.BitsPerPixel = int32_t(SDL_BITSPERPIXEL(mode.format));
    } else {
      m.ModeWidth = b.w;
      m.ModeHeight = b.h;
    }
    m.WidthMM = b.w * 25.4 / m.PixelsPerInch;
    m.HeightMM = b.h * 25.4 / m.PixelsPerInch;
    m.Primary = m.BoundsRect.contains(0, 0);
    out.push_back(m);
  }
  // Screens joined by Xinerama show as one display of the whole desktop:
  // each screen is a display of its own, with the desktop's dpi and depth.
  if (out.size() == 1) {
    const std::vector<TRect> xs = XineramaScreens();
    if (xs.size() > 1) {
      const Tmonitor whole = out[0];
      out.clear();
      for (size_t i = 0; i < xs.size(); ++i) {
        Tmonitor m = whole;
        m.Handle = intptr_t(i) + 1;
        m.MonitorNum = int32_t(i);
        m.BoundsRect = m.WorkareaRect = xs[i];
        m.Name.clear(); // the server names no screen
        m.ModeWidth = xs[i].width();
        m.ModeHeight = xs[i].height();
        m.WidthMM = xs[i].width() * 25.4 / m.PixelsPerInch;
        m.HeightMM = xs[i].height() * 25.4 / m.PixelsPerInch;
        m.Primary = xs[i].contains(0, 0);
        out.push_back(m);
      }
    }
  }
  if (!out.empty() &&
      std::none_of(out.begin(), out.end(), [](const Tmonitor& m) { return m.Primary; }))
    out[0].Primary = true;
  return out;
}

void Tscreen::Refresh() {
  platform::refreshDisplays();
}

const std::vector<Tmonitor>& Tscreen::Monitors() {
  return platform::displays();
}

Tmonitor Tscreen::PrimaryMonitor() {
  return platform::primaryDisplay();
}

Tmonitor Tscreen::MonitorFromPoint(TPoint p, int32_t flag) {
  const auto& ms = Monitors();
  for (const Tmonitor& m : ms)
    if (m.BoundsRect.contains(p.x, p.y)) return m;
  if (flag == MONITOR_DEFAULTTOPRIMARY) return PrimaryMonitor();
  if (flag == MONITOR_DEFAULTTONEAREST) {
    if (ms.empty()) return PrimaryMonitor();
    return *std::min_element(ms.begin(), ms.end(), [&](const Tmonitor& a, const Tmonitor& b) {
      return distance2(a.BoundsRect, p) < distance2(b.BoundsRect, p);
    });
  }
  return Tmonitor{0, 0, {}, {}, {}, 96, 0, 0, 0, 0, false};
}

Tmonitor Tscreen::MonitorFromWindow(const Tcontrol* control, int32_t flag) {
  if (!control)
    return flag == MONITOR_DEFAULTTONULL ? Tmonitor{0, 0, {}, {}, {}, 96, 0, 0, 0, 0, false}
                                         : PrimaryMonitor();
  const TPoint o = control->ClientToScreen({0, 0});
  const TRect r{o.x, o.y, o.x + control->Width(), o.y + control->Height()};
  // The display that shares the largest area with the window.
  const Tmonitor* best = nullptr;
  int64_t bestArea = 0;
  for (const Tmonitor& m : Monitors()) {
    const int64_t w = std::min(r.right, m.BoundsRect.right) - std::max(r.left, m.BoundsRect.left);
    const int64_t h = std::min(r.bottom, m.BoundsRect.bottom) - std::max(r.top, m.BoundsRect.top);
    if (w > 0 && h > 0 && w * h > bestArea) {
      bestArea = w * h;
      best = &m;
    }
  }
  if (best) return *best;
  return MonitorFromPoint({r.left + r.width() / 2, r.top + r.height() / 2}, flag);
}

int32_t Tscreen::Width() {
  return PrimaryMonitor().BoundsRect.width();
}
int32_t Tscreen::Height() {
  return PrimaryMonitor().BoundsRect.height();
}

TRect Tscreen::DesktopRect() {
  const auto& ms = Monitors();
  if (ms.empty()) return PrimaryMonitor().BoundsRect;
  TRect r = ms[0].BoundsRect;
  for (const Tmonitor& m : ms) {
    r.left = std::min(r.left, m.BoundsRect.left);
    r.top = std::min(r.top, m.BoundsRect.top);
    r.right = std::max(r.right, m.BoundsRect.right);
    r.bottom = std::max(r.bottom, m.BoundsRect.bottom);
  }
  return r;
}

TCursor Tscreen::AddCursor(const TdibSection& image, int32_t hotX, int32_t hotY) {
  if (!image.ok() || image.bitCount() != 32) {
    platform::setLastError("a cursor needs a 32-bit bitmap");
    return 0;
  }
  if (!Application().Initialize()) return 0;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width(), image.height(), 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    platform::setLastError(std::string("cannot make a cursor: ") + SDL_GetError());
    return 0;
  }
  for (int32_t y = 0; y < image.height(); ++y)
    std::copy(image.scanLine(y), image.scanLine(y) + size_t(image.width()) * 4,
              static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch));
  SDL_Cursor* c = SDL_CreateColorCursor(s, std::clamp(hotX, 0, image.width() - 1),
                                        std::clamp(hotY, 0, image.height() - 1));
  SDL_FreeSurface(s);
  if (!c) {
    platform::setLastError(std::string("cannot make a cursor: ") + SDL_GetError());
    return 0;
  }
  auto& m = customCursors();
  const TCursor id = m.empty() ? 1 : m.rbegin()->first + 1;
  m[id] = c;
  return id;
}

void Tscreen::SetCursor(TCursor value) {
  fcursor = value;
  Tapplication::Impl& d = Application().impl();
  d.screenCursor = value;
  d.applyCursor(d.hover);
}

SDL_Cursor* customCursor(TCursor cursor) {
  auto& m = customCursors();
  auto it = m.find(cursor);
  return it == m.end() ? nullptr : it->second;
}

SDL_Cursor* sdlCursorFor(TCursor cursor) {
  SDL_SystemCursor id;
  switch (cursor) {
  case crDefault:
  case crArrow:
    id = SDL_SYSTEM_CURSOR_ARROW;
    break;
  case crCross:
    id = SDL_SYSTEM_CURSOR_CROSSHAIR;
    break;
  case crIBeam:
    id = SDL_SYSTEM_CURSOR_IBEAM;
    break;
  case crSizeNESW:
    id = SDL_SYSTEM_CURSOR_SIZENESW;
    break;
  case crSizeNS:
  case crVSplit:
    id = SDL_SYSTEM_CURSOR_SIZENS;
    break;
  case crSizeNWSE:
    id = SDL_SYSTEM_CURSOR_SIZENWSE;
    break;
  case crSizeWE:
  case crHSplit:
    id = SDL_SYSTEM_CURSOR_SIZEWE;
    break;
  case crHourGlass:
  case crSQLWait:
    id = SDL_SYSTEM_CURSOR_WAIT;
    break;
  case crAppStart:
    id = SDL_SYSTEM_CURSOR_WAITARROW;
    break;
  case crNo:
  case crNoDrop:
    id = SDL_SYSTEM_CURSOR_NO;
    break;
  case crHandPoint:
  case crDrag:
  case crMultiDrag:
    id = SDL_SYSTEM_CURSOR_HAND;
    break;
  case crSizeAll:
    id = SDL_SYSTEM_CURSOR_SIZEALL;
    break;
  case crUpArrow:
  case crHelp:
    id = SDL_SYSTEM_CURSOR_ARROW;
    break;
  default:
    return nullptr;
  }
  return SDL_CreateSystemCursor(id);
}

} // namespace korvane
