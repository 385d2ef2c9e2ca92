// Captions beside controls (left, right, above, below, beside the top of a
// tall control), drawn in the control's state (grey when disabled), and
// invalidating the strips they stand in.
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"

namespace korvane {

namespace {

void controlCaptionBackground(Tcanvas& canvas, bool opaque) {
  Tdc* dc = canvas.Handle();
  if (opaque) dc->SetBkColor(colorToRGB(canvas.Brush.Color));
  dc->SetBkMode(opaque ? OPAQUE : TRANSPARENT);
}

bool controlShown(const Tcontrol* c) {
  return c && c->Visible();
}

bool controlEnabledWithParent(const Tcontrol* c) {
  return c->Enabled() && (!c->Parent() || c->Parent()->Enabled());
}

} // namespace

// ---- Captions beside a control ----

void TfontMan::CaptionL(Tcanvas& canvas, const Tcontrol* c, const std::string& caption) {
  CaptionL(canvas, 0, c, caption);
}

void TfontMan::CaptionL(Tcanvas& canvas, int32_t yoffset, const Tcontrol* c,
                        const std::string& caption) {
  if (!controlShown(c)) return;
  canvas.Font.Color = controlEnabledWithParent(c) ? clBlack : clSilver;
  TRect b = c->BoundsRect();
  b.top += yoffset;
  b.bottom += yoffset;
  CaptionL(canvas, b, caption);
  canvas.Font.Color = clBlack;
}

void TfontMan::CaptionL(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                        int32_t colour) {
  if (!controlShown(c)) return;
  canvas.Font.Color = colour;
  CaptionL(canvas, c->BoundsRect(), caption);
  canvas.Font.Color = clBlack;
}

void TfontMan::CaptionR(Tcanvas& canvas, const Tcontrol* c, const std::string& caption) {
  if (!controlShown(c)) return;
  canvas.Font.Color = c->Enabled() ? clBlack : clSilver;
  CaptionR(canvas, c->BoundsRect(), caption);
  if (!c->Enabled()) canvas.Font.Color = clBlack;
}

void TfontMan::CaptionR(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                        int32_t colour) {
  if (!c) return;
  canvas.Font.Color = colour;
  CaptionR(canvas, c->BoundsRect(), caption);
  canvas.Font.Color = clBlack;
}

void TfontMan::CaptionT(Tcanvas& canvas, const Tcontrol* c, const std::string& caption) {
  if (!controlShown(c)) return;
  CaptionT(canvas, c, caption, c->Enabled() ? clBlack : clSilver);
}

void TfontMan::CaptionT(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                        int32_t colour) {
  if (!controlShown(c)) return;
  canvas.Font.Color = colour;
  CaptionT(canvas, c->BoundsRect(), caption);
  if (!c->Enabled()) canvas.Font.Color = clBlack;
}

void TfontMan::CaptionB(Tcanvas& canvas, const Tcontrol* c, const std::string& caption) {
  if (!controlShown(c)) return;
  if (!c->Enabled()) canvas.Font.Color = clSilver;
  CaptionB(canvas, c->BoundsRect(), caption);
  if (!c->Enabled()) canvas.Font.Color = clBlack;
}

void TfontMan::CaptionLT(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                         const std::string& caption2, int32_t colour) {
  Tdc* dc = canvas.Handle();
  if (!dc || !controlShown(c)) return;
  canvas.Font.Color = c->Enabled() ? colour : clSilver;
  dc->SetTextAlign(TA_RIGHT);
  controlCaptionBackground(canvas, opaque);
  const TRect b = c->BoundsRect();
  const int32_t s = canvas.Font.Size();
  const int32_t x = b.left - s / 2;
  VCentredText(canvas, x, b.top, b.top + 2 * s, caption);
  if (!caption2.empty()) TopTextOut(canvas, x, b.top + 2 * s, caption2);
  dc->SetTextAlign(TA_LEFT);
  if (!c->Enabled()) canvas.Font.Color = clBlack;
}

// ---- Repainting caption strips ----

void TfontMan::refreshL(Tcontrol* win, const Tcontrol* c) {
  if (!win || !controlShown(c)) return;
  const TRect b = c->BoundsRect();
  win->InvalidateRect({0, b.top, b.left, b.bottom});
}

void TfontMan::refreshR(Tcontrol* win, const Tcontrol* c) {
  if (!win || !controlShown(c)) return;
  const TRect b = c->BoundsRect();
  win->InvalidateRect({b.right, b.top, b.right + 500, b.bottom});
}

void TfontMan::InvalidateL(const Tcontrol* c) {
  if (!c || !c->Parent()) return;
  const TRect b = c->BoundsRect();
  c->Parent()->InvalidateRect({0, b.top, b.left, b.bottom});
}

void TfontMan::InvalidateR(const Tcontrol* c) {
  if (!c || !c->Parent()) return;
  const TRect b = c->BoundsRect();
  c->Parent()->InvalidateRect({b.right, b.top, c->Parent()->Width(), b.bottom});
}

} // namespace korvane
