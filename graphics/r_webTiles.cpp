// Web-tile bitmap routines: Tclip (save, path and region clips, restore),
// clip(), TdcTriangle::drawRect. Tbmp is in r_webTiles_bmp.cpp.
#include "graphics/r_webTiles.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"

namespace korvane {

namespace {

std::unique_ptr<Tclip> gclip;

int32_t roundEvenWebTiles(double v) {
  return int32_t(std::nearbyint(v));
}

} // namespace

// ---------------------------------------------------------------------------
Tclip::Tclip() : rg(std::make_unique<Trgn>(TRect{0, 0, 1, 1})) {}

Tclip::~Tclip() = default;

void Tclip::save(Tdc* dc) {
  fdc = dc;
  hasclip = dc && dc->GetClipRgn(*rg) == 1;
}

void Tclip::selectPath() {
  if (fdc) fdc->SelectClipPath(hasclip ? RGN_AND : RGN_COPY);
}

void Tclip::excludePath() {
  if (fdc) fdc->SelectClipPath(RGN_DIFF);
}

void Tclip::selectRgn(const Trgn& rgn) {
  if (!fdc) return;
  Trgn current;
  if (fdc->GetClipRgn(current) == 1)
    fdc->ExtSelectClipRgn(&rgn, RGN_AND);
  else
    fdc->SelectClipRgn(&rgn);
}

void Tclip::selectBox(const TRect& box) {
  if (fdc) fdc->IntersectClipRect(box.left, box.top, box.right, box.bottom);
}

void Tclip::excludeBox(const TRect& box) {
  if (fdc) fdc->ExcludeClipRect(box.left, box.top, box.right, box.bottom);
}

void Tclip::restore() {
  if (!fdc) return;
  fdc->SelectClipRgn(hasclip ? rg.get() : nullptr);
}

Tclip& clip() {
  if (!gclip) gclip = std::make_unique<Tclip>();
  return *gclip;
}

// ---------------------------------------------------------------------------
TdcTriangle::TdcTriangle() : temp(std::make_unique<Tbmp>(50, 50)) {}

TdcTriangle::~TdcTriangle() = default;

void TdcTriangle::drawRect(Tdc* sourcedc, Tdc* targetdc, const TRect& sourceBox,
                           const TquadPoint& q) {
  if (!sourcedc || !targetdc) return;
  Tdc* src = sourcedc;
  TRect sb = sourceBox;
  const int32_t ws = sourceBox.width(), hs = sourceBox.height();
  if (withsmoothing && ws > 0 && hs > 0) {
    int32_t minx = q.p[0].x, maxx = minx, miny = q.p[0].y, maxy = miny;
    for (const TPoint& p : q.p) {
      minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
    const int32_t w = maxx - minx, h = maxy - miny;
    if (w < ws || h < hs) {
      const double f = std::max(double(w) / ws, double(h) / hs);
      const TRect t{0, 0, roundEvenWebTiles(f * ws), roundEvenWebTiles(f * hs)};
      if (t.right >= 1 && t.bottom >= 1) {
        if (temp->width() < t.right || temp->height() < t.bottom) temp->resize(t.right, t.bottom);
        temp->dc()->SetStretchBltMode(HALFTONE);
        temp->dc()->StretchBlt(0, 0, t.right, t.bottom, sourcedc, sourceBox.left, sourceBox.top, ws,
                               hs, SRCCOPY);
        src = temp->dc();
        sb = t;
      }
    }
  }
  const TPoint& c1 = q.p[0];
  const TPoint& c2 = q.p[1];
  const TPoint& c3 = q.p[2];
  const TPoint& c4 = q.p[3];
  auto triangle = [&](const TPoint& a, const TPoint& b, const TPoint& c, const TPoint plg[3]) {
    Tclip& cl = clip();
    cl.save(targetdc);
    targetdc->BeginPath();
    targetdc->MoveToEx(a.x, a.y);
    targetdc->LineTo(b.x, b.y);
    targetdc->LineTo(c.x, c.y);
    targetdc->LineTo(a.x, a.y);
    targetdc->EndPath();
    cl.selectPath();
    targetdc->SetStretchBltMode(HALFTONE);
    targetdc->SetBrushOrg(0, 0);
    targetdc->PlgBlt(plg, src, sb.left, sb.top, sb.width(), sb.height());
    cl.restore();
  };
  const TPoint first[3] = {c2, c3, c1};
  triangle(c1, c2, c3, first);
  const TPoint second[3] = {TPoint{c3.x + c1.x - c4.x, c3.y + c1.y - c4.y}, c3, c1};
  triangle(c1, c3, c4, second);
}

} // namespace korvane
