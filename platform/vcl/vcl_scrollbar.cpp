// The system metrics and TScrollBar: range, page, the arrows and the track
// that repeat while held, the thumb that drags, keys, and the scroll codes.
#include "platform/vcl/vcl_internal.h"

#include <algorithm>
#include <cmath>

#include "platform/vcl/screen.h"
#include "platform/vcl/stdctrls.h"

namespace korvane {

int32_t GetSystemMetrics(int32_t index, int32_t dpi) {
  if (dpi <= 0) dpi = Screen().PixelsPerInch();
  if (dpi <= 0) dpi = 96;
  int32_t at96 = 0;
  switch (index) {
  case SM_CXVSCROLL:
  case SM_CYHSCROLL:
    at96 = 17;
    break;
  case SM_CYCAPTION:
    at96 = 23;
    break;
  case SM_CXBORDER:
  case SM_CYBORDER:
    at96 = 1;
    break;
  case SM_CXFRAME:
  case SM_CYFRAME:
    at96 = 4;
    break;
  case SM_CXEDGE:
  case SM_CYEDGE:
    at96 = 2;
    break;
  default:
    return 0;
  }
  return int32_t(std::lround(at96 * dpi / 96.0));
}

namespace {

constexpr TColor kSbTrack = 0xF0F0F0, kSbButton = 0xDCDCDC, kSbThumb = 0xC2C2C2,
                 kSbArrow = 0x505050, kSbArrowOff = 0xA0A0A0;

// A filled triangle pointing in one of four directions, centred in r.
void sbArrow(Tcanvas& c, const TRect& r, int dir, TColor colour) {
  const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const int32_t s = std::max(2, std::min(r.width(), r.height()) / 4);
  TPoint p[3];
  switch (dir) {
  case 0: // up
    p[0] = {cx - s, cy + s / 2};
    p[1] = {cx + s, cy + s / 2};
    p[2] = {cx, cy - s / 2 - 1};
    break;
  case 1: // down
    p[0] = {cx - s, cy - s / 2};
    p[1] = {cx + s, cy - s / 2};
    p[2] = {cx, cy + s / 2 + 1};
    break;
  case 2: // left
    p[0] = {cx + s / 2, cy - s};
    p[1] = {cx + s / 2, cy + s};
    p[2] = {cx - s / 2 - 1, cy};
    break;
  default: // right
    p[0] = {cx - s / 2, cy - s};
    p[1] = {cx - s / 2, cy + s};
    p[2] = {cx + s / 2 + 1, cy};
    break;
  }
  c.Brush.Color = colour;
  c.Brush.Style = bsSolid;
  c.Pen.Color = colour;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Polygon(p, 3);
}

} // namespace

TScrollBar::TScrollBar(Tcontrol* parent, TScrollBarKind kind) : Tcontrol(parent), fkind(kind) {
  const int32_t w = GetSystemMetrics(SM_CXVSCROLL);
  if (kind == TScrollBarKind::sbVertical)
    SetBounds(0, 0, w, 100);
  else
    SetBounds(0, 0, 100, w);
  SetColor(kSbTrack);
}

TScrollBar::~TScrollBar() = default;

void TScrollBar::SetKind(TScrollBarKind k) {
  if (k == fkind) return;
  fkind = k;
  SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

int32_t TScrollBar::MaxPosition() const {
  return std::max(fmin, fpage > 0 ? fmax - fpage + 1 : fmax);
}

void TScrollBar::SetParams(int32_t position, int32_t min, int32_t max) {
  if (max < min) max = min;
  fmin = min;
  fmax = max;
  position = std::clamp(position, fmin, MaxPosition());
  const bool moved = position != fposition;
  fposition = position;
  Invalidate();
  if (moved && onChange) onChange(*this);
}

void TScrollBar::SetPageSize(int32_t v) {
  fpage = std::max(v, 0);
  SetParams(fposition, fmin, fmax);
}

TRect TScrollBar::ArrowRect(bool first) const {
  if (fkind == TScrollBarKind::sbVertical) {
    const int32_t a = std::min(Width(), Height() / 2);
    return first ? TRect{0, 0, Width(), a} : TRect{0, Height() - a, Width(), Height()};
  }
  const int32_t a = std::min(Height(), Width() / 2);
  return first ? TRect{0, 0, a, Height()} : TRect{Width() - a, 0, Width(), Height()};
}

int32_t TScrollBar::trackLength() const {
  const bool v = fkind == TScrollBarKind::sbVertical;
  const TRect a = ArrowRect(true);
  return std::max(0, (v ? Height() - 2 * a.height() : Width() - 2 * a.width()));
}

TRect TScrollBar::ThumbRect() const {
  const bool v = fkind == TScrollBarKind::sbVertical;
  const int32_t track = trackLength();
  const int32_t a = v ? ArrowRect(true).height() : ArrowRect(true).width();
  const int32_t range = fmax - fmin + 1;
  if (track <= 0 || range <= 0 || !Enabled()) return {};
  int32_t len = fpage > 0 ? int32_t(int64_t(track) * fpage / range) : track / 8;
  len = std::clamp(len, std::min(8, track), track);
  const int32_t span = MaxPosition() - fmin;
  const int32_t at = span > 0 ? int32_t(int64_t(track - len) * (fposition - fmin) / span) : 0;
  return v ? TRect{0, a + at, Width(), a + at + len} : TRect{a + at, 0, a + at + len, Height()};
}

void TScrollBar::Paint(Tcanvas& c) {
  const bool v = fkind == TScrollBarKind::sbVertical;
  c.Brush.Style = bsSolid;
  c.Brush.Color = kSbTrack;
  c.FillRect(ClientRect());
  const bool on = EnabledInTree() && MaxPosition() > fmin;
  for (bool first : {true, false}) {
    const TRect r = ArrowRect(first);
    c.Brush.Color = kSbButton;
    c.FillRect(r);
    sbArrow(c, r, v ? (first ? 0 : 1) : (first ? 2 : 3), on ? kSbArrow : kSbArrowOff);
  }
  if (on) {
    TRect t = ThumbRect();
    if (v) {
      t.left += 2;
      t.right -= 2;
    } else {
      t.top += 2;
      t.bottom -= 2;
    }
    c.Brush.Color = kSbThumb;
    c.FillRect(t);
  }
  Tcontrol::Paint(c);
}

void TScrollBar::userPosition(TScrollCode code, int32_t pos) {
  pos = std::clamp(pos, fmin, MaxPosition());
  const HWND self = Handle();
  if (onScroll) onScroll(*this, code, pos);
  if (Tcontrol::FromHandle(self) != this) return;
  SetParams(pos, fmin, fmax);
}

void TScrollBar::Scroll(TScrollCode code) {
  const int32_t page = fpage > 0 ? fpage : LargeChange;
  switch (code) {
  case scLineUp:
    userPosition(code, fposition - SmallChange);
    break;
  case scLineDown:
    userPosition(code, fposition + SmallChange);
    break;
  case scPageUp:
    userPosition(code, fposition - page);
    break;
  case scPageDown:
    userPosition(code, fposition + page);
    break;
  case scTop:
    userPosition(code, fmin);
    break;
  case scBottom:
    userPosition(code, MaxPosition());
    break;
  default:
    userPosition(code, fposition);
    break;
  }
}

void TScrollBar::startRepeat(TScrollCode code) {
  frepeatCode = code;
  if (!frepeat) frepeat = std::make_unique<Ttimer>();
  frepeat->SetEnabled(false);
  frepeat->SetInterval(kRepeatDelay);
  frepeat->SetOnTimer([this](Ttimer& t) {
    // The track repeats only while the pointer stays on its side of the thumb.
    const bool v = fkind == TScrollBarKind::sbVertical;
    const TRect th = ThumbRect();
    const int32_t p = v ? fpointer.y : fpointer.x;
    const bool go = frepeatCode == scLineUp || frepeatCode == scLineDown ||
                    (frepeatCode == scPageUp && p < (v ? th.top : th.left)) ||
                    (frepeatCode == scPageDown && p >= (v ? th.bottom : th.right));
    if (go) Scroll(frepeatCode);
    if (t.Interval() != kRepeatInterval) t.SetInterval(kRepeatInterval);
  });
  frepeat->SetEnabled(true);
}

void TScrollBar::stopRepeat() {
  if (frepeat) frepeat->SetEnabled(false);
  frepeatCode = scEndScroll;
}

void TScrollBar::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || !EnabledInTree() || MaxPosition() <= fmin) return;
  fpointer = {x, y};
  const bool v = fkind == TScrollBarKind::sbVertical;
  const int32_t p = v ? y : x;
  const TRect th = ThumbRect();
  TScrollCode code;
  if (ArrowRect(true).contains(x, y))
    code = scLineUp;
  else if (ArrowRect(false).contains(x, y))
    code = scLineDown;
  else if (th.contains(x, y)) {
    fdragOffset = p - (v ? th.top : th.left);
    return;
  } else
    code = p < (v ? th.top : th.left) ? scPageUp : scPageDown;
  const HWND self = Handle();
  Scroll(code);
  if (Tcontrol::FromHandle(self) == this) startRepeat(code);
}

void TScrollBar::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseMove(shift, x, y);
  fpointer = {x, y};
  if (fdragOffset < 0) return;
  const bool v = fkind == TScrollBarKind::sbVertical;
  const TRect th = ThumbRect();
  const int32_t len = v ? th.height() : th.width();
  const int32_t a = v ? ArrowRect(true).height() : ArrowRect(true).width();
  const int32_t room = trackLength() - len;
  const int32_t at = (v ? y : x) - fdragOffset - a;
  const int32_t span = MaxPosition() - fmin;
  const int32_t pos =
      room > 0 ? fmin + int32_t(std::lround(double(std::clamp(at, 0, room)) * span / room)) : fmin;
  if (pos != fposition) userPosition(scTrack, pos);
}

void TScrollBar::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  const HWND self = Handle();
  const bool dragged = fdragOffset >= 0;
  fdragOffset = -1;
  const bool repeating = frepeatCode != scEndScroll;
  stopRepeat();
  if (dragged) userPosition(scPosition, fposition);
  if (Tcontrol::FromHandle(self) != this) return;
  if (dragged || repeating) userPosition(scEndScroll, fposition);
}

void TScrollBar::KeyDown(uint16_t& key, TShiftState shift) {
  Tcontrol::KeyDown(key, shift);
  const bool v = fkind == TScrollBarKind::sbVertical;
  switch (key) {
  case VK_UP:
  case VK_LEFT:
    if ((key == VK_UP) == v) Scroll(scLineUp);
    break;
  case VK_DOWN:
  case VK_RIGHT:
    if ((key == VK_DOWN) == v) Scroll(scLineDown);
    break;
  case VK_PRIOR:
    Scroll(scPageUp);
    break;
  case VK_NEXT:
    Scroll(scPageDown);
    break;
  case VK_HOME:
    Scroll(scTop);
    break;
  case VK_END:
    Scroll(scBottom);
    break;
  default:
    break;
  }
}

} // namespace korvane
