// Style previews and legend entries of the style engine: DrawPreview (three
// forms), DrawlegendTitle, measureLegendTitle, DrawLegendItem (two forms),
// LegendItemMinHeight, ScreenLegendItemHeight and DrawScreenLegendItem.
#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"

namespace korvane {

namespace {

constexpr double pvPi = 3.14159265358979323846;
constexpr int32_t pvCaptionHidden = 1220;
constexpr int32_t pvSymbolSpacingType = 18116;
constexpr int32_t pvPriority = 20013;
constexpr int32_t pvSilver = 0xC0C0C0;

// Millimetres to pixels at ppmm: nearest (halves to even), at least 1 for a
// positive length.
int32_t pvPx(double mm, double ppmm) {
  const int32_t v = int32_t(std::nearbyint(mm * ppmm));
  return mm > 0 ? std::max(v, 1) : v;
}

// A colour value 0x00BBGGRR.
constexpr int32_t pvRgb(int32_t r, int32_t g, int32_t b) {
  return r | g << 8 | b << 16;
}

int32_t pvRound(double v) {
  return int32_t(std::lround(v));
}

// The text with "|" kept: the word wrap breaks paragraphs there.
std::string pvEntryText(const TmicroLibraryItem& s) {
  return s.legName.empty() ? s.name : s.legName;
}

// Restores the engine's vertex marks when a legend call ends.
struct PvVertexGuard {
  bool& flag;
  bool keep;
  explicit PvVertexGuard(bool& f) : flag(f), keep(f) { flag = false; }
  ~PvVertexGuard() { flag = keep; }
};

// The canvas font in `name` with capitals `mm` high at ppmm pixels per mm.
void pvSetFont(Tcanvas& cv, const std::string& name, double mm, double ppmm) {
  cv.Font.Name = name;
  cv.Font.Height = fontman->fontHeight(cv, name, ppmm, mm);
}

} // namespace

void TmicroStyle::TpreviewFree::operator()(Tbm24* p) const {
  delete p;
}

void TmicroStyle::TpreviewFree::operator()(Tview* p) const {
  delete p;
}

// ---------------------------------------------------------------------------
void TmicroStyle::DrawPreview(Tcanvas& canvas, const TRect& rect, TmicroLibraryItem& style,
                              double ppmm) {
  DrawPreview(canvas, rect, style, ppmm, true);
}

void TmicroStyle::DrawPreview(Tcanvas& canvas, const TRect& rect, TmicroLibraryItem& style,
                              double ppmm, bool erase) {
  const bool noLabel = microLibrary && microLibrary->suppresslegendLabels;
  DrawPreview(canvas, rect, style.obtype, style.codes, noLabel ? std::string() : style.legLabel,
              ppmm, erase, style.legBorder);
}

void TmicroStyle::DrawPreview(Tcanvas& canvas, const TRect& rect, int32_t obType,
                              const Tpoints& style, const std::string& sampleLabel, double ppmm,
                              bool erase, int32_t border) {
  const int32_t w = rect.width(), h = rect.height();
  if (w <= 0 || h <= 0) return;
  if (!previewBm) {
    previewBm.reset(new Tbm24);
    previewG = std::make_unique<Tgob>();
    previewV.reset(new Tview);
  }
  Tbm24& bm = *previewBm;
  bm.setsize(w, h);
  Tview& v = *previewV;
  v.box = TRect{0, 0, w, h};
  v.centrex = w / 2.0;
  v.centrey = h / 2.0;
  v.setppmm(ppmm);
  v.setmp(1);
  v.canvas = bm.canvas();
  v.setbm24(&bm);
  Tcanvas& cv = *bm.canvas();
  cv.Brush.Color = canvas.Brush.Color;
  cv.Brush.Style = bsSolid;
  if (erase)
    cv.FillRect(TRect{0, 0, w, h});
  else
    cv.CopyRect(TRect{0, 0, w, h}, canvas, rect);

  Tgob& g = *previewG;
  g.clear();
  g.microstyle = style;
  g.setType(obType); // a line's label mode 0
  g.fHjustify = g.fVjustify = 6;
  g.tipx = g.tipy = 0;
  g.labelx = g.labely = 0; // Tgob::clear keeps a label offset; a sample has none
  g.tipType = arrow_none;
  g.xy.assign(1, Txyvalues{});
  Txyvalues& pts = g.xy[0];
  const int32_t k = pvRound(ppmm);
  bool drawable = true;
  switch (obType) {
  case o_point:
    pts.push_back(xyrec{w / 2.0, 2.0 * h / 3});
    break;
  case o_line:
    if (getStyleValue(style, pvSymbolSpacingType, 0) == 1) {
      const int32_t x3 = (w - 2 * k) / 3;
      pts = {xyrec{double(k), double(h / 2)}, xyrec{double(k + x3), double(h - k)},
             xyrec{double(k + 2 * x3), double(k)}, xyrec{double(w - k), double(h / 2)}};
    } else {
      const int32_t n = w / 2 + 1;
      for (int32_t i = 0; i < n; ++i) {
        const double s = n > 1 ? std::sin(2 * pvPi * i / (n - 1)) : 0;
        pts.push_back(xyrec{double(k + 2 * i), double(pvRound((h / 2) * (1 - s / 2)))});
      }
    }
    break;
  case o_polyGon:
    if (ovalPreview) {
      for (int32_t m = 0; m <= 30; ++m)
        pts.push_back(xyrec{w / 2.0 + (w / 2.0 - k) * std::sin(2 * pvPi * m / 30),
                            h / 2.0 + (h / 2.0 - k) * std::cos(2 * pvPi * m / 30)});
    } else {
      pts = {xyrec{double(k), double(k)}, xyrec{double(k), double(h - k)},
             xyrec{double(w - k), double(h - k)}, xyrec{double(w - k), double(k)},
             xyrec{double(k), double(k)}};
    }
    break;
  case o_text:
    pts.push_back(xyrec{w / 2.0, h / 2.0});
    g.textheight = h / 2;
    g.fcaption = sampleLabel.empty() ? osText().wd("styles", "Text") : sampleLabel;
    break;
  default:
    drawable = false;
    break;
  }
  if (drawable) {
    if (obType == o_point && fsymbols) fsymbols->maxheight = pvRound(2.0 * h / 3);
    if (obType == o_polyGon) borderOption = border;
    g.updateBounds();
    Draw(v, g, false);
    if (obType != o_text && getStyleValue(style, pvCaptionHidden, 0) == 0) {
      TRect box;
      DrawLabel(v, g, sampleLabel, box);
    }
    if (fsymbols) fsymbols->maxheight = 0;
    borderOption = 1;
  }
  bm.Draw(&canvas, rect.left, rect.top);
}

// ---------------------------------------------------------------------------
int32_t TmicroStyle::DrawlegendTitle(Tcanvas& canvas, int32_t left, int32_t top,
                                     TmicroLibrary& library, double ppmm) {
  canvas.Brush.Color = clWhite;
  canvas.Font.Color = clBlack;
  if (library.legTitle.empty()) return 0;
  const int32_t h = pvPx(1.7 * library.legTitleSize, ppmm);
  pvSetFont(canvas, library.legTitleFont, library.legTitleSize, ppmm);
  canvas.Font.Style = (library.legTitleBold ? fsBold : 0) | (library.legTitleItalic ? fsItalic : 0);
  canvas.Font.Color = library.legTitleColour;
  canvas.Brush.Style = bsClear;
  fontman->align(canvas, 0);
  fontman->TopTextOut(canvas, left + pvPx(1, ppmm), top + pvPx(0.5, ppmm), library.legTitle);
  canvas.Brush.Style = bsSolid;
  canvas.Font.Style = 0;
  canvas.Font.Color = clBlack;
  return h + pvPx(library.legSpace, ppmm);
}

int32_t TmicroStyle::measureLegendTitle(TmicroLibrary& library, double ppmm) {
  if (library.legTitle.empty()) return 0;
  return pvPx(1.7 * library.legTitleSize, ppmm) + pvPx(library.legSpace, ppmm);
}

void TmicroStyle::DrawLegendItem(Tcanvas& canvas, int32_t left, int32_t top, TmicroLibrary& library,
                                 int32_t index, double ppmm) {
  DrawLegendItem(canvas, left, top, library, index, ppmm, true);
}

void TmicroStyle::DrawLegendItem(Tcanvas& canvas, int32_t left, int32_t top, TmicroLibrary& library,
                                 int32_t index, double ppmm, bool erase) {
  if (index < 0 || index >= library.getcount()) return;
  TmicroLibraryItem& s = *library.getItem(index);
  PvVertexGuard vertices(showvertices);
  canvas.Brush.Color = clWhite;
  canvas.Brush.Style = bsSolid;
  canvas.Font.Color = clBlack;
  const int32_t cw = pvPx(library.legColumnWidth, ppmm);
  const int32_t pw = pvPx(library.legPatchWidth, ppmm);
  auto pxf = [&](double f) { return pvRound(f * library.legFontSize * ppmm); };
  if (index == 0 && !library.legTitle.empty()) {
    const int32_t h = pvPx(1.7 * library.legTitleSize, ppmm);
    if (erase)
      canvas.FillRect(TRect{left, top, left + cw,
                            top + h + pvPx(s.heightmm + s.legGap + library.legSpace, ppmm)});
    DrawlegendTitle(canvas, left, top, library, ppmm);
    top += h + pvPx(s.legGap + library.legSpace, ppmm);
  } else {
    if (erase)
      canvas.FillRect(
          TRect{left, top, left + cw, top + pvPx(s.heightmm + s.legGap + library.legSpace, ppmm)});
    top += pvPx(s.legGap + library.legSpace, ppmm);
  }
  const std::string text = pvEntryText(s);
  pvSetFont(canvas, library.legFont, library.legFontSize, ppmm);
  canvas.Font.Style = 0;
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  fontman->align(canvas, 0);
  const int32_t wid = cw + left - (left + pw + pxf(0.5)) - pxf(0.3);
  const int32_t patchH = pvPx(s.heightmm, ppmm);
  if (!s.notes.empty()) {
    const int32_t nameH =
        fontman->WordWrap(canvas, left + pw + pxf(0.2), top, wid, text, true, 1.2);
    const int32_t keep = canvas.Font.Height;
    canvas.Font.SetSize(pvRound(0.7 * canvas.Font.Size()));
    fontman->WordWrap(canvas, left + pw + pxf(0.5), top + nameH + pxf(0.2), wid, s.notes, true,
                      1.2);
    canvas.Font.Height = keep;
  } else {
    const int32_t x = left + pw + pxf(0.5);
    const int32_t d = fontman->WordWrap(canvas, x, top, wid, text, false, 1.2);
    const int32_t y = pvRound((top + (top + patchH)) / 2.0 - d / 2.0);
    fontman->WordWrap(canvas, x, y, wid, text, true, 1.2);
  }
  canvas.Brush.Style = bsSolid;
  DrawPreview(canvas, TRect{left, top, left + pw, top + patchH}, s, ppmm, erase);
  if (s.withLine) {
    const int32_t y = top - pvPx((s.legGap + library.legSpace) / 2, ppmm);
    canvas.Pen.Color = clBlack;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = pvPx(0.1, ppmm);
    canvas.MoveTo(left, y);
    canvas.LineTo(left + cw, y);
    canvas.Pen.Width = 1;
  }
}

int32_t TmicroStyle::LegendItemMinHeight(Tcanvas& canvas, TmicroLibrary& library, int32_t index,
                                         double ppmm) {
  if (index < 0 || index >= library.getcount()) return 0;
  const TmicroLibraryItem& s = *library.getItem(index);
  const TcanvasFont keep = canvas.Font;
  double h = index == 0 && !library.legTitle.empty() ? 1.7 * library.legTitleSize * ppmm : 0;
  const int32_t width =
      pvRound((library.legColumnWidth - library.legPatchWidth - 0.8 * library.legFontSize) * ppmm);
  pvSetFont(canvas, library.legFont, library.legFontSize, ppmm);
  h += fontman->WordWrap(canvas, 0, 0, width, pvEntryText(s), false, 1.2);
  h += 0.2 * library.legFontSize * ppmm;
  if (!s.notes.empty()) {
    pvSetFont(canvas, library.legFont, 0.7 * library.legFontSize, ppmm);
    h += fontman->WordWrap(canvas, 0, 0, width, s.notes, false, 1.5);
  }
  canvas.Font = keep;
  return pvRound(h);
}

// ---------------------------------------------------------------------------
int32_t TmicroStyle::ScreenLegendItemHeight(Tcanvas& canvas, int32_t notesWidth,
                                            TmicroLibraryItem* style) {
  if (!style) return 0;
  int32_t h = osScreen().gp(32);
  if (getStyleValue(style->codes, pvPriority, 0) > 0) h += osScreen().gp(12);
  if (!style->notes.empty()) {
    const TcanvasFont keep = canvas.Font;
    canvas.Font.SetSize(osScreen().fontsize());
    int32_t t =
        osScreen().gp(2) + fontman->WordWrap(canvas, 0, 0, notesWidth, pvEntryText(*style), false);
    canvas.Font.SetSize(osScreen().fontsize(7.0));
    t += fontman->WordWrap(canvas, 0, 0, notesWidth, style->notes, false) + osScreen().gp(3);
    canvas.Font = keep;
    h = std::max(h, t);
  }
  if (!style->category.empty()) h += osScreen().gp(12);
  return h;
}

void TmicroStyle::DrawScreenLegendItem(Tcanvas& canvas, const TRect& rect, int32_t notesWidth,
                                       bool selected, bool highlighted, TmicroLibraryItem* style) {
  if (!style) return;
  PvVertexGuard vertices(showvertices);
  const int32_t L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  const int32_t b = osScreen().gp(65);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color =
      selected || highlighted ? osBlend().FadeColour(pvRgb(172, 200, 234), clWhite, 70) : clWhite;
  canvas.FillRect(rect);
  canvas.Pen.Color = pvRgb(240, 240, 240);
  canvas.Pen.Width = 1;
  canvas.MoveTo(L, B - 1);
  canvas.LineTo(R, B - 1);

  canvas.Brush.Style = bsClear;
  fontman->align(canvas, 0);
  canvas.Font.Color = ghost ? pvSilver : clBlack;
  canvas.Font.Style = 0;
  const int32_t textH = fontman->WordWrap(canvas, L + b + osScreen().gp(8), T + osScreen().gp(4),
                                          R - L - b - osScreen().gp(10), pvEntryText(*style), true);
  const int32_t keepHeight = canvas.Font.Height;
  canvas.Font.SetSize(osScreen().fontsize(7.0));
  if (!style->notes.empty()) {
    canvas.Font.Color = pvRgb(140, 140, 180);
    fontman->WordWrap(canvas, L + b + osScreen().gp(12), T + osScreen().gp(2) + textH, notesWidth,
                      style->notes, true);
  }
  const int32_t xr = R - osScreen().gp(4);
  fontman->align(canvas, TA_RIGHT);
  // A label in silver followed by its value drawn again over itself in colour.
  auto labelled = [&](const std::string& label, const std::string& value, int32_t y,
                      int32_t valueColour) {
    canvas.Font.Color = pvSilver;
    canvas.TextOut(xr, y, label + ": " + value);
    canvas.Font.Color = valueColour;
    canvas.TextOut(xr, y, value);
  };
  if (style->UserStyleNum >= 0)
    labelled(osText().wd("style", "style number"), std::to_string(style->UserStyleNum),
             T + osScreen().gp(20), style->unique ? clBlack : clRed);
  const int32_t priority = getStyleValue(style->codes, pvPriority, 0);
  if (priority > 0)
    labelled(osText().wd("drawing order"), std::to_string(priority), T + osScreen().gp(32),
             osBlend().FadeColour(clBlue, pvSilver, 50));
  if (!style->category.empty()) {
    std::string value;
    bool several = false;
    for (char c : style->category) {
      if (c == '|') {
        value += ", ";
        several = true;
      } else {
        value += c;
      }
    }
    labelled(osText().wd(several ? "categories" : "category"), value, B - osScreen().gp(14),
             clBlue);
  }
  canvas.Font.Height = keepHeight;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsSolid;
  fontman->align(canvas, 0);
  canvas.Brush.Color = clWhite;
  const TRect patch{L, T, L + b, T + osScreen().gp(32)};
  canvas.FillRect(patch);
  DrawPreview(canvas, patch, *style, osScreen().getppmm());
}

} // namespace korvane
