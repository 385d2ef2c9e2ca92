// The box, line-tracing and selecting view controls. Byte layout read here:
// the lines panel's mask is a 1-bit bitmap with rows of bits, most
// significant bit first, padded to 4 bytes; bit set = white.
#include "view/r_viewPanelVariants.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "graphics/r_pixelRuns.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "view/r_boxTool.h"

namespace korvane {

static_assert(TviewPanelBox::hit_inside == TboxOps::hit_inside &&
                  TviewPanelBox::hit_left == TboxOps::hit_left &&
                  TviewPanelBox::hit_top == TboxOps::hit_top &&
                  TviewPanelBox::hit_right == TboxOps::hit_right &&
                  TviewPanelBox::hit_bottom == TboxOps::hit_bottom,
              "the box panel reads the box tool's hit codes");

namespace {

constexpr TColor vpvRed = TColor(0x0000FF), vpvBlue = TColor(0xFF0000);

bool vpvBit(const TdibSection& m, int32_t x, int32_t y) {
  return (m.scanLine(y)[x >> 3] & (0x80u >> (x & 7))) != 0;
}

void vpvSetBit(TdibSection& m, int32_t x, int32_t y, bool on) {
  uint8_t& b = m.scanLine(y)[x >> 3];
  const uint8_t bit = uint8_t(0x80u >> (x & 7));
  b = on ? uint8_t(b | bit) : uint8_t(b & ~bit);
}

// An 8-connected run of cleared (black) bits from a to b, clipped to the mask.
void vpvLine(TdibSection& m, TPoint a, TPoint b) {
  forEachRunPixel(
      a.x, a.y, b.x, b.y, m.width(), m.height(),
      [&m](int32_t x, int32_t y) { vpvSetBit(m, x, y, false); }, 1000000);
}

// 4-connected surface fill: the region of bits equal to the seed's takes `to`.
void vpvSurfaceFill(TdibSection& m, int32_t sx, int32_t sy, bool to) {
  if (sx < 0 || sy < 0 || sx >= m.width() || sy >= m.height()) return;
  const bool from = vpvBit(m, sx, sy);
  if (from == to) return;
  spanFill(
      m.width(), m.height(), sx, sy, [&](int32_t x, int32_t y) { return vpvBit(m, x, y) == from; },
      [&](int32_t y, int32_t l, int32_t r) {
        for (int32_t x = l; x <= r; x++) vpvSetBit(m, x, y, to);
      });
}

// A 1-bit copy of a bitmap: white pixels set, every other colour cleared.
void vpvToMono(Tbitmap& src, TdibSection& dst) {
  const int32_t w = src.Width(), h = src.Height();
  if (dst.width() != w || dst.height() != h || dst.bitCount() != 1) {
    dst.create(w, h, 1);
    dst.palette() = {0x000000, 0xFFFFFF};
  }
  const TdibSection& s = src.Dib();
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) vpvSetBit(dst, x, y, (s.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF);
}

// 4-connected surface fill of a 24-bit picture: the region of the seed's
// colour takes `colour` (0x00BBGGRR).
void vpvFillPicture(TdibSection& d, int32_t sx, int32_t sy, TColorRef colour) {
  const int32_t w = d.width(), h = d.height();
  if (d.bitCount() != 24 || sx < 0 || sy < 0 || sx >= w || sy >= h) return;
  auto at = [&d](int32_t x, int32_t y) {
    const uint8_t* p = d.scanLine(y) + 3 * x;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; // as 0x00BBGGRR
  };
  const uint32_t from = at(sx, sy);
  if (from == (colour & 0xFFFFFF)) return;
  spanFill(
      w, h, sx, sy, [&](int32_t x, int32_t y) { return at(x, y) == from; },
      [&](int32_t y, int32_t l, int32_t r) {
        uint8_t* row = d.scanLine(y);
        for (int32_t x = l; x <= r; x++) {
          row[3 * x] = uint8_t(colour >> 16);
          row[3 * x + 1] = uint8_t(colour >> 8);
          row[3 * x + 2] = uint8_t(colour);
        }
      });
}

int32_t vpvDist(TPoint a, int32_t x, int32_t y) {
  return int32_t(std::lround(std::hypot(double(a.x - x), double(a.y - y))));
}

void vpvDrawPolyline(Tcanvas& c, const Tpoints& pts) {
  if (pts.size() > 1) c.Polyline(pts.data(), int32_t(pts.size()));
}

} // namespace

// ---------------------------------------------------------------------------
// TviewPanelBox

TviewPanelBox::TviewPanelBox(Tcontrol* owner) : TviewPanel(owner) {
  onMouseDown1 = [this](void*) { boxMouseDown(); };
  onMouseMove1 = [this](void*) { boxMouseMove(); };
  onMouseUp1 = [this](void*) { boxMouseUp(); };
}

void TviewPanelBox::computeBoxi() {
  Tview& v = view();
  v.screenXY(extent.left, extent.top, boxi.left, boxi.top);
  v.screenXY(extent.right, extent.bottom, boxi.right, boxi.bottom);
}

void TviewPanelBox::Paint(Tcanvas& canvas) {
  computeBoxi();
  TviewPanel::Paint(canvas);
  if (boxBm && !boxBm->Empty()) canvas.StretchDraw(boxi, *boxBm, HALFTONE);
  Tview& v = view();
  if (grid >= 10) {
    canvas.Pen.Color = vpvRed;
    canvas.Pen.Style = psDot;
    canvas.Pen.Width = 1;
    const double l = std::min(extent.left, extent.right), r = std::max(extent.left, extent.right);
    const double b = std::min(extent.bottom, extent.top), t = std::max(extent.bottom, extent.top);
    // Over the box, from the multiple at or below its low edge to the one at
    // or above its high edge (also for negative coordinates).
    const double gx1 = std::floor(l / grid) * grid, gx2 = std::ceil(r / grid) * grid;
    const double gy1 = std::floor(b / grid) * grid, gy2 = std::ceil(t / grid) * grid;
    int32_t px1, py1, px2, py2;
    // Lines counted, not stepped: a step below a coordinate's precision
    // would never reach the far edge.
    const double nx = std::nearbyint((gx2 - gx1) / grid), ny = std::nearbyint((gy2 - gy1) / grid);
    const bool drawable = nx >= 0 && nx <= 10000 && ny >= 0 && ny <= 10000;
    for (double i = 0; drawable && i <= nx; i += 1) {
      const double x = gx1 + i * grid;
      v.screenXY(x, gy1, px1, py1);
      v.screenXY(x, gy2, px2, py2);
      canvas.MoveTo(px1, py1);
      canvas.LineTo(px2, py2);
    }
    for (double i = 0; drawable && i <= ny; i += 1) {
      const double y = gy1 + i * grid;
      v.screenXY(gx1, y, px1, py1);
      v.screenXY(gx2, y, px2, py2);
      canvas.MoveTo(px1, py1);
      canvas.LineTo(px2, py2);
    }
  }
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = vpvRed;
  canvas.Pen.Width = 2;
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(boxi);
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
}

void TviewPanelBox::boxMouseMove() {
  Tview& v = view();
  const int32_t x = v.cursorx, y = v.cursory;
  if (dragging) {
    boxBm = nullptr;
    if (fhit == hit_inside) {
      const double ddx = (x - lastx) * v.mp(), ddy = (lasty - y) * v.mp();
      extent.left += ddx;
      extent.right += ddx;
      extent.top += ddy;
      extent.bottom += ddy;
      lastx = x;
      lasty = y;
    } else {
      if (fhit & hit_left) extent.left = v.worldx;
      if (fhit & hit_right) extent.right = v.worldx;
      if (fhit & hit_top) extent.top = v.worldy;
      if (fhit & hit_bottom) extent.bottom = v.worldy;
    }
    Invalidate();
    if (onChanged) onChanged(this);
    return;
  }
  computeBoxi();
  if (!boxHitAt(boxi, x, y, 3, wantInside, fhit)) return;
  SetCursor(boxHitCursor(fhit));
}

void TviewPanelBox::boxMouseDown() {
  if (fhit <= hit_none) return;
  dragging = true;
  lastx = view().downx;
  lasty = view().downy;
}

void TviewPanelBox::boxMouseUp() {
  if (!dragging) return;
  dragging = false;
  if (onChanged) onChanged(this);
}

// ---------------------------------------------------------------------------
// TviewPanelLines

TviewPanelLines::TviewPanelLines(Tcontrol* owner) : TviewPanel(owner) {
  onMouseDown1 = [this](void*) { linesMouseDown(); };
  onMouseMove1 = [this](void*) { linesMouseMove(); };
  onMouseUp1 = [this](void*) { linesMouseUp(); };
  auto base = Tcontrol::onKeyDown;
  Tcontrol::onKeyDown = [this, base](Tcontrol& c, uint16_t& key, TShiftState s) {
    traceKey(key);
    if (base) base(c, key, s);
  };
}

TviewPanelLines::~TviewPanelLines() = default;

void TviewPanelLines::setraw(Tbitmap* raw) {
  fraw = raw;
  if (!mono && raw && !raw->Empty()) {
    mono = std::make_unique<TdibSection>();
    mono->create(raw->Width(), raw->Height(), 1);
    mono->palette() = {0x000000, 0xFFFFFF};
  }
  thinned.reset();
}

void TviewPanelLines::doTool(void* sender) {
  // Only the program's own controls carry a tool number in their tag.
  if (!sender) return;
  auto* ctl = static_cast<Tcontrol*>(sender);
  if (!dynamic_cast<TZQcontrol*>(ctl)) return;
  setTool(int32_t(ctl->Tag));
}

void TviewPanelLines::Paint(Tcanvas& canvas) {
  TviewPanel::Paint(canvas);
  Tview& v = view();
  const boxrec& e = v.extent;
  if (asFloodFill && tool() == tool_flood && v.bm() && !v.bm()->Empty() &&
      v.worldx >= std::min(e.left, e.right) && v.worldx <= std::max(e.left, e.right) &&
      v.worldy >= std::min(e.bottom, e.top) && v.worldy <= std::max(e.bottom, e.top)) {
    // The preview: the region of the picture's colour under the cursor in
    // red faded halfway to white.
    Tbitmap preview;
    preview.Assign(*v.bm());
    if (preview.PixelFormat() == pf24bit) {
      vpvFillPicture(preview.Dib(), v.cursorx - dx, v.cursory - dy, 0x8080FF);
      canvas.Draw(dx, dy, preview);
    }
  }
  canvas.Pen.Color = vpvBlue;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  Tpoints pts;
  for (const Txyvalues& l : lines)
    if (v.screenXY(l, pts)) vpvDrawPolyline(canvas, pts);
  if (!xyi.empty()) {
    vpvDrawPolyline(canvas, xyi);
    canvas.Pen.Color = vpvRed;
    canvas.MoveTo(xyi.back().x, xyi.back().y);
    canvas.LineTo(v.cursorx, v.cursory);
  }
  canvas.Pen.Color = clBlack;
}

void TviewPanelLines::linesMouseMove() {
  Tview& v = view();
  if (!xyi.empty()) {
    Invalidate();
    return;
  }
  fhit = -1;
  const double tol = 3 * v.mp();
  for (size_t i = 0; i < lines.size() && fhit < 0; i++) {
    const Txyvalues& l = lines[i];
    for (size_t k = 0; k + 1 < l.size(); k++) {
      const double ax = l[k].x, ay = l[k].y, bx = l[k + 1].x, by = l[k + 1].y;
      const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((v.worldx - ax) * dx + (v.worldy - ay) * dy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      if (std::hypot(ax + t * dx - v.worldx, ay + t * dy - v.worldy) <= tol) {
        fhit = int32_t(i);
        break;
      }
    }
  }
  SetCursor(fhit >= 0 ? crHandPoint : TCursor(tool()));
  const boxrec& e = v.extent;
  if (fraw && e.right > e.left && e.top > e.bottom) {
    rawbmX = fraw->Width() * (v.worldx - e.left) / (e.right - e.left);
    rawbmY = fraw->Height() * (e.top - v.worldy) / (e.top - e.bottom);
  }
  if (asFloodFill) Invalidate();
}

void TviewPanelLines::linesMouseDown() {
  SetFocus();
  Tview& v = view();
  if (tool() == tool_flood) {
    flood();
    return;
  }
  if (v.button == TMouseButton::mbLeft) {
    xyi.push_back({v.downx, v.downy});
  } else if (v.button == TMouseButton::mbRight) {
    if (xyi.empty() && fhit >= 0 && size_t(fhit) < lines.size()) {
      lines.erase(lines.begin() + fhit);
      fhit = -1;
      SetCursor(TCursor(tool()));
    } else if (xyi.size() > 1) {
      Txyvalues l;
      for (const TPoint& p : xyi) {
        double x, y;
        v.worldXY(x, y, p.x, p.y);
        l.push_back({x, y});
      }
      lines.push_back(std::move(l));
    } else {
      xyi.clear();
      Invalidate();
      return;
    }
    xyi.clear();
    Invalidate();
    if (onLinesChanged) onLinesChanged(this);
  }
}

void TviewPanelLines::linesMouseUp() {
  if (tool() == tool_flood && onresult) onresult(this);
}

void TviewPanelLines::traceKey(uint16_t key) {
  if (xyi.empty()) return;
  if (key == 8 || key == 46) {
    xyi.pop_back();
  } else if (key == 27) {
    xyi.clear();
  } else {
    return;
  }
  Invalidate();
}

void TviewPanelLines::flood() {
  if (!fraw || fraw->Empty()) return;
  if (!mono) setraw(fraw);
  if (onPreFlood && !thinned) {
    thinned = std::make_unique<TdibSection>();
    vpvToMono(*fraw, *thinned);
    onPreFlood(this);
  }
  TdibSection base;
  if (onPreFlood && thinned)
    base = *thinned;
  else
    vpvToMono(*fraw, base);
  *mono = base;
  const int32_t w = mono->width(), h = mono->height();
  if (!lines.empty()) {
    const boxrec& e = view().extent;
    Tview t;
    t.box = TRect{0, 0, w, h};
    t.setppmm(4);
    t.setmp((e.right - e.left) / w);
    t.mpy = (e.top - e.bottom) / h;
    t.centrex = (e.left + e.right) / 2;
    t.centrey = (e.bottom + e.top) / 2;
    Tpoints pts;
    for (const Txyvalues& l : lines)
      if (t.screenXY(l, pts))
        for (size_t k = 0; k + 1 < pts.size(); k++) vpvLine(*mono, pts[k], pts[k + 1]);
  }
  const int32_t sx = int32_t(std::lround(rawbmX)), sy = int32_t(std::lround(rawbmY));
  if (sx < 0 || sy < 0 || sx >= w || sy >= h) return;
  vpvSurfaceFill(*mono, sx, sy, !vpvBit(*mono, sx, sy));
  // Set exactly where the fill and the lines changed the image.
  const size_t n = mono->sizeBytes();
  uint8_t* m = mono->bits();
  const uint8_t* b = base.bits();
  for (size_t i = 0; i < n; i++) m[i] ^= b[i];
}

// ---------------------------------------------------------------------------
// TviewPanelSelect

TviewPanelSelect::TviewPanelSelect(Tcontrol* owner) : TviewPanel(owner) {
  onMouseDown1 = [this](void*) { selMouseDown(); };
  onMouseMove1 = [this](void*) { selMouseMove(); };
  onMouseUp1 = [this](void*) { selMouseUp(); };
  auto base = Tcontrol::onKeyDown;
  Tcontrol::onKeyDown = [this, base](Tcontrol& c, uint16_t& key, TShiftState s) {
    shapeKey(key);
    if (base) base(c, key, s);
  };
}

std::string TviewPanelSelect::helpText() {
  static const char* const lines[] = {
      "Click and release to select an object",
      "Click, drag and release to draw a selection box",
      "Right click, drag, and release to draw a selection circle",
      ("Ctrl + click, to start drawing a polygon, right click or click over the first vertex to "
       "finish"),
      "Alt + click, to start drawing a line, right click or click over the first vertex to finish",
      "Shift + any of the above to add to, or subtract from, the current selection",
      "Backspace to delete last vertex when drawing a line or polygon"};
  std::string s;
  for (size_t i = 0; i < 7; i++) {
    if (i) s += '\r';
    s += osText().wd("help", lines[i]);
  }
  return s;
}

void TviewPanelSelect::selMouseDown() {
  SetFocus();
  Tview& v = view();
  const bool drawing = !xyi.empty() && (selectType == hit_poly || selectType == hit_line);
  if (v.button != TMouseButton::mbLeft && drawing) {
    finish();
    return;
  }
  if (xyi.empty()) {
    appendSelection = (v.shiftState & ssShift) != 0;
    selectType = (v.shiftState & ssCtrl) ? hit_poly : (v.shiftState & ssAlt) ? hit_line : hit_point;
  }
  dragging = true;
  rightPress = v.button == TMouseButton::mbRight;
  if ((selectType == hit_poly || selectType == hit_line) && xyi.size() > 2 &&
      vpvDist(xyi.front(), v.downx, v.downy) <= 3) {
    xyi.push_back(xyi.front());
    dragging = false;
    finish();
    return;
  }
  xyi.push_back({v.downx, v.downy});
  Invalidate();
}

void TviewPanelSelect::selMouseMove() {
  Tview& v = view();
  if (dragging && xyi.size() == 1 && (selectType == hit_point || selectType == hit_rect)) {
    if (rightPress)
      selectType = hit_circle;
    else
      selectType = vpvDist(xyi.front(), v.cursorx, v.cursory) > 3 ? hit_rect : hit_point;
  }
  if (selectType == hit_circle && !xyi.empty())
    radius = vpvDist(xyi.back(), v.cursorx, v.cursory) * v.mp();
  if (!xyi.empty()) Invalidate();
}

void TviewPanelSelect::selMouseUp() {
  dragging = false;
  Tview& v = view();
  if (selectType == hit_rect) {
    xyi.push_back({v.cursorx, v.cursory});
    finish();
  } else if (selectType == hit_point || selectType == hit_circle) {
    finish();
  }
}

void TviewPanelSelect::finish() {
  Tview& v = view();
  if (selectType == hit_rect && xyi.size() >= 2) {
    const TPoint a = xyi[0], b = xyi[1];
    xyi = {{std::min(a.x, b.x), std::max(a.y, b.y)}, {std::max(a.x, b.x), std::min(a.y, b.y)}};
  } else if (selectType == hit_poly) {
    if (xyi.size() > 2) {
      if (xyi.back().x != xyi.front().x || xyi.back().y != xyi.front().y)
        xyi.push_back(xyi.front());
    } else {
      xyi.clear();
    }
  } else if (selectType == hit_line) {
    radius = bufferRange;
    if (xyi.size() < 2) xyi.clear();
  }
  if (!xyi.empty()) {
    xy.clear();
    for (const TPoint& p : xyi) {
      double x, y;
      v.worldXY(x, y, p.x, p.y);
      xy.push_back({x, y});
    }
    xyi.clear();
    if (onselect) onselect(this);
    xy.clear();
  }
  Invalidate();
}

void TviewPanelSelect::shapeKey(uint16_t key) {
  if (xyi.empty()) return;
  if (key == 8 || key == 46) {
    xyi.pop_back(); // the last point gone: the shape is dropped
  } else if (key == 27) {
    xyi.clear();
  } else {
    return;
  }
  Invalidate();
}

void TviewPanelSelect::Paint(Tcanvas& canvas) {
  TviewPanel::Paint(canvas);
  if (xyi.empty()) return;
  Tview& v = view();
  canvas.Pen.Color = vpvBlue;
  canvas.Pen.Style = psSolid;
  vpvDrawPolyline(canvas, xyi);
  canvas.Pen.Style = psDot;
  canvas.Brush.Style = bsClear;
  const TPoint p = xyi.back();
  const int32_t cx = v.cursorx, cy = v.cursory;
  switch (selectType) {
  case hit_rect:
    canvas.Rectangle(p.x, p.y, cx, cy);
    break;
  case hit_circle: {
    const int32_t r = vpvDist(p, cx, cy);
    canvas.Ellipse(p.x - r, p.y - r, p.x + r, p.y + r);
    radius = r * v.mp();
    break;
  }
  default:
    canvas.MoveTo(p.x, p.y);
    canvas.LineTo(cx, cy);
  }
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = clBlack;
  canvas.Brush.Style = bsSolid;
}

} // namespace korvane
