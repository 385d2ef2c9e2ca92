// Text on arcs and at angles: the kerned arc form (Arctext3), the prefix and
// per-letter-gap arc forms, and straight text turned about an anchor. Each
// letter is turned by a world transform multiplied in front of the canvas's
// own, which is restored afterwards.
#include <cmath>
#include <functional>

#include "graphics/r_Font.h"
#include "graphics/r_Font_internal.h"
#include "platform/gdi/canvas.h"

namespace korvane {

namespace {

constexpr double pi = 3.14159265358979323846;

int32_t roundEvenArc(double v) {
  return int32_t(std::nearbyint(v));
}

// Runs `draw` with the canvas turned by `theta` radians (clockwise) about
// (px, py): the drawing's own origin lies at that point.
void turned(Tcanvas& canvas, double px, double py, double theta,
            const std::function<void()>& draw) {
  Tdc* dc = canvas.Handle();
  const int32_t mode = dc->SetGraphicsMode(GM_ADVANCED);
  const TxForm saved = dc->GetWorldTransform();
  const double c = std::cos(theta), s = std::sin(theta);
  const TxForm t{float(c), float(s), float(-s), float(c), float(px), float(py)};
  dc->ModifyWorldTransform(t, MWT_LEFTMULTIPLY);
  draw();
  dc->SetWorldTransform(saved);
  dc->SetGraphicsMode(mode);
}

// The point at `theta` on the circle (0 straight up, clockwise).
void onCircle(int32_t cx, int32_t cy, double radius, double theta, double& px, double& py) {
  px = cx + roundEvenArc(radius * std::sin(theta));
  py = cy - roundEvenArc(radius * std::cos(theta));
}

// True when the text reads clockwise with upright letters.
bool readsForward(double& angle, bool invert) {
  if (!std::isfinite(angle)) angle = 0;
  if (std::fabs(angle) > 4 * pi) angle = std::fmod(angle, 2 * pi);
  while (angle > pi) angle -= 2 * pi;
  const bool upper = std::abs(angle) <= pi / 2;
  return upper != invert;
}

} // namespace

void TfontMan::ArcText(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle,
                       double gap, const std::string& s) {
  Arctext2(canvas, cx, cy, radius, angle, gap, s, false);
}

void TfontMan::ArcText(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle,
                       double gap, const std::string& s, bool invert) {
  Arctext(canvas, cx, cy, radius, angle, gap, s, "", "", invert);
}

void TfontMan::Arctext2(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle,
                        double gap, const std::string& s, bool invert) {
  Arctext3(canvas, cx, cy, radius, angle, gap, 0, s, invert);
}

void TfontMan::Arctext3(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle,
                        double gap, double maxAngularExtent, const std::string& s, bool invert) {
  Tdc* dc = canvas.Handle();
  const std::vector<std::string> ls = utf8CodePoints(s);
  if (!dc || ls.empty() || !(radius > 0)) return;
  const bool forward = readsForward(angle, invert);
  const int32_t n = int32_t(ls.size());
  // widths (a blank as wide as "#") and kerns from the pair's own advance
  std::vector<int32_t> w(ls.size()), k(ls.size(), 0);
  double total = 0;
  for (size_t i = 0; i < ls.size(); ++i) {
    w[i] = canvas.TextWidth(ls[i] == " " ? "#" : ls[i]);
    total += w[i];
  }
  for (size_t i = 0; i + 1 < ls.size(); ++i)
    k[i] =
        canvas.TextWidth(ls[i] + ls[i + 1]) - canvas.TextWidth(ls[i]) - canvas.TextWidth(ls[i + 1]);
  const double size = std::abs(canvas.Font.Size());
  if (maxAngularExtent > 0 && n >= 2) {
    const double a = (radius * maxAngularExtent - total) / (n - 1);
    if (a < 0)
      gap = 0;
    else if (size > 0 && a / size < gap)
      gap = a / size;
  }
  dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  dc->SetBkMode(TRANSPARENT);
  const int32_t dy = roundEvenArc(VisualFontHeight(canvas) / 2);
  const int32_t p = roundEvenArc(size * gap);
  const double extent = ((n - 1) * p + total) / radius;
  double start = forward ? angle - extent / 2 : angle + extent / 2;
  for (size_t i = 0; i < ls.size(); ++i) {
    const double half = (w[i] / 2) / radius;
    const double theta = forward ? start + half : start - half;
    double px, py;
    onCircle(cx, cy, radius, theta, px, py);
    turned(canvas, px, py, forward ? theta : theta + pi, [&] {
      canvas.applyFont();
      dc->TextOut(0, dy, ls[i]);
    });
    const double step = (w[i] + p + k[i]) / radius;
    start += forward ? step : -step;
  }
}

void TfontMan::Arctext(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle,
                       double gap, const std::string& s, const std::string& prefix,
                       const std::string& prefixfont, bool invert) {
  arcLetters(canvas, cx, cy, radius, angle, std::vector<double>(utf8CodePoints(s).size(), gap), s,
             prefix, prefixfont, invert);
}

void TfontMan::Arctext(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle,
                       const std::vector<double>& gaps, const std::string& s, bool invert) {
  arcLetters(canvas, cx, cy, radius, angle, gaps, s, "", "", invert);
}

// The prefix and per-letter-gap forms: letters centred on their angle, each
// step its width plus its gap (gaps[n] x font size, missing gaps 0).
void TfontMan::arcLetters(Tcanvas& canvas, int32_t cx, int32_t cy, double radius, double angle,
                          const std::vector<double>& gaps, const std::string& s,
                          const std::string& prefix, const std::string& prefixfont, bool invert) {
  Tdc* dc = canvas.Handle();
  const std::vector<std::string> ls = utf8CodePoints(s), lp = utf8CodePoints(prefix);
  if (!dc || ls.empty() || !(radius > 0)) return;
  const bool forward = readsForward(angle, invert);
  const double size = canvas.Font.Size();
  std::vector<int32_t> gs(ls.size());
  for (size_t i = 0; i < ls.size(); ++i)
    gs[i] = roundEvenArc(size * (i < gaps.size() ? gaps[i] : 0));
  double total = canvas.TextWidth(s);
  for (size_t i = 0; i + 1 < ls.size(); ++i) total += gs[i];
  double w1 = canvas.TextWidth(ls[0]);
  const std::string name = canvas.Font.Name;
  const int32_t pp = gs[0];
  if (!prefix.empty()) {
    canvas.Font.Name = prefixfont;
    total += canvas.TextWidth(prefix) + double(lp.size()) * pp;
    w1 = canvas.TextWidth(lp[0]);
  }
  const double extent = total / radius, e1 = w1 / (2 * radius);
  dc->SetTextAlign(TA_CENTER);
  double start = forward ? angle - extent / 2 + e1 : angle + extent / 2 - e1;
  auto put = [&](const std::string& letter, int32_t gapPx) {
    double px, py;
    onCircle(cx, cy, radius, start, px, py);
    turned(canvas, px, py, forward ? start : start + pi,
           [&] { VCentredText(canvas, 0, 0, letter); });
    const double step = (canvas.TextWidth(letter) + gapPx) / radius;
    start += forward ? step : -step;
  };
  for (const std::string& l : lp) put(l, pp);
  canvas.Font.Name = name;
  for (size_t i = 0; i < ls.size(); ++i) put(ls[i], gs[i]);
}

void TfontMan::AngleText(Tcanvas& canvas, int32_t cx, int32_t cy, int32_t hjustify,
                         int32_t vjustify, double angle, double gapPercent, const std::string& s) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  dc->SetBkMode(TRANSPARENT);
  const double h = VisualFontHeight(canvas);
  fontSpace(canvas, roundEvenArc(gapPercent));
  const double t = canvas.TextWidth(s);
  const double c = std::cos(angle), sn = std::sin(angle);
  double x0 = cx, y0 = cy;
  const double down = vjustify == 0 ? h : vjustify == 6 ? h / 2 : 0;
  x0 -= sn * down;
  y0 += c * down;
  const double along = hjustify == 0 ? t / 2 : hjustify == 2 ? -t / 2 : 0;
  x0 += along * c;
  y0 += along * sn;
  turned(canvas, x0, y0, angle, [&] {
    canvas.applyFont();
    dc->TextOut(0, 0, s);
  });
  fontSpace(canvas, 0);
}

} // namespace korvane
