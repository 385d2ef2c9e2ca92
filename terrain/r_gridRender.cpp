// TgridRender: the colour of a point, and the previews of grids, terrain
// files, networks and contour drawings.
#include "terrain/r_gridRender.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "geometry/r_trig.h"
#include "graphics/r_blendOps.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "raster/r_planeMin.h"
#include "terrain/r_3d.h"
#include "terrain/r_3d_tin.h"

namespace korvane {

namespace {

constexpr double renderPi = 3.14159265358979323846;

// Limits drawing to the view's pixel box (right and bottom edges included)
// and to the rectangle; the caller removes the clip at the end.
void renderClip(Tcanvas& c, const Tview& v, int32_t l, int32_t t, int32_t r, int32_t b) {
  Tdc* dc = c.Handle();
  if (!dc) return;
  dc->IntersectClipRect(v.box.left, v.box.top, v.box.right + 1, v.box.bottom + 1);
  dc->IntersectClipRect(l, t, r, b);
}

void renderUnclip(Tcanvas& c) {
  if (Tdc* dc = c.Handle()) dc->SelectClipRgn(nullptr);
}

void renderSquare(Tcanvas& c, int32_t x, int32_t y, int32_t s, int32_t colour) {
  c.Brush.Color = colour;
  c.Brush.Style = bsSolid;
  c.FillRect(TRect{x, y, x + s, y + s});
}

} // namespace

TgridRender::TgridRender() = default;

TgridRender::~TgridRender() = default;

int32_t TgridRender::shade(int32_t colour, double s, double b) const {
  Tos& o = createOs();
  if (showSlope) colour = o.FadeColour(colour, 0, s * 57.29577951308232 / 40 * slopeIntensity);
  if (showDirection) {
    const double k =
        std::sin((std::fabs(getTrig().inPi(b + 2.356194490192345)) / renderPi - 0.5) * renderPi);
    colour = o.FadeColour(colour, 0, (k + 1) / 2 * directionIntensity);
  }
  return colour;
}

int32_t TgridRender::getColour(double x, double y, double z) {
  Tos& o = createOs();
  int32_t colour = 16777215;
  if (showAltitude) {
    if (maxz == minz) {
      colour = 14474460;
    } else if (cr) {
      colour = o.FadeColour(cr->colourOf(z), 16777215, 100 - altIntensity);
    } else {
      double lo = minz, hi = maxz;
      if (maxcolourZ > mincolourZ) lo = mincolourZ, hi = maxcolourZ;
      const double t = (z - lo) / (hi - lo);
      const double p = altIntensity > 0 ? 100 - (1 - t) * altIntensity : t * 100;
      colour = o.FadeColour(mincolour, maxcolour, p);
    }
  }
  if (!showSlope && !showDirection) return colour;
  double s = 0, b = 0;
  if (fter) {
    TplaneMin* pl = fter->getPlane(x, y, resolution);
    if (!pl) return colour;
    pl->slopeBearing(s, b);
  } else if (fgrid) {
    TplaneMin* pl = fgrid->getPlane(x, y, resolution);
    if (!pl) return colour;
    pl->slopeBearing(s, b);
  } else if (ftri) {
    // Each triangle is shaded by its own plane.
    if (!fhaveTriPlane) return colour;
    s = ftriSlope, b = ftriBearing;
  } else {
    return colour;
  }
  return shade(colour, s, b);
}

void TgridRender::Preview(Tview& view, Tgrid& g, bool clipIt) {
  if (!view.canvas || g.cols() == 0 || g.rows() == 0 || !(view.mp() > 0)) return;
  Tcanvas& c = *view.canvas;
  minz = g.minz();
  maxz = g.maxz();
  fgrid = &g;
  int32_t ax, ay, bx, by;
  view.screenXY(g.minx(), g.maxy(), ax, ay);
  view.screenXY(g.maxx(), g.miny(), bx, by);
  if (clipIt) renderClip(c, view, ax, ay, bx + 1, by + 1);
  if (resolution < 1) resolution = 1;
  const double step = g.cellsize();
  const double d = step / resolution;
  const double px = step / (view.mp() * resolution);
  const int32_t S = int32_t(px) == 0 ? 2 : int32_t(px) + 1;
  const bool gradient = S > 3;
  if (gradient && !grad) grad = std::make_unique<Tgradient>();
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  vx1 -= d, vy1 -= d, vx2 += d, vy2 += d;
  const int64_t C = int64_t(resolution) * (g.cols() - 1), R = int64_t(resolution) * (g.rows() - 1);
  // The height of preview node (ci, ri): the node's own at resolution 1, else
  // the curved height, or beyond the grid's margin that of the nearest edge point.
  auto nodeZ = [&](int64_t ci, int64_t ri, double x, double y) {
    if (resolution == 1) return g.gridZ(int32_t(ci), int32_t(ri));
    double z = 0;
    if (g.GetZ(x, y, z)) return z;
    g.GetZ(std::clamp(x, g.minx(), g.maxx()), std::clamp(y, g.miny(), g.maxy()), z);
    return z;
  };
  // Only the rows and columns of the grown visible rectangle are visited.
  const int64_t r0 = std::max<int64_t>(0, int64_t(std::floor((vy1 - g.miny()) / d)));
  const int64_t r1 = std::min<int64_t>(R, int64_t(std::ceil((vy2 - g.miny()) / d)));
  const int64_t c0 = std::max<int64_t>(0, int64_t(std::floor((vx1 - g.minx()) / d)));
  const int64_t c1 = std::min<int64_t>(C, int64_t(std::ceil((vx2 - g.minx()) / d)));
  for (int64_t r = r0; r <= r1; r++)
    for (int64_t ci = c0; ci <= c1; ci++) {
      const double x = g.minx() + ci * d, y = g.miny() + r * d;
      if (x < vx1 || x > vx2 || y < vy1 || y > vy2) continue;
      int32_t sx, sy;
      view.screenXY(x, y, sx, sy);
      if (gradient) {
        const int32_t c1c = getColour(x, y, nodeZ(ci, r, x, y));
        const int32_t c2c = getColour(x, y + d, nodeZ(ci, r + 1, x, y + d));
        const int32_t c3c = getColour(x + d, y + d, nodeZ(ci + 1, r + 1, x + d, y + d));
        const int32_t c4c = getColour(x + d, y, nodeZ(ci + 1, r, x + d, y));
        grad->GradientTriangle(c, sx, sy, c1c, sx, sy - S, c2c, sx + S, sy - S, c3c);
        grad->GradientTriangle(c, sx, sy, c1c, sx + S, sy - S, c3c, sx + S, sy, c4c);
      } else {
        renderSquare(c, sx, sy, S, getColour(x, y, nodeZ(ci, r, x, y)));
      }
    }
  renderUnclip(c);
  fgrid = nullptr;
  grad.reset();
}

void TgridRender::Preview(Tview& view, TTerRead& ter) {
  if (!view.canvas || ter.cols <= 0 || ter.rows <= 0 || !(ter.cellsize > 0) || !(view.mp() > 0))
    return;
  Tcanvas& c = *view.canvas;
  minz = ter.minz;
  maxz = ter.maxz;
  fter = &ter;
  int32_t ax, ay, bx, by;
  view.screenXY(ter.minx, ter.maxy, ax, ay);
  view.screenXY(ter.maxx, ter.miny, bx, by);
  renderClip(c, view, ax, ay, bx + 1, by + 1);
  if (resolution < 1) resolution = 1;
  const double d = ter.cellsize / resolution;
  const double px = ter.cellsize / (view.mp() * resolution);
  if (px < 0.3) {
    c.Rectangle(ax, ay, bx + 1, by + 1);
    renderUnclip(c);
    fter = nullptr;
    return;
  }
  const int32_t S = int32_t(px) == 0 ? 2 : int32_t(px) + 1;
  const bool gradient = S > 3;
  if (gradient && !grad) grad = std::make_unique<Tgradient>();
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  const int64_t r0 = std::max<int64_t>(0, int64_t((vy1 - ter.miny) / d));
  const int64_t r1 =
      std::min<int64_t>(int64_t((vy2 - ter.miny) / d) + 1, int64_t(ter.rows - 1) * resolution - 1);
  const int64_t c0 = std::max<int64_t>(0, int64_t((vx1 - ter.minx) / d));
  const int64_t c1 =
      std::min<int64_t>(int64_t((vx2 - ter.minx) / d) + 1, int64_t(ter.cols - 1) * resolution - 1);
  vx1 -= d, vy1 -= d, vx2 += d, vy2 += d;
  auto nodeZ = [&](int64_t ci, int64_t ri, double x, double y) {
    if (resolution == 1) return ter.getrawz(int32_t(ci), int32_t(ri));
    double z = 0;
    ter.getZ(x, y, z);
    return z;
  };
  for (int64_t r = r0; r <= r1; r++)
    for (int64_t ci = c0; ci <= c1; ci++) {
      const double x = ter.minx + ci * d, y = ter.miny + r * d;
      if (x < vx1 || x > vx2 || y < vy1 || y > vy2) continue;
      int32_t sx, sy;
      view.screenXY(x, y, sx, sy);
      if (gradient) {
        const int32_t c1c = getColour(x, y, nodeZ(ci, r, x, y));
        const int32_t c2c = getColour(x, y + d, nodeZ(ci, r + 1, x, y + d));
        const int32_t c3c = getColour(x + d, y + d, nodeZ(ci + 1, r + 1, x + d, y + d));
        const int32_t c4c = getColour(x + d, y, nodeZ(ci + 1, r, x + d, y));
        grad->GradientTriangle(c, sx, sy, c1c, sx, sy - S, c2c, sx + S, sy - S, c3c);
        grad->GradientTriangle(c, sx, sy, c1c, sx + S, sy - S, c3c, sx + S, sy, c4c);
      } else {
        renderSquare(c, sx, sy, S, getColour(x, y, nodeZ(ci, r, x, y)));
      }
    }
  renderUnclip(c);
  fter = nullptr;
  grad.reset();
}

void TgridRender::Preview(Tview& view, TTriangles3d& tri) {
  if (!view.canvas) return;
  Tcanvas& c = *view.canvas;
  minz = tri.minz;
  maxz = tri.maxz;
  ftri = &tri;
  int32_t ax, ay, bx, by;
  view.screenXY(tri.minx, tri.maxy, ax, ay);
  view.screenXY(tri.maxx, tri.miny, bx, by);
  renderClip(c, view, ax, ay, bx, by);
  if (!grad) grad = std::make_unique<Tgradient>();
  auto h = [&](uint32_t n) { return n < tri.z.size() ? tri.z[n] : 0.0; };
  for (int32_t i = 0; i < tri.getcount(); i++) {
    if (!tri.isDataTriangle(i)) continue;
    const TriRec r = tri.gettri(i);
    fhaveTriPlane = tri.getSlopeBearing(i, ftriSlope, ftriBearing);
    const xyrec &A = tri.fxy[r.a], &B = tri.fxy[r.b], &C = tri.fxy[r.c];
    int32_t x1, y1, x2, y2, x3, y3;
    view.screenXY(A.x, A.y, x1, y1);
    view.screenXY(B.x, B.y, x2, y2);
    view.screenXY(C.x, C.y, x3, y3);
    grad->GradientTriangle(c, x1, y1, getColour(A.x, A.y, h(r.a)), x2, y2,
                           getColour(A.x, A.y, h(r.b)), x3, y3, getColour(A.x, A.y, h(r.c)));
  }
  fhaveTriPlane = false;
  if (showedges) {
    const uint32_t n = uint32_t(std::max(tri.datacnt, 0));
    for (const edgeRec& e : tri.edge) {
      if (e.a >= n || e.b >= n) continue;
      int32_t x1, y1, x2, y2;
      view.screenXY(tri.fxy[e.a].x, tri.fxy[e.a].y, x1, y1);
      view.screenXY(tri.fxy[e.b].x, tri.fxy[e.b].y, x2, y2);
      c.MoveTo(x1, y1);
      c.LineTo(x2, y2);
    }
  }
  renderUnclip(c);
  ftri = nullptr;
}

void TgridRender::PreviewContours(Tview& view, TgobArray& g) {
  if (!view.canvas) return;
  Tcanvas& c = *view.canvas;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Pen.Color = clMaroon;
  Tpoints pts;
  for (int32_t i = 0; i < g.getcount(); i++) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->fobtype != o_line || ob->xy.empty()) continue;
    if (view.screenXY(ob->xy[0], pts)) c.Polyline(pts.data(), int32_t(pts.size()));
  }
}

} // namespace korvane
