// The legend box's layout and drawing.
// Operations: Tlegend::Draw, Tlegend::doDraw, Tlegend::NaturalHeight.
#include "page/model/r_legend.h"

#include <algorithm>
#include <cmath>

#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_types.h"
#include "styles/r_microStyle.h"
#include "styles/r_polyRaster.h"
#include "styles/r_microSymbols.h"

namespace korvane {

Tlegend::Tlegend(TmicroStyle* ms) : fms(ms) {}

Tlegend::~Tlegend() {
  if (localMs) localMs->readOnly = true;
}

void Tlegend::Draw(Tcanvas& canvas, const TRect& box, double ppmm, const std::string& filename) {
  columnCount = titleHeight = 0;
  placed.clear();
  if (filename.empty()) return;
  if (localMs) localMs->readOnly = true;
  localMs.reset();
  localMs = std::make_unique<TmicroStyle>(filename);
  localMs->readOnly = true;
  fname = filename;
  if (localMs->loadFailed) return;
  doDraw(canvas, box, ppmm, localMs->library());
}

void Tlegend::doDraw(Tcanvas& canvas, const TRect& box, double ppmm, TmicroLibrary& source) {
  columnCount = titleHeight = 0;
  placed.clear();
  if (!std::isfinite(ppmm) || ppmm <= 0 || box.right <= box.left) return;
  TmicroStyle* engine = localMs && &localMs->library() == &source ? localMs.get() : source.ms;
  if (!engine) engine = fms;
  if (!engine) return;
  // The caller's set stays as it is: the drawing works on a copy.
  TmicroLibrary lib(std::string(), engine);
  lib.assign(source);
  lib.fname = source.fname;
  lib.legFontSize = source.legFontSize;
  lib.symbolsOption = source.symbolsOption;
  lib.symbolsFile = source.symbolsFile;
  lib.clearDefaults();
  if (lib.getcount() == 0) return;
  const double keepScale = korvane::scaleForLegend;
  korvane::scaleForLegend = scaleForLegend;
  TcustomSymbols* keepSymbols = nullptr;
  if (engine->fsymbols) {
    keepSymbols = engine->fsymbols->StyleSetSymbols;
    if (stylesetsymbols) engine->fsymbols->StyleSetSymbols = stylesetsymbols;
  }
  lib.updateLegend();
  fontman->align(canvas, 0);
  int32_t T = 0;
  if (!lib.legTitle.empty()) {
    T = engine->DrawlegendTitle(canvas, box.left, box.top, lib, ppmm);
    lib.legTitle.clear();
  }
  Tdc* dc = canvas.Handle();
  if (dc) {
    dc->SaveDC();
    dc->IntersectClipRect(box.left, box.top, box.right, box.bottom);
  }
  const double W = (box.right - box.left) / ppmm;
  const double C = lib.legColumnWidth, G = lib.legFontSize;
  int32_t n = 1;
  if (C + G > 0) {
    const double q = std::trunc((W + G) / (C + G));
    n = std::isfinite(q) ? int32_t(std::clamp(q, 1.0, 10000.0)) : 1;
  }
  const double P = (W + G) / n;
  lib.legColumnWidth = P - G;
  const int32_t top = box.top + T;
  int32_t y = top, column = 0;
  for (int32_t i = 0; i < lib.getcount(); ++i) {
    TmicroLibraryItem* s = lib.getItem(i);
    const double hmm = s->heightmm * ppmm;
    const int32_t e =
        std::max(std::isfinite(hmm) ? int32_t(std::clamp(std::round(hmm), -1e9, 1e9)) : 0,
                 engine->LegendItemMinHeight(canvas, lib, i, ppmm));
    // An entry at a column's head stays there, even one taller than the
    // box: no column is left empty.
    if (y > top && (int64_t(y) + e > box.bottom || s->withBreak)) {
      ++column;
      y = top;
    }
    const bool keepLine = s->withLine;
    if (y == top) s->withLine = false;
    const double x = box.left + column * P * ppmm;
    const int32_t xi = std::fabs(x) < 1e9 ? int32_t(std::lround(x)) : 0;
    if (std::fabs(x) < 1e9) engine->DrawLegendItem(canvas, xi, y, lib, i, ppmm, false);
    placed.push_back({i, column, xi, y, s->withLine});
    s->withLine = keepLine;
    y = int32_t(std::min<int64_t>(int64_t(y) + e, 2000000000));
  }
  columnCount = n;
  titleHeight = T;
  if (dc) dc->RestoreDC(-1);
  if (engine->fsymbols) engine->fsymbols->StyleSetSymbols = keepSymbols;
  korvane::scaleForLegend = keepScale;
}

int32_t Tlegend::NaturalHeight(Tcanvas& canvas, double widthMM, double ppmm, TmicroLibrary& lib) {
  TmicroStyle* engine = lib.ms ? lib.ms : fms;
  if (!engine || !std::isfinite(ppmm) || ppmm <= 0) return 0;
  int64_t h = lib.legTitle.empty() ? 0 : engine->measureLegendTitle(lib, ppmm);
  const double keep = lib.legColumnWidth;
  lib.legColumnWidth = widthMM;
  for (int32_t i = 0; i < lib.getcount(); ++i) {
    const double hmm = lib.getItem(i)->heightmm * ppmm;
    const int32_t e =
        std::max(std::isfinite(hmm) ? int32_t(std::clamp(std::round(hmm), -1e9, 1e9)) : 0,
                 engine->LegendItemMinHeight(canvas, lib, i, ppmm));
    h = std::min<int64_t>(h + e, 2000000000);
  }
  lib.legColumnWidth = keep;
  return int32_t(h);
}

} // namespace korvane
