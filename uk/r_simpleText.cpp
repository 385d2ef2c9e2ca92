// TsimpleText: clear, the property setters, anchorPosition, Draw (canvas,
// view point, screen points, ground points), Bounds, and the semi-transparent
// blend into the view's 24-bit bitmap.
#include "uk/r_simpleText.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_osExists.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "uk/r_stretchText.h"

namespace korvane {

namespace {

constexpr double kSimpleTextPi = 3.14159265358979323846;

int32_t simpleTextRoundEven(double v) {
  return int32_t(std::nearbyint(v));
}

} // namespace

TsimpleText::TsimpleText() {
  // The screen's pixels per millimetre until a view gives its own.
  if (osExists()) fppmm = osScreen().getppmm();
  clear();
}

TsimpleText::~TsimpleText() = default;

void TsimpleText::clear() {
  minPixelHt = 4;
  opacity = 100;
  setMp(1);
  fiddleFactor = 1;
  setHeight(5);
  setOrientation(0);
  setFontname("Arial");
  highlightColour = RGB(255, 255, 255);
  setAnchorPosition(4);
}

void TsimpleText::setFontname(const std::string& value) {
  if (value == ffontname && mmtoPt > 0) return;
  ffontname = value;
  mmtoPt = fontman ? fontman->MMtoPoints(value) : 0;
  changed = true;
}

void TsimpleText::setBold(bool value) {
  fbold = value;
  changed = true;
}

void TsimpleText::setItalic(bool value) {
  fitalic = value;
  changed = true;
}

void TsimpleText::setOrientation(double value) {
  fOrient = value;
  changed = true;
}

void TsimpleText::setHeight(double value) {
  fHeight = value;
  fpixelHeight = 0;
  changed = true;
}

void TsimpleText::setMp(double value) {
  fmp = value;
  changed = true;
}

void TsimpleText::setPpmm(double value) {
  fppmm = value;
  changed = true;
}

void TsimpleText::setPixelHeight(int32_t value) {
  fpixelHeight = value;
  fHeight = 0;
  changed = true;
}

void TsimpleText::setAnchorPosition(int32_t value) {
  if (value == lastanchor || value < 0 || value > 8) return;
  lastanchor = value;
  static constexpr int32_t kH[3] = {0, 6, 2}, kV[3] = {8, 6, 0};
  hjustify = kH[value / 3];
  vjustify = kV[value % 3];
}

int32_t TsimpleText::haloWidth(double px) {
  int32_t w = simpleTextRoundEven(px / 6);
  if (w % 2 != 0) ++w;
  return w;
}

bool TsimpleText::prepare(Tcanvas& canvas, int32_t& x, int32_t& y, double maxPixels) {
  Tdc* dc = canvas.Handle();
  if (!dc) return false;
  if (changed) {
    fontH.reset();
    pixels = fpixelHeight >= 1 ? double(fpixelHeight) : fiddleFactor * fHeight / fmp;
    // A height that is not a number, or absurdly large (a view without a
    // scale), makes no font: the font engine is never asked for it.
    if (std::isfinite(pixels) && pixels >= minPixelHt && pixels <= 1e6 && fppmm > 0 &&
        std::isfinite(fppmm) && fontman) {
      const double mm = pixels / fppmm;
      const int32_t h = std::abs(fontman->fontHeight(canvas, ffontname, fppmm, mm));
      const int32_t angle10 = simpleTextRoundEven((reverseRotation ? fOrient : -fOrient) * 10);
      if (std::optional<TlogFont> lf = fontman->anglefont(h, angle10, fbold, fitalic, ffontname))
        fontH = std::make_unique<Tfont>(*lf);
      sing = std::sin(fOrient * kSimpleTextPi / 180);
      cosg = std::cos(fOrient * kSimpleTextPi / 180);
    }
    changed = false;
  }
  if (!(pixels >= minPixelHt) || !(pixels <= maxPixels) || !fontH) return false;
  savedAlign = dc->SetTextAlign(uint32_t(hjustify & 6) | TA_BASELINE);
  savedExtra = dc->SetTextCharacterExtra(
      simpleTextRoundEven(extraSpace * std::abs(fontH->logFont().height) / 100.0));
  const double dx = reverseRotation ? -sing : sing, dy = cosg;
  const double down = vjustify == 0 ? pixels : vjustify == 6 ? pixels / 2 : 0;
  x += simpleTextRoundEven(dx * down);
  y += simpleTextRoundEven(dy * down);
  savedBkMode = dc->SetBkMode(TRANSPARENT);
  saveH = std::make_unique<Tfont>(dc->SelectFont(*fontH));
  return true;
}

void TsimpleText::finish(Tcanvas& canvas) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  if (saveH) dc->SelectFont(*saveH);
  saveH.reset();
  dc->SetTextAlign(savedAlign);
  dc->SetTextCharacterExtra(savedExtra);
  dc->SetBkMode(savedBkMode);
}

TRect TsimpleText::outlineBox(Tcanvas& canvas, int32_t x, int32_t y, const std::string& text) {
  Tdc* dc = canvas.Handle();
  TRect r{0, 0, 0, 0};
  std::vector<TPoint> pts;
  std::vector<uint8_t> types;
  dc->BeginPath();
  dc->TextOut(x, y, text);
  dc->EndPath();
  if (!dc->GetPath(pts, types) || pts.empty()) {
    dc->AbortPath();
    return r;
  }
  dc->AbortPath();
  r = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const TPoint& p : pts) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x + 1);
    r.bottom = std::max(r.bottom, p.y + 1);
  }
  return r;
}

void TsimpleText::drawOpaque(Tcanvas& canvas, int32_t xi, int32_t yi, const std::string& text,
                             double maxPixels) {
  int32_t x = xi, y = yi;
  if (text.empty() || !prepare(canvas, x, y, maxPixels)) return;
  Tdc* dc = canvas.Handle();
  if (highLit) {
    dc->BeginPath();
    dc->TextOut(x, y, text);
    dc->EndPath();
    Tpen halo;
    halo.style = PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE;
    halo.width = haloWidth(pixels);
    halo.colour = highlightColour;
    const Tpen old = dc->SelectPen(halo);
    dc->StrokePath();
    dc->SelectPen(old);
  }
  if (outlinePen) {
    dc->BeginPath();
    dc->TextOut(x, y, text);
    dc->EndPath();
    const Tpen old = dc->SelectPen(*outlinePen);
    dc->StrokePath();
    dc->SelectPen(old);
  } else {
    const TColorRef before = dc->SetTextColor(colour);
    dc->TextOut(x, y, text);
    dc->SetTextColor(before);
  }
  finish(canvas);
}

void TsimpleText::Draw(Tcanvas& canvas, int32_t xi, int32_t yi, const std::string& text) {
  const TRect clip = canvas.ClipRect();
  drawOpaque(canvas, xi, yi, text, 4.0 * std::max(1, clip.bottom - clip.top));
}

void TsimpleText::Draw(Tview& view, int32_t xi, int32_t yi, const std::string& text) {
  if (!view.canvas) return;
  setMp(view.mp());
  setPpmm(view.ppmm());
  Tcanvas& canvas = *view.canvas;
  const double maxPixels = 4.0 * std::max(1, view.height());
  Tbm24* target = view.bm24();
  if (opacity > 99 || !target || target->width() <= 0) {
    drawOpaque(canvas, xi, yi, text, maxPixels);
    return;
  }
  int32_t x = xi, y = yi;
  if (text.empty() || !prepare(canvas, x, y, maxPixels)) return;
  TRect r = outlineBox(canvas, x, y, text);
  r.left = std::max(r.left, std::max(view.box.left, 0));
  r.top = std::max(r.top, std::max(view.box.top, 0));
  r.right = std::min(r.right, std::min(view.box.right, target->width()));
  r.bottom = std::min(r.bottom, std::min(view.box.bottom, target->height()));
  if (r.right <= r.left || r.bottom <= r.top) {
    finish(canvas);
    return;
  }
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (!bm24) bm24 = std::make_unique<Tbm24>();
  if (bm24->width() < w || bm24->height() < h)
    bm24->setsize(std::max(w, bm24->width()), std::max(h, bm24->height()));
  for (int32_t row = 0; row < h; ++row)
    std::copy_n(target->rowPt(r.top + row) + 3 * r.left, 3 * w, bm24->rowPt(row));
  Tdc* dc = canvas.Handle();
  const TColorRef before = dc->SetTextColor(colour);
  dc->TextOut(x, y, text);
  dc->SetTextColor(before);
  finish(canvas);
  const int32_t op = std::max(0, opacity);
  for (int32_t row = 0; row < h; ++row) {
    uint8_t* drawn = target->rowPt(r.top + row) + 3 * r.left;
    const uint8_t* back = bm24->rowPt(row);
    for (int32_t i = 0; i < 3 * w; ++i)
      drawn[i] = uint8_t(std::lround(back[i] + (drawn[i] - back[i]) * op / 100.0));
  }
}

void TsimpleText::Draw(Tview& view, const Tpoints& pts, const std::string& text) {
  if (pts.empty()) return;
  if (pts.size() == 1) {
    Draw(view, pts[0].x, pts[0].y, text);
    return;
  }
  if (hjustify == kAlongLine) return;
  const double dx = pts[1].x - pts[0].x, dy = pts[1].y - pts[0].y;
  if (dx != 0 || dy != 0) setOrientation(std::atan2(dy, dx) * 180 / kSimpleTextPi);
  Draw(view, pts[0].x, pts[0].y, text);
}

void TsimpleText::Draw(Tview& view, const Txyvalues& ground, const std::string& text) {
  if (ground.size() >= 2 && hjustify == kAlongLine) {
    if (!view.canvas) return;
    if (!stretch) stretch = std::make_unique<TstretchText>();
    TcanvasFont& f = view.canvas->Font;
    const TcanvasFont saved = f;
    f.Name = ffontname;
    f.Style = (fbold ? fsBold : 0) | (fitalic ? fsItalic : 0);
    f.Color = TColor(colour);
    stretch->Draw(view, ground, fHeight * fiddleFactor, vjustify, text);
    f = saved;
    return;
  }
  Tpoints pts;
  pts.reserve(ground.size());
  for (const xyrec& p : ground) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    int32_t px = 0, py = 0;
    view.screenXY(p.x, p.y, px, py);
    pts.push_back({px, py});
  }
  Draw(view, pts, text);
}

TRect TsimpleText::Bounds(Tcanvas& canvas, int32_t xi, int32_t yi, const std::string& text) {
  int32_t x = xi, y = yi;
  const TRect clip = canvas.ClipRect();
  if (text.empty() || !prepare(canvas, x, y, 4.0 * std::max(1, clip.bottom - clip.top)))
    return TRect{0, 0, 0, 0};
  const TRect r = outlineBox(canvas, x, y, text);
  finish(canvas);
  return r;
}

} // namespace korvane
