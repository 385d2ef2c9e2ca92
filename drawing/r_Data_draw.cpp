// Plain preview drawing of a drawing into a view.
#include "drawing/r_Data.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"

namespace korvane {

void quickDraw(Tview& view, TgobArray& g) {
  Tcanvas* canvas = view.canvas;
  if (!canvas) return;
  const TColor brush = canvas->Brush.Color;
  canvas->Brush.Color = clWhite;
  canvas->FillRect(view.box);
  canvas->Brush.Color = brush;
  canvas->Pen.Width = 1;

  const int32_t radius = osScreen().gp(4);
  Tpoints points;
  TiList counts;
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    switch (ob->obType()) {
    case o_point: {
      int32_t x = 0, y = 0;
      if (view.screenXY(ob->xy, x, y))
        canvas->Ellipse(x - radius, y - radius, x + radius + 1, y + radius + 1);
      break;
    }
    case o_line:
      // each part on its own: one polyline through every part would draw a
      // segment joining the end of one part to the start of the next
      if (view.screenXY(ob->xy, points, counts)) osCanvas().polyline(*canvas, points, counts);
      break;
    case o_polyGon:
      if (view.screenXY(ob->xy, points, counts)) osCanvas().polygon(*canvas, points, counts);
      break;
    default:
      break;
    }
  }
}

} // namespace korvane
