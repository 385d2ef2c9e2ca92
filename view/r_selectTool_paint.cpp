// TselectOps painting: the shape being made, the line corridor's tint, the
// dragged or turned selection and the highlighted selection with its frame.
#include <cmath>
#include <cstring>

#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "view/r_liveMan.h"
#include "view/r_selectTool.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {
constexpr int32_t kSelPaintBlue = 16711680; // blue as a colour reference (red in the low byte)
constexpr int32_t kSelPaintRed = 255;
constexpr int32_t kSelPaintOrange = 46335;
} // namespace

void TselectOps::fadePixels(Tbitmap& bm, Tbitmap& mask, int32_t colour, int32_t percent) {
  if (bm.Width() != mask.Width() || bm.Height() != mask.Height()) return;
  if (bm.Empty() || mask.Empty() || bm.PixelFormat() != pf24bit || mask.PixelFormat() != pf1bit)
    return;
  const double f = percent / 100.0;
  // Pixel bytes are blue, green, red; the colour holds red in its low byte.
  const int32_t target[3] = {(colour >> 16) & 255, (colour >> 8) & 255, colour & 255};
  for (int32_t y = 0; y < bm.Height(); ++y) {
    uint8_t* row = bm.ScanLine(y);
    const uint8_t* m = mask.ScanLine(y);
    if (!row || !m) continue;
    for (int32_t x = 0; x < bm.Width(); ++x) {
      if (!(m[x >> 3] & (0x80 >> (x & 7)))) continue;
      uint8_t* p = row + size_t(x) * 3;
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::lround(p[k] + f * (target[k] - p[k])));
    }
  }
}

void TselectOps::tintCorridor() {
  if (!fview || !topbm || xyi.empty() || fview->mp() <= 0) return;
  if (mono->Width() != topbm->Width() || mono->Height() != topbm->Height())
    mono->SetSize(topbm->Width(), topbm->Height());
  Tcanvas& mc = mono->Canvas();
  mc.Brush.Style = bsSolid;
  mc.Brush.Color = clBlack;
  mc.FillRect(TRect{0, 0, mono->Width(), mono->Height()});
  mc.Pen.Handle.reset();
  mc.Pen.Style = psSolid;
  mc.Pen.Color = clWhite;
  mc.Pen.Width = int32_t(std::lround(bufferRange * 2 / fview->mp()));
  mc.Polyline(xyi.data(), int32_t(xyi.size()));
  mc.MoveTo(xyi.back().x, xyi.back().y);
  mc.LineTo(fview->cursorx, fview->cursory);
  mc.Pen.Width = 1;
  fadePixels(*topbm, *mono, kSelPaintBlue, 10);
}

void TselectOps::paintShape() {
  Tview& v = *fview;
  if (needtorefreshPt || v.scale() != lastscale) {
    Tpoints pts;
    pts.reserve(xy.size());
    for (const xyrec& p : xy) {
      TPoint q;
      v.screenXY(p.x, p.y, q.x, q.y);
      pts.push_back(q);
    }
    xyi = pts;
    needtorefreshPt = false;
  }
  lastscale = v.scale();
  if (xyi.empty()) return;
  if (livebm) topbm->Canvas().Draw(0, 0, *livebm);
  if (selectType == sel_line && bufferRange > 0) tintCorridor();
  Tcanvas& cv = topbm->Canvas();
  const auto oldPen = cv.Pen;
  const auto oldBrush = cv.Brush;
  if (xyi.size() > 1) {
    cv.Pen.Handle.reset();
    cv.Pen.Style = psSolid;
    cv.Pen.Color = TColor(kSelPaintBlue);
    cv.Polyline(xyi.data(), int32_t(xyi.size()));
  }
  cv.Pen.Handle = osCanvas().dottedpen(kSelPaintBlue);
  cv.Brush.Style = bsClear;
  const TPoint p = xyi.back();
  switch (selectType) {
  case sel_box:
    cv.Rectangle(p.x, p.y, v.cursorx, v.cursory);
    break;
  case sel_circle: {
    const double r = std::hypot(double(v.cursorx - p.x), double(v.cursory - p.y));
    const int32_t ri = int32_t(std::lround(r));
    cv.Ellipse(p.x - ri, p.y - ri, p.x + ri, p.y + ri);
    cv.MoveTo(p.x, p.y);
    cv.LineTo(p.x + ri, p.y);
    radius = r * v.mp();
    if (snapper) {
      cv.Font.Color = TColor(kSelPaintBlue);
      cv.TextOut(p.x + ri / 2, p.y - 4, snapper->dimStr(radius));
    }
    break;
  }
  default:
    cv.MoveTo(p.x, p.y);
    cv.LineTo(v.cursorx, v.cursory);
    break;
  }
  cv.Pen = oldPen;
  cv.Brush = oldBrush;
  if ((selectType == sel_polygon || selectType == sel_line) && snapper) snapper->Draw(cv);
}

void TselectOps::doPaint2(TzqObject*) {
  if (!fview || !topbm || topbm->Empty()) return;
  TliveMan* lm = snapper ? snapper->liveman() : nullptr;
  if (draggingBox || rotatingBox) {
    if (livebm) topbm->Canvas().Draw(0, 0, *livebm);
    Tcanvas& cv = topbm->Canvas();
    const auto oldPen = cv.Pen;
    const auto oldBrush = cv.Brush;
    cv.Pen.Handle = osCanvas().dottedpen(kSelPaintRed);
    cv.Brush.Style = bsClear;
    if (lm && draggingBox) {
      const int32_t dx = fview->cursorx - downx, dy = fview->cursory - downy;
      const TRect& b = lm->selBox;
      cv.Rectangle(b.left + dx, b.top + dy, b.right + dx, b.bottom + dy);
      lm->showDragged(cv, dx, dy);
    } else if (lm) {
      Tcanvas* oldCanvas = fview->canvas;
      fview->canvas = &cv;
      lm->showRotated(*fview, fview->worldx, fview->worldy);
      fview->canvas = oldCanvas;
    }
    cv.Pen = oldPen;
    cv.Brush = oldBrush;
    return;
  }
  if (xyi.empty()) {
    if (lm) lm->DrawToCanvas(topbm->Canvas());
    if (snapper) snapper->refresh(*this, topbm);
    if (selectedG) UpdateSelection();
    return;
  }
  paintShape();
  if (snapper) snapper->refresh(*this, topbm);
}

void TselectOps::UpdateSelection() {
  if (!fview || !topbm || topbm->Empty()) return;
  TliveMan* lm = snapper ? snapper->liveman() : nullptr;
  if (lm) lm->DrawAllToCanvas(topbm->Canvas());
  if (!selectedG || selectedG->count() == 0) return;
  int32_t current = -1;
  if (showCurrentSelection)
    for (int32_t i = selectedG->count() - 1; i >= 0; --i)
      if (Tgob* ob = selectedG->getItem(i); ob && ob->state == gob_select) {
        current = i;
        break;
      }
  Tview& v = *fview;
  Tbitmap* oldBm = v.bm();
  Tcanvas* oldCanvas = v.canvas;
  v.setbm(topbm);
  v.canvas = &topbm->Canvas();
  if (lm) {
    if (current < 0) {
      lm->HighlightObjects(v, *selectedG, kSelPaintRed);
    } else {
      lm->HighlightObjects(v, *selectedG, kSelPaintOrange);
      if (Tgob* ob = selectedG->getItem(current)) lm->HighlightObject(v, *ob, kSelPaintRed, false);
    }
    if (isLive) lm->HighlightBox(v, *selectedG);
  }
  v.setbm(oldBm);
  v.canvas = oldCanvas;
  if (fcanvas) fcanvas->Draw(0, 0, *topbm);
}

} // namespace korvane
