// Poster sheets.
// Operations: TposterData::getDefaults, inPane, AllSelected, getSelCount, getPane.
#include "page/model/r_poster.h"

#include <cmath>

namespace korvane {

namespace {

// The smallest count n >= 1 of sheets of `sheet` mm (trim t, half overlap o)
// covering `length` mm, or 0 when more than `limit` would be needed. The
// caller has checked that each sheet prints a positive part.
int32_t posterCount(double sheet, double length, double t, double o, int32_t limit) {
  if (sheet >= length) return 1;
  // (sheet - 2t) * n - (n - 1) * 2o >= length  <=>  n >= (length - 2o) / (sheet - 2t - 2o)
  const double step = sheet - 2 * t - 2 * o;
  const double need = std::ceil((length - 2 * o) / step - 1e-9);
  if (!(need <= limit)) return 0;
  int32_t n = std::max(1, int32_t(need));
  while (n > 1 && (sheet - 2 * t) * (n - 1) - (n - 2) * 2 * o >= length) --n;
  while ((sheet - 2 * t) * n - (n - 1) * 2 * o < length) {
    if (++n > limit) return 0;
  }
  return n;
}

} // namespace

TposterData::TposterData() = default;
TposterData::~TposterData() = default;

void TposterData::getDefaults(double trim, double overlap) {
  trimMm = trim;
  overlapmm = overlap / 2;
  message.clear();
  const double t = trimMm, o = overlapmm;
  const double W = posterwidth, H = posterHeight, sw = maxpagewidthmm, sh = maxpageHeightmm;
  auto finite = [](double v) { return std::isfinite(v) && v > 0; };
  int32_t c = 1, r = 1;
  bool single = false;
  if (!finite(W) || !finite(H) || !finite(sw) || !finite(sh) || !std::isfinite(t) ||
      !std::isfinite(o) || t < 0 || o < 0) {
    message = "the poster or its sheets have no usable size";
    single = true;
  } else {
    const bool multiX = sw < W, multiY = sh < H;
    if ((multiX && 2 * t + 2 * o >= sw) || (multiY && 2 * t + 2 * o >= sh)) {
      message = "the trim and overlap leave no printable part of a sheet";
      single = true;
    } else {
      c = posterCount(sw, W, t, o, kMaxPosterSheets);
      r = posterCount(sh, H, t, o, kMaxPosterSheets);
      if (c == 0 || r == 0 || int64_t(c) * r > kMaxPosterSheets) {
        message = "the poster would need more than " + std::to_string(kMaxPosterSheets) + " sheets";
        single = true;
      }
    }
  }
  if (single) c = r = 1;
  cols = c;
  rows = r;
  fcount = c * r;
  boxes.resize(size_t(fcount)); // kept entries keep their selection
  if (single) {
    paneRec& p = boxes[0];
    p.left = p.left2 = 0;
    p.bottom = p.bottom2 = 0;
    p.right = p.right2 = std::isfinite(W) ? W : 0;
    p.top = p.top2 = std::isfinite(H) ? H : 0;
    p.isBottom = p.isRight = true;
    p.colnum = p.rownum = 0;
    return;
  }
  double T = r == 1 ? H : H - t;
  for (int32_t row = 0; row < r; ++row) {
    double h = sh;
    if (r > 1) h -= 2 * t;
    if (row > 0) h -= o;
    if (row < r - 1) h -= o;
    double X = c == 1 ? 0 : t;
    for (int32_t col = 0; col < c; ++col) {
      double w = sw;
      if (c > 1) w -= 2 * t;
      if (col > 0) w -= o;
      if (col < c - 1) w -= o;
      paneRec& p = boxes[size_t(col + row * c)];
      p.rownum = row;
      p.colnum = col;
      p.isRight = col == c - 1;
      p.isBottom = row == r - 1;
      p.left = X;
      p.top = T;
      X += w;
      p.right = p.isRight ? W : X;
      p.bottom = p.isBottom ? 0 : T - h;
      p.left2 = col == 0 ? p.left : p.left - o;
      p.top2 = row == 0 ? p.top : p.top + o;
      p.right2 = p.isRight ? p.right : p.right + o;
      p.bottom2 = p.isBottom ? p.bottom : p.bottom - o;
    }
    T -= h;
  }
}

int32_t TposterData::inPane(double x, double y) const {
  for (int32_t i = 0; i < fcount; ++i) {
    const paneRec& p = boxes[size_t(i)];
    if (x >= p.left && x <= p.right && y >= p.bottom && y <= p.top) return i;
  }
  return -1;
}

bool TposterData::AllSelected() const {
  for (int32_t i = 0; i < fcount; ++i)
    if (!boxes[size_t(i)].selected) return false;
  return true;
}

int32_t TposterData::getSelCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < fcount; ++i)
    if (boxes[size_t(i)].selected) ++n;
  return n;
}

void TposterData::getPane(int32_t col, int32_t row, double& x1, double& y1, double& x2,
                          double& y2) const {
  const paneRec& p = boxes[size_t(col + row * cols)];
  x1 = p.left;
  y1 = p.bottom;
  x2 = p.right;
  y2 = p.top;
}

} // namespace korvane
