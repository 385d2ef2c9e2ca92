// Drawing a polygon from its style (r_microStyle.h): rasterised into the
// rasteriser's mask within its cached bounds, painted with its base fill
// and edge band, its pattern (symbols, dots, landscape symbols, pixel or
// pen hatches) and vertex marks, then its boundary through the line
// drawer's base line or as a thin black solid or dotted line. A failure of
// the fill step leaves the boundary to be drawn.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/r_lineDraw.h"
#include "styles/r_microStyle.h"
#include "styles/r_microStyle_draw_internal.h"
#include "styles/r_polyRaster.h"
#include "styles/r_styleCodes.h"
#include "styles/r_styleData.h"

namespace korvane {

namespace {

// Step labels, made once: every polygon drawn sets them.
const std::string mdFillStep = "fill", mdBoundaryStep = "boundary";

void mdFill(TmicroStyle& ms, Tview& view, TrawBitmap24& bm, const TFillData& F, bool metres) {
  TpolyClip& pc = *ms.pc;
  const int32_t colour = msDrawColour(ms, F.colour);
  const int32_t type = F.filltype;
  if (type == f_empty) {
    if (F.edgewidth > 0)
      pc.Fill(bm, colour, 0, msP1(ms, view, F.edgewidth), msDrawColour(ms, F.edgecolour),
              F.edgeopacity, F.edgegraded, F.edgeout);
    return;
  }
  if (F.edgewidth > 0)
    pc.Fill(bm, colour, F.opacity, msP1(ms, view, F.edgewidth), msDrawColour(ms, F.edgecolour),
            F.edgeopacity, F.edgegraded, F.edgeout);
  else if (F.opacity < 100)
    pc.Fill(bm, colour, F.opacity);
  else
    pc.Fill(bm, colour);
  if (type == f_solid) return;
  pc.asmetres = metres;
  if (type == f_symbols) {
    pc.FillWithSymbol(bm, F);
  } else if (type == f_dots) {
    pc.FillWithDots(bm, F);
  } else if (type >= 20 && type <= 39) {
    pc.FillWithSymbol(bm, type, msDrawColour(ms, F.symbol.colour),
                      msP1(ms, view, 0.6 * F.symbol.size), msP1(ms, view, F.symbol.spacing),
                      F.symboltrim, ms);
  } else if (type >= 100 && type <= 109) {
    const TLineData& h = F.hatch;
    pc.FillWithHatch(bm, type % 100, h.linetype, msDrawColour(ms, h.colour),
                     msP2(ms, view, h.width), msP3(ms, view, type, h.spacing),
                     msP2(ms, view, h.dash), msP2(ms, view, h.dot), msP2(ms, view, h.gap));
  } else {
    const TLineData &h = F.hatch, &g = F.hatch2;
    const int32_t t = type % 100;
    pc.FillWithHatch(bm, t, h.linetype, msDrawColour(ms, h.colour), msP2(ms, view, h.width),
                     msP3(ms, view, t, h.spacing), msP2(ms, view, h.dash), msP2(ms, view, h.dot),
                     msP2(ms, view, h.gap), h.opacity, g.linetype, msDrawColour(ms, g.colour),
                     msP2(ms, view, g.width), msP3(ms, view, t, g.spacing), msP2(ms, view, g.dash),
                     msP2(ms, view, g.dot), msP2(ms, view, g.gap), g.opacity);
  }
  pc.asmetres = false;
}

// The cached box of an object never measured: all four at their initial 0,
// upside down, or not numbers. Rasterising is clipped to this box, so an
// object read from a file or made by code would otherwise not be drawn.
bool mdBoundsUnset(const Tgob& ob) {
  if (!(ob.x1 <= ob.x2) || !(ob.y1 <= ob.y2)) return true;
  return ob.x1 == 0 && ob.y1 == 0 && ob.x2 == 0 && ob.y2 == 0;
}

// Fills the object's cached box from its finite points; the box stays as it
// was when there are none. The cached area, length and label point stay.
void mdCacheBounds(Tgob& ob) {
  bool any = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (const Txyvalues& ring : ob.xy)
    for (const xyrec& p : ring) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      x1 = any ? std::min(x1, p.x) : p.x;
      y1 = any ? std::min(y1, p.y) : p.y;
      x2 = any ? std::max(x2, p.x) : p.x;
      y2 = any ? std::max(y2, p.y) : p.y;
      any = true;
    }
  if (!any) return;
  ob.x1 = x1;
  ob.y1 = y1;
  ob.x2 = x2;
  ob.y2 = y2;
}

} // namespace

void msClipView(TmicroStyle& ms, Tview& view) {
  ms.pc->fview = &view;
}

void msDrawPolygon(TmicroStyle& ms, Tview& view, Tgob& ob) {
  TpolyClip& pc = *ms.pc;
  TFancyStyleData& fsd = *ms.fsd;
  if (mdBoundsUnset(ob)) mdCacheBounds(ob);
  pc.asmetres = fsd.metres;
  const bool ok = pc.Polygon(view, ob.xy, ob.x1, ob.y1, ob.x2, ob.y2);
  pc.asmetres = false;
  if (!ok) return;
  if (TrawBitmap24* bm = view.bm24()) {
    ms.seterr(mdFillStep);
    try {
      mdFill(ms, view, *bm, *fsd.fill, fsd.metres);
    } catch (const std::exception& e) {
      // The boundary is still drawn; the failure goes to the log only.
      pc.asmetres = false;
      ms.log(std::string("fill failed: ") + e.what());
    } catch (...) {
      pc.asmetres = false;
      ms.log("fill failed");
    }
    if (ms.showvertices && !pc.lines.empty()) pc.vertices(*bm);
  }
  if (pc.lines.empty() || !ms.wantBorders || !ms.showBoundaries) return;
  ms.seterr(mdBoundaryStep);
  TlineDraw& ld = *ms.lineDraw;
  ld.asMetres = fsd.metres;
  if (ms.borderOption == 0 || ms.borderOption == 1) {
    ld.roundEnd = true;
    for (const Tpoints& ring : pc.lines) ld.DrawBackground(view, ring, fsd);
    for (const Tpoints& ring : pc.lines) ld.Draw(view, ring, fsd, false);
    ld.roundEnd = false;
  } else if (ms.borderOption == 2 || ms.borderOption == 3) {
    Tcanvas* cv = view.bm24() ? view.bm24()->getcv() : view.canvas;
    if (cv) {
      const std::optional<Tpen> old = cv->Pen.Handle;
      const int32_t w = msP1(ms, view, 0.2);
      cv->Pen.Handle = ms.borderOption == 2 ? madeOs(osCanvas).solidpen(0, w)
                                            : madeOs(osCanvas).dashpen(0, w, msP1(ms, view, 0.2),
                                                                       msP1(ms, view, 0.8));
      for (const Tpoints& ring : pc.lines) cv->Polyline(ring.data(), int32_t(ring.size()));
      cv->Pen.Handle = old;
    }
  }
  ld.asMetres = false;
}

} // namespace korvane
