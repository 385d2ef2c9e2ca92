// Ttrans: world-transform and clip-state stacks on a canvas's device context.
#include "graphics/r_trans.h"

#include <cmath>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"

namespace korvane {

namespace {

// The transform entries are single-precision, as the platform's XFORM holds them.
double f32(double v) {
  return double(float(v));
}

Tdc* dcOf(Tcanvas* canvas) {
  return canvas ? canvas->Handle() : nullptr;
}

} // namespace

void Ttrans::move(Tcanvas* canvas, double dx, double dy, double sin, double cos, double multiplyX,
                  double multiplyY) {
  fcanvas = canvas;
  Tdc* dc = dcOf(canvas);
  if (!dc) return;
  XformRec rec;
  rec.mode = dc->SetGraphicsMode(GM_ADVANCED);
  rec.form = dc->GetWorldTransform();
  a.push_back(rec);
  space = TxForm{f32(cos * multiplyX),
                 f32(sin * multiplyX),
                 f32(-sin * multiplyY),
                 f32(cos * multiplyY),
                 f32(dx),
                 f32(dy)};
  dc->ModifyWorldTransform(space, MWT_LEFTMULTIPLY);
  dc->SetStretchBltMode(HALFTONE);
}

void Ttrans::move(Tcanvas* canvas, double dx, double dy, double rotation) {
  move(canvas, dx, dy, std::sin(rotation), std::cos(rotation), 1, 1);
}

bool Ttrans::clear() {
  if (a.empty()) return false;
  if (Tdc* dc = dcOf(fcanvas)) {
    dc->SetGraphicsMode(GM_ADVANCED);
    dc->SetWorldTransform(a.back().form);
    dc->SetGraphicsMode(a.back().mode);
  }
  a.pop_back();
  return true;
}

void Ttrans::clearAll() {
  while (clear()) {
  }
}

void Ttrans::saveclip(Tcanvas* canvas) {
  Tdc* dc = dcOf(canvas);
  if (!dc) return;
  dcr.push_back(dcRec{canvas, dc->SaveDC()});
}

void Ttrans::clip(Tcanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  saveclip(canvas);
  if (Tdc* dc = dcOf(canvas)) dc->IntersectClipRect(x1, y1, x2, y2);
}

bool Ttrans::clipToPath(Tcanvas* canvas, bool outside) {
  Tdc* dc = dcOf(canvas);
  if (!dc) return false;
  saveclip(canvas);
  if (outside) return true;
  if (dc->SelectClipPath(RGN_AND)) return true;
  unclip();
  return false;
}

void Ttrans::unclip() {
  if (dcr.empty()) return;
  const dcRec r = dcr.back();
  dcr.pop_back();
  if (Tdc* dc = dcOf(r.canvas)) dc->RestoreDC(r.saved);
}

} // namespace korvane
