// Web-tile bitmap routines: Tbmp (sizing, pixels, drawing, BMP files), Tclip
// (save, path and region clips, restore), clip(), TdcTriangle::drawRect.
#include "graphics/r_webTiles.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "platform/imaging/image_codec.h"

namespace korvane {

namespace {

std::unique_ptr<Tclip> gclip;

int32_t roundEven(double v) {
  return int32_t(std::nearbyint(v));
}

} // namespace

// ---------------------------------------------------------------------------
Tbmp::Tbmp(int32_t width, int32_t height) {
  resize(width, height);
}

Tbmp::~Tbmp() {
  fdc.reset();
  h.reset();
}

void Tbmp::resize(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || (width == fwidth && height == fheight && h)) return;
  auto bm = std::make_unique<TdibSection>();
  if (!bm->create(width, height, 24)) return; // no memory: keep the old bitmap
  fdc.reset();
  h = std::move(bm);
  fwidth = width;
  fheight = height;
  rowL = (width * 3 + 3) / 4 * 4;
  fdc = std::make_unique<Tdc>(h.get());
}

uint8_t* Tbmp::getLine(int32_t row) const {
  if (!h || row < 0 || row >= fheight) return nullptr;
  return h->scanLine(row);
}

Tbgr Tbmp::getPx(int32_t col, int32_t row) const {
  if (!inView(col, row) || !h) return Tbgr{255, 255, 255};
  const uint8_t* p = h->scanLine(row) + size_t(col) * 3;
  return Tbgr{p[0], p[1], p[2]};
}

void Tbmp::setPx(int32_t col, int32_t row, const Tbgr& c) {
  if (!inView(col, row) || !h) return;
  uint8_t* p = h->scanLine(row) + size_t(col) * 3;
  p[0] = c.blue, p[1] = c.green, p[2] = c.red;
}

Tbgr Tbmp::getPxd(double col, double row, const Tbgr& def) const {
  const double c0 = std::floor(col), r0 = std::floor(row);
  const double dx = col - c0, dy = row - r0;
  const double w[4] = {(1 - dx) * (1 - dy), dx * (1 - dy), (1 - dx) * dy, dx * dy};
  double s[3] = {0, 0, 0}, ws = 0;
  for (int i = 0; i < 4; ++i) {
    const int32_t c = int32_t(c0) + (i & 1), r = int32_t(r0) + (i >> 1);
    const Tbgr p = inView(c, r) ? getPx(c, r) : def;
    s[0] += w[i] * p.blue, s[1] += w[i] * p.green, s[2] += w[i] * p.red;
    ws += w[i];
  }
  if (ws <= 0) return def;
  auto ch = [&](double v) { return uint8_t(std::clamp(roundEven(v / ws), 0, 255)); };
  return Tbgr{ch(s[0]), ch(s[1]), ch(s[2])};
}

void Tbmp::fillwhite() {
  if (h) h->fill(clWhite);
}

void Tbmp::fillblack() {
  if (h) h->fill(clBlack);
}

void Tbmp::draw(Tdc* target, int32_t x, int32_t y) const {
  if (target && fdc) target->BitBlt(x, y, fwidth, fheight, fdc.get(), 0, 0, SRCCOPY);
}

void Tbmp::draw(Tdc* target, const TRect& box) const {
  if (!target || !fdc) return;
  const int32_t old = target->SetStretchBltMode(HALFTONE);
  target->StretchBlt(box.left, box.top, box.width(), box.height(), fdc.get(), 0, 0, fwidth, fheight,
                     SRCCOPY);
  target->SetStretchBltMode(old);
}

bool Tbmp::savetofile(const std::string& name) const {
  return h && writeBmp(name, *h);
}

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
      const TRect t{0, 0, roundEven(f * ws), roundEven(f * hs)};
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
