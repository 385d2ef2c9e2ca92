// Painting one control: each control paints through its own canvas whose
// origin is the control's top-left corner, as a window's own device context
// would be, so that a control may set and clear world transforms freely. The
// part to paint is copied into a scratch bitmap, painted there under a clip
// region and copied back into the form's back buffer.
#include "platform/gdi/canvas.h"
#include "platform/gdi/region.h"
#include "platform/vcl/vcl_internal.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

// The scratch bitmap; it only grows, so that painting allocates rarely.
TdibSection& scratch(int32_t w, int32_t h) {
  static TdibSection s;
  if (!s.ok() || s.width() < w || s.height() < h) {
    TdibSection fresh;
    if (fresh.create(std::max(w, s.width()), std::max(h, s.height()), 32)) s = std::move(fresh);
  }
  return s;
}

void copyRows(const TdibSection& from, TPoint fromAt, TdibSection& to, TPoint toAt, int32_t w,
              int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(to.scanLine(toAt.y + y) + size_t(toAt.x) * 4,
                from.scanLine(fromAt.y + y) + size_t(fromAt.x) * 4, size_t(w) * 4);
  }
}

} // namespace

void paintControlInto(Tcontrol& control, TdibSection& buffer, TPoint origin, const TRect& clip) {
  const TRect c{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, buffer.width()),
                std::min(clip.bottom, buffer.height())};
  if (c.isEmpty()) return;
  const int32_t w = c.width(), h = c.height();
  // The clip in the control's own pixels.
  const TRect local{c.left - origin.x, c.top - origin.y, c.right - origin.x, c.bottom - origin.y};
  TdibSection& s = scratch(local.right, local.bottom);
  if (!s.ok() || s.width() < local.right || s.height() < local.bottom) return;
  copyRows(buffer, {c.left, c.top}, s, {local.left, local.top}, w, h);
  {
    Tdc dc(&s);
    const Trgn clipRgn(local);
    dc.SelectClipRgn(&clipRgn);
    Tcanvas canvas(&dc);
    if (!control.Transparent) {
      canvas.Brush.Color = TColor(control.Color());
      canvas.Brush.Style = bsSolid;
      canvas.FillRect(local);
    }
    control.Paint(canvas);
  }
  copyRows(s, {local.left, local.top}, buffer, {c.left, c.top}, w, h);
}

} // namespace korvane
