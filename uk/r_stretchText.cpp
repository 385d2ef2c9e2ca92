// TstretchText: Draw along two points (straight), three (an arc read
// clockwise) or more (cubic Bezier segments with handles along the mean of
// each point's two bearings), and the curve's position lookup.
#include "uk/r_stretchText.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "graphics/r_Font.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"

namespace korvane {

namespace {

constexpr double kStretchPi = 3.14159265358979323846;
constexpr double kStretchFar = 1e7; // pixels from the origin beyond which nothing is drawn

// The code points of UTF-8 text, each as its own bytes (a broken sequence is
// taken a byte at a time).
std::vector<std::string> stretchCodePoints(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Bearing clockwise from north of (dx, dy), y up.
double stretchBearing(double dx, double dy) {
  return std::atan2(dx, dy);
}

double stretchInPi(double a) {
  while (a > kStretchPi) a -= 2 * kStretchPi;
  while (a < -kStretchPi) a += 2 * kStretchPi;
  return a;
}

xyrec bezierAt(const xyrec& p0, const xyrec& p1, const xyrec& p2, const xyrec& p3, double t) {
  const double ax = 3 * (p1.x - p0.x), ay = 3 * (p1.y - p0.y);
  const double bx = 3 * (p2.x - p1.x) - ax, by = 3 * (p2.y - p1.y) - ay;
  const double cx = p3.x - p0.x - ax - bx, cy = p3.y - p0.y - ay - by;
  return {((cx * t + bx) * t + ax) * t + p0.x, ((cy * t + by) * t + ay) * t + p0.y};
}

// A place on the path in ground metres and the unit direction of travel there.
struct TstretchPlace {
  xyrec at;
  double dx = 1, dy = 0;
};

} // namespace

xyrec TstretchText::positionAt(double u) {
  u = std::clamp(u, 0.0, 1.0);
  if (u >= 1 || fxy.size() < 2) return fxy.back();
  int32_t i = 0;
  for (size_t k = 0; k + 1 < fxy.size(); ++k)
    if (control[k] <= u) i = int32_t(k);
  controlIndex = i;
  const double span = control[i + 1] - control[i];
  localU = span > 0 ? (u - control[i]) / span : 0;
  return bezierAt(a[3 * i], a[3 * i + 1], a[3 * i + 2], a[3 * i + 3], localU);
}

void TstretchText::Draw(Tview& view, const Txyvalues& ctrlPts, double textHtM, int32_t vjustify,
                        const std::string& textStr) {
  fplaced.clear();
  fxy.clear();
  a.clear();
  curve.clear();
  lengths.clear();
  control.clear();
  total = 0;
  Tcanvas* canvas = view.canvas;
  const double mp = view.mp(), ppmm = view.ppmm();
  if (!canvas || !canvas->Handle() || !fontman || textStr.empty()) return;
  if (!(mp > 0) || !std::isfinite(mp) || !(ppmm > 0) || !std::isfinite(ppmm)) return;
  const double capPx = textHtM / mp;
  if (!std::isfinite(capPx) || capPx < 1 || capPx > 4.0 * std::max(1, view.height())) return;
  for (const xyrec& p : ctrlPts) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (fxy.empty() || !(p == fxy.back())) fxy.push_back(p);
  }
  if (fxy.empty()) return;

  // The canvas font at the character height asked for, and the characters' widths.
  TcanvasFont& font = canvas->Font;
  font.Height = fontman->fontHeight(*canvas, font.Name, ppmm, textHtM / (mp * ppmm));
  const int32_t h = std::abs(font.Height);
  if (h < 1) return;
  const std::vector<std::string> chars = stretchCodePoints(textStr);
  const size_t n = chars.size();
  std::vector<double> w(n);
  double W = 0;
  for (size_t i = 0; i < n; ++i) W += w[i] = canvas->TextWidth(chars[i]);

  // The path as a function of distance in pixels from its start.
  enum { straight, arc, bezier } kind = fxy.size() <= 2 ? straight : fxy.size() == 3 ? arc : bezier;
  xyrec p0 = fxy.front(), p1 = fxy.back(), centre;
  double r = 0, b1 = 0, sweep = 0, L = 0;
  if (kind == arc) {
    // The crossing of the perpendicular bisectors of the two segments.
    const xyrec &q0 = fxy[0], &q1 = fxy[1], &q2 = fxy[2];
    const double ux = q1.x - q0.x, uy = q1.y - q0.y, vx = q2.x - q1.x, vy = q2.y - q1.y;
    const double det = ux * vy - uy * vx;
    const double scale = std::hypot(ux, uy) * std::hypot(vx, vy);
    if (!(std::fabs(det) > 1e-12 * scale)) {
      kind = straight; // on a line: straight from the first to the third point
    } else {
      const double mx1 = (q0.x + q1.x) / 2, my1 = (q0.y + q1.y) / 2;
      const double mx2 = (q1.x + q2.x) / 2, my2 = (q1.y + q2.y) / 2;
      // centre = m1 + s (-uy, ux) with (centre - m2) . v = 0
      const double s = ((mx2 - mx1) * vx + (my2 - my1) * vy) / (-uy * vx + ux * vy);
      centre = {mx1 - s * uy, my1 + s * ux};
      r = std::hypot(q0.x - centre.x, q0.y - centre.y);
      auto norm = [](double b) {
        b = std::fmod(b, 2 * kStretchPi);
        return b < 0 ? b + 2 * kStretchPi : b;
      };
      b1 = norm(stretchBearing(q0.x - centre.x, q0.y - centre.y)) + 2 * kStretchPi;
      double b3 = norm(stretchBearing(q2.x - centre.x, q2.y - centre.y)) + 2 * kStretchPi;
      while (b3 < b1) b3 += 2 * kStretchPi;
      sweep = b3 - b1;
      L = r * sweep / mp;
    }
  }
  if (kind == straight) L = std::hypot(p1.x - p0.x, p1.y - p0.y) / mp;
  if (kind == bezier) {
    const size_t m = fxy.size();
    std::vector<double> d(m, 0);
    for (size_t i = 1; i + 1 < m; ++i)
      d[i] = stretchInPi(stretchBearing(fxy[i + 1].x - fxy[i].x, fxy[i + 1].y - fxy[i].y) -
                         stretchBearing(fxy[i].x - fxy[i - 1].x, fxy[i].y - fxy[i - 1].y));
    d[0] = d[1];
    d[m - 1] = d[m - 2];
    a.resize(3 * (m - 1) + 1);
    for (size_t j = 0; j + 1 < m; ++j) {
      const xyrec &pa = fxy[j], &pb = fxy[j + 1];
      const double len = std::hypot(pb.x - pa.x, pb.y - pa.y);
      const double beta = stretchBearing(pb.x - pa.x, pb.y - pa.y);
      const double t1 = beta - d[j] / 2, t2 = beta + kStretchPi + d[j + 1] / 2;
      a[3 * j] = pa;
      a[3 * j + 1] = {pa.x + 0.35 * len * std::sin(t1), pa.y + 0.35 * len * std::cos(t1)};
      a[3 * j + 2] = {pb.x + 0.35 * len * std::sin(t2), pb.y + 0.35 * len * std::cos(t2)};
    }
    a.back() = fxy.back();
    for (size_t j = 0; j + 1 < m; ++j) {
      double len = 0;
      xyrec prev = a[3 * j];
      for (int k = 1; k <= 20; ++k) {
        const xyrec q = bezierAt(a[3 * j], a[3 * j + 1], a[3 * j + 2], a[3 * j + 3], k / 20.0);
        len += std::hypot(q.x - prev.x, q.y - prev.y);
        prev = q;
      }
      lengths.push_back(len);
      total += len;
    }
    if (!(total > 0) || !std::isfinite(total)) return;
    control.push_back(0);
    double run = 0;
    for (size_t j = 0; j + 1 < m; ++j) control.push_back((run += lengths[j]) / total);
    control.back() = 1;
    double sxPrev = 0, syPrev = 0;
    for (int k = 0; k <= 100; ++k) {
      const xyrec q = positionAt(k / 100.0);
      curve.push_back(q);
      double sx = 0, sy = 0;
      view.screenXYd(q.x, q.y, sx, sy);
      if (k > 0) L += std::hypot(sx - sxPrev, sy - syPrev);
      sxPrev = sx;
      syPrev = sy;
    }
  }
  if (!std::isfinite(L)) return;

  auto placeAt = [&](double dist) {
    TstretchPlace pl;
    if (kind == straight) {
      const double f = L > 0 ? dist / L : 0, len = std::hypot(p1.x - p0.x, p1.y - p0.y);
      pl.at = {p0.x + f * (p1.x - p0.x), p0.y + f * (p1.y - p0.y)};
      if (len > 0) pl.dx = (p1.x - p0.x) / len, pl.dy = (p1.y - p0.y) / len;
    } else if (kind == arc) {
      const double b = b1 + (dist / L) * sweep;
      pl.at = {centre.x + r * std::sin(b), centre.y + r * std::cos(b)};
      pl.dx = std::cos(b), pl.dy = -std::sin(b);
    } else {
      const double u = dist / L;
      pl.at = positionAt(u);
      const xyrec q0 = positionAt(u - 0.005), q1 = positionAt(u + 0.005);
      const double len = std::hypot(q1.x - q0.x, q1.y - q0.y);
      if (len > 0 && std::isfinite(len)) pl.dx = (q1.x - q0.x) / len, pl.dy = (q1.y - q0.y) / len;
    }
    return pl;
  };

  Tdc* dc = canvas->Handle();
  const uint32_t oldAlign = dc->SetTextAlign(TA_CENTER | TA_BASELINE);
  const int32_t oldBk = dc->SetBkMode(TRANSPARENT);
  const TColorRef oldColour = dc->SetTextColor(TColorRef(font.Color));
  const Tfont oldFont = dc->font();
  const double shift = vjustify == 6 ? textHtM / 2 : vjustify == 8 ? textHtM : 0;
  std::optional<int32_t> lastAngle;
  auto drawAt = [&](const TstretchPlace& pl, const std::string& s) {
    // Moved toward the characters' tops (the left normal), then to screen.
    const xyrec at{pl.at.x - pl.dy * shift, pl.at.y + pl.dx * shift};
    double sx = 0, sy = 0, ex = 0, ey = 0;
    view.screenXYd(at.x, at.y, sx, sy);
    view.screenXYd(at.x + pl.dx * mp, at.y + pl.dy * mp, ex, ey);
    double cx = ex - sx, cy = ey - sy;
    const double clen = std::hypot(cx, cy);
    if (!(clen > 0) || !std::isfinite(clen))
      cx = 1, cy = 0;
    else
      cx /= clen, cy /= clen;
    // The top of the characters is at the point: the baseline lies the cap
    // height further down the text.
    const double bx = sx - cy * capPx, by = sy + cx * capPx;
    if (!std::isfinite(bx) || !std::isfinite(by) || std::fabs(bx) > kStretchFar ||
        std::fabs(by) > kStretchFar)
      return;
    const double angle = std::atan2(-cy, cx) * 180 / kStretchPi;
    const int32_t angle10 = int32_t(std::lround(-angle * 10));
    if (!lastAngle || *lastAngle != angle10) {
      const std::optional<TlogFont> lf = fontman->anglefont(
          h, angle10, (font.Style & fsBold) != 0, (font.Style & fsItalic) != 0, font.Name);
      if (!lf) return;
      dc->SelectFont(Tfont(*lf));
      lastAngle = angle10;
    }
    dc->TextOut(int32_t(std::lround(bx)), int32_t(std::lround(by)), s);
    fplaced.push_back({bx, by, angle});
  };

  if (L < 1) {
    // Too short to lay anything along: the text at the first point, level.
    dc->SetTextAlign(TA_LEFT | TA_BASELINE);
    TstretchPlace pl;
    pl.at = fxy.front();
    drawAt(pl, textStr);
  } else {
    const double gap = n > 1 ? (L - W) / double(n - 1) : 0;
    double dist = w[0] / 2;
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) dist += w[i - 1] / 2 + gap + w[i] / 2;
      drawAt(placeAt(dist), chars[i]);
    }
  }
  dc->SelectFont(oldFont);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldBk);
  dc->SetTextAlign(oldAlign);
}

} // namespace korvane
