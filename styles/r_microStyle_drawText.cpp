// Drawing a text object from its style (r_microStyle.h) through the text
// manager: the style's text properties, the object's justification (older
// projects) or the manager's font record (newer ones), the rotation of a
// two-point text along its points, the outline width from the text height,
// stretched text letter by letter, and the cached bounds grown by the box
// drawn.
#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "geometry/r_trig.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_microStyle_draw_internal.h"
#include "styles/r_styleData.h"
#include "styles/r_textMan.h"

namespace korvane {

namespace {

// Grows the object's bounds by a pixel box turned back into world units.
void mtWiden(const Tview& view, Tgob& ob, const TRect& r) {
  const double xs[2] = {double(r.left), double(r.right)}, ys[2] = {double(r.top), double(r.bottom)};
  for (double sx : xs)
    for (double sy : ys) {
      double x = 0, y = 0;
      view.worldXY(x, y, sx, sy);
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      ob.x1 = std::min(ob.x1, x);
      ob.y1 = std::min(ob.y1, y);
      ob.x2 = std::max(ob.x2, x);
      ob.y2 = std::max(ob.y2, y);
    }
}

// A text object never measured (bounds all at their initial 0, upside down
// or not numbers) first takes the box of its finite points, so that the box
// drawn widens that and not one reaching to the world's origin.
void mtMeasureUnset(Tgob& ob) {
  if (ob.x1 <= ob.x2 && ob.y1 <= ob.y2 && !(ob.x1 == 0 && ob.y1 == 0 && ob.x2 == 0 && ob.y2 == 0))
    return;
  bool any = false;
  for (const Txyvalues& part : ob.xy)
    for (const xyrec& p : part) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      ob.x1 = any ? std::min(ob.x1, p.x) : p.x;
      ob.y1 = any ? std::min(ob.y1, p.y) : p.y;
      ob.x2 = any ? std::max(ob.x2, p.x) : p.x;
      ob.y2 = any ? std::max(ob.y2, p.y) : p.y;
      any = true;
    }
}

} // namespace

void msDrawText(TmicroStyle& ms, Tview& view, Tgob& ob, Tpoints* style) {
  TtextMan& tm = *ms.textMan;
  TFontData& text = *ms.fsd->text;
  tm.LoadGobStyle(ob, style);
  if (tm.projectVersion > 3) {
    text.assign(*tm.fontData);
  } else {
    text.hjustify = ob.fHjustify;
    text.vjustify = ob.fVjustify;
    tm.fontData->assign(text);
  }
  int32_t x = 0, y = 0;
  if (!view.screenXY(ob.xy, x, y)) return;
  double rotation = ob.textrotation;
  const Txyvalues& first = ob.xy[0];
  if (first.size() == 2) {
    const double dx = first[1].x - first[0].x, dy = first[1].y - first[0].y;
    rotation = dx == 0 && dy == 0 ? 0 : getTrig().arcTan(dy, dx) * 57.29577951308232;
  }
  const double mp = view.mp();
  if (!(mp > 0)) return;
  int32_t outline = 0;
  if (text.outline && text.outlinewidth > 0)
    outline = std::max(1, int32_t(std::nearbyint(ob.textheight / mp * text.outlinewidth / 100)));
  const int32_t colour = msDrawColour(ms, text.colour);
  Tcanvas* cv = view.bm24() ? view.bm24()->getcv() : view.canvas;
  if (!cv) return;
  tm.textExtenti = TRect{0, 0, 0, 0};
  if (ob.fHjustify == hjustify_stretched) {
    // The stretched form draws on the view's canvas.
    Tcanvas* old = view.canvas;
    view.canvas = cv;
    tm.DrawStretchText(view, ob, colour, text.font);
    view.canvas = old;
  } else {
    const double height = std::min(ob.textheight / mp, 1e6);
    tm.DrawText(*cv, x, y, std::nearbyint(height), colour, text.extraspace, outline, rotation,
                text.bold, text.italic, text.halo, text.font, ob.fcaption);
  }
  const TRect& r = tm.textExtenti;
  if (r.right > r.left || r.bottom > r.top) {
    mtMeasureUnset(ob);
    mtWiden(view, ob, r);
  }
}

} // namespace korvane
