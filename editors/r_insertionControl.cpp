#include "editors/r_insertionControl.h"

#include <cmath>

#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "drawing/r_DataSymbols.h"
#include "styles/r_styleCodes.h"

namespace korvane {

namespace {
int32_t insertionRound(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(std::nearbyint(v));
}
} // namespace

TinsertionControl::TinsertionControl(Tcontrol* owner) : TstylePage(owner) {
  bm = std::make_unique<Tbitmap>();
  passCodes = {fill_symbolsspillout};
  onResize = [this](Tcontrol&) { doResize(); };
}

TinsertionControl::~TinsertionControl() = default;

void TinsertionControl::setSymbolGroup(int32_t group) {
  codeOffset = group;
  updatevalues();
}

void TinsertionControl::updatevalues() {
  symbolCode = getValue(symbol_type);
  if (symbolCode == 999) symbolCode = getValue(symbol_customid);
  various = isVarious(symbol_insertionx) || isVarious(symbol_insertiony);
  doResize();
}

void TinsertionControl::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  if (W <= 0 || H <= 0) return;
  if ((bm->Width() != W || bm->Height() != H) && !bm->SetSize(W, H)) return;
  Tcanvas& cv = bm->Canvas();
  cv.Brush.Color = TColor(0xFFFFFF);
  cv.Brush.Style = bsSolid;
  cv.FillRect(TRect{0, 0, W, H});
  TmicroSymbols* set = ms != nullptr ? ms->fsymbols.get() : nullptr;
  if (set != nullptr && bound()) {
    TsymbolElements* symbol = set->getSymbol(symbolCode);
    if (symbol != nullptr) {
      set->overrideColours = false;
      set->DrawSymbol(cv, W / 2, H / 2, insertionRound(H / 1.2),
                      std::max(1, insertionRound(H / 24.0)), 0xD2D2D2, 0xDCDCDC, 0.0, symbol);
      set->overrideColours = false;
    }
  }
  cv.Brush.Style = bsClear;
  cv.Font.Color = TColor(0);
  const std::string caption = osText().wd("styles", "Insertion point");
  if (fontman)
    fontman->TopTextOut(cv, 4, 4, caption);
  else
    cv.TextOut(4, 4, caption);
  Invalidate();
}

void TinsertionControl::pointAt(int32_t x, int32_t y, int32_t& ix, int32_t& iy) const {
  const double W = ClientWidth(), H = ClientHeight();
  ix = W > 0 ? insertionRound((x - W / 2) / (W / 2.4) * 100) : 0;
  iy = H > 0 ? insertionRound((H / 2 - y) / (H / 2.4) * 100) : 0;
}

void TinsertionControl::dotAt(int32_t ix, int32_t iy, int32_t& x, int32_t& y) const {
  const double W = ClientWidth(), H = ClientHeight();
  x = insertionRound(W / 2 * (double(ix) / 120 + 1));
  y = insertionRound(H / 2 * (1 - double(iy) / 120));
}

void TinsertionControl::Paint(Tcanvas& canvas) {
  if (bm->Width() != ClientWidth() || bm->Height() != ClientHeight()) doResize();
  canvas.Draw(0, 0, *bm);
  int32_t x = 0, y = 0;
  dotAt(getValue(symbol_insertionx), getValue(symbol_insertiony), x, y);
  // The first style's point, hollow while the bound styles differ.
  canvas.Brush.Color = TColor(various ? 0xFFFFFF : 0x00FFFF);
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Color = TColor(0);
  canvas.Ellipse(x - 4, y - 4, x + 4, y + 4);
}

void TinsertionControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TstylePage::MouseDown(button, shift, x, y);
  if (!bound()) return;
  int32_t ix = 0, iy = 0;
  pointAt(x, y, ix, iy);
  writeValue(symbol_insertionx, ix);
  writeValue(symbol_insertiony, iy);
  various = false;
  Invalidate();
  if (onChange) onChange(this);
}

} // namespace korvane
