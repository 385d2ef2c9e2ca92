// Drawing one object from its style (r_microStyle.h): the engine decodes
// the object's or the given style list into its typed record and draws a
// point through the symbol set, a line part by part through the line
// drawer (every casing before any main line), a polygon through the
// rasteriser (r_microStyle_drawPoly.cpp) and a text through the text
// manager (r_microStyle_drawText.cpp).
#include <cmath>
#include <cstdint>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "styles/r_lineDraw.h"
#include "styles/r_microStyle.h"
#include "styles/r_microStyle_draw_internal.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "styles/r_styleData.h"

namespace korvane {

namespace {

// The procedure name (kept by the trace as a pointer) and the step labels,
// made once: an object drawn sets them every time.
constexpr const char* msdProc = "Draw";
const std::string msdPoint_ = "point", msdLine_ = "line", msdPolygon_ = "polygon",
                  msdText_ = "text";

bool msdFinite(const TpolyXyValues& parts) {
  for (const Txyvalues& part : parts)
    for (const xyrec& p : part)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// The UTF-8 text of one character code.
std::string msdUtf8(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

void msdPoint(TmicroStyle& ms, Tview& view, Tgob& ob) {
  int32_t x = 0, y = 0;
  if (!view.screenXY(ob.xy, x, y)) return;
  msClipView(ms, view);
  const TSymbolData& sd = *ms.fsd->symbol;
  if (ob.symbolMultiply == 0) ob.symbolMultiply = 100;
  int32_t h = msP1(ms, view, ob.symbolMultiply / 100.0 * sd.size);
  int32_t type = sd.symboltype;
  ob.isNoSymbol = type == symb_none;
  if (ms.forcedColour >= 0 && type == symb_none) {
    // A point without a symbol still marks its place in the hit-test picture.
    type = symb_circle_solid;
    h = 10;
  }
  if (type == 0) type = symb_circle_solid;
  TmicroSymbols& set = *ms.fsymbols;
  TelementRec* fontElement = nullptr;
  std::string oldFont, oldText;
  if (type == symb_font) {
    TsymbolElements* s = set.getSymbol(symb_font);
    if (s && s->getcount() > 0) {
      fontElement = s->getitem(0);
      oldFont = fontElement->fontname;
      oldText = fontElement->textstr;
      fontElement->fontname = sd.font;
      fontElement->textstr = msdUtf8(sd.character);
    }
  } else if (type == symb_custom) {
    type = sd.customid;
  }
  // Negated within 32 bits (a hostile insertion point of INT32_MIN).
  set.insertionx = sd.insertionx == INT32_MIN ? INT32_MAX : -sd.insertionx;
  set.insertiony = sd.insertiony;
  // A forced colour (the hit-test picture) replaces the symbol's own colours
  // too, as ghosting and fading do.
  set.overrideColours =
      ms.ghost || (ms.intensity >= 1 && ms.intensity <= 99) || ms.forcedColour >= 0;
  const int32_t colour = msDrawColour(ms, sd.colour);
  if (set.overrideColours) set.forcedColour = colour;
  Tcanvas* cv = view.bm24() ? view.bm24()->getcv() : view.canvas;
  if (type != symb_none && cv)
    set.DrawSymbol(*cv, x, y, h, h / 20, colour, colour, ob.textrotation, set.getSymbol(type));
  set.insertionx = 0;
  set.insertiony = 0;
  set.overrideColours = false;
  if (fontElement) {
    fontElement->fontname = oldFont;
    fontElement->textstr = oldText;
  }
}

void msdLine(TmicroStyle& ms, Tview& view, Tgob& ob) {
  TlineDraw& ld = *ms.lineDraw;
  TFancyStyleData& fsd = *ms.fsd;
  ld.asMetres = fsd.metres;
  for (const Txyvalues& part : ob.xy) ld.DrawBackground(view, part, fsd);
  for (const Txyvalues& part : ob.xy) ld.Draw(view, part, fsd, ms.showvertices);
  ld.asMetres = false;
}

} // namespace

int32_t msDrawColour(const TmicroStyle& ms, int32_t colour) {
  if (ms.ghost) return ms.ghostColour;
  if (ms.forcedColour >= 0) return ms.forcedColour;
  if (ms.intensity == 0 || ms.intensity == 100) return colour;
  return madeOs(osBlend).FadeColour(0xFFFFFF, colour, ms.intensity);
}

int32_t msP1(TmicroStyle& ms, Tview& view, double v) {
  TlineDraw& ld = *ms.lineDraw;
  const bool keep = ld.asMetres;
  ld.fview = &view;
  ld.asMetres = ms.fsd->metres;
  const int32_t r = ld.px(v);
  ld.asMetres = keep;
  return r;
}

int32_t msP2(TmicroStyle& ms, Tview& view, double v) {
  TlineDraw& ld = *ms.lineDraw;
  const bool keep = ld.asMetres;
  ld.fview = &view;
  ld.asMetres = ms.fsd->metres;
  const double p = ld.pxd(v) / 1.414;
  ld.asMetres = keep;
  int32_t r = p < 1e9 ? int32_t(std::nearbyint(p)) : 1000000000;
  if (r <= 0 && v > 0) r = 1;
  return r;
}

int32_t msP3(TmicroStyle& ms, Tview& view, int32_t type, double v) {
  return msP2(ms, view, type >= 2 && type <= 4 ? v * 1.414 : v);
}

bool TmicroStyle::Draw(Tview& view, Tgob& ob) {
  return Draw(view, ob, int32_t(gob_normal), nullptr);
}

bool TmicroStyle::Draw(Tview& view, Tgob& ob, bool selected) {
  return Draw(view, ob, selected ? gob_select : gob_normal, nullptr);
}

bool TmicroStyle::Draw(Tview& view, Tgob& ob, bool selected, Tpoints* style) {
  return Draw(view, ob, selected ? gob_select : gob_normal, style);
}

bool TmicroStyle::Draw(Tview& view, Tgob& ob, int32_t state, Tpoints* style) {
  setproc(msdProc);
  ProcGuard guard(*this);
  if (!msdFinite(ob.xy)) {
    seterr("a point of the object is not a finite number");
    return guard.fail();
  }
  const bool boundaries = showBoundaries;
  clear();
  showBoundaries = boundaries;
  // An object without styles of its own is read through an empty list, so
  // that drawing makes none for it.
  Tpoints none;
  fsd->load(ob.fobtype, style ? *style : ob.microstyle.empty() ? none : ob.microstyle.ref());
  lineDraw->ghost = ghost;
  lineDraw->intensity = intensity;
  switch (ob.fobtype) {
  case o_point:
    seterr(msdPoint_);
    msdPoint(*this, view, ob);
    break;
  case o_line:
  case o_multiline:
    seterr(msdLine_);
    msdLine(*this, view, ob);
    break;
  case o_polyGon:
    seterr(msdPolygon_);
    msDrawPolygon(*this, view, ob);
    break;
  case o_text:
    seterr(msdText_);
    msDrawText(*this, view, ob, style);
    break;
  default:
    break;
  }
  // A selected object is drawn as it stands; the selection shows elsewhere.
  (void)state;
  return true;
}

bool TmicroStyle::DrawRoadBase(Tview&, Tgob&) {
  return false;
}

bool TmicroStyle::DrawRoadBase(Tview&, Tgob&, Tpoints*) {
  return false;
}

} // namespace korvane
