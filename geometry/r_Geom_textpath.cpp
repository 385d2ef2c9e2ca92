// TlineMan text along paths: GetTextPath draws a text straight at an angle,
// or letter by letter along a smoothed line, into a canvas's current path;
// GetTextBounds measures the world box of such a text.
#include <cmath>

#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

// Nearest whole number, halves to even.
int32_t roundEvenTextpath(double v) {
  return static_cast<int32_t>(std::nearbyint(v));
}

// The text split into letters (UTF-8 code points; a stray byte is a letter).
std::vector<std::string> letters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > text.size()) n = 1;
    for (size_t k = 1; k < n; k++)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// Baseline offset below the anchor, pixels (y grows downwards).
int32_t baselineOffset(int32_t vJustify, int32_t textHeight) {
  if (vJustify == 0) return textHeight / 2;
  if (vJustify >= 100 && vJustify <= 499)
    return -roundEvenTextpath((vJustify - 100) / 100.0 * textHeight);
  if (vJustify >= 500 && vJustify <= 899)
    return roundEvenTextpath((vJustify - 500 + 100) / 100.0 * textHeight);
  return 0;
}

// World to pixels with the first point at pixel (0, 0): m world units a pixel.
class AnchorView : public TclipView {
public:
  AnchorView(double x0, double y0, double m) : fx0(x0), fy0(y0), fm(m) {}
  void worldBounds(double& x1, double& y1, double& x2, double& y2) const override {
    x1 = x2 = fx0;
    y1 = y2 = fy0;
  }
  double worldPerPixel() const override { return fm; }
  double rotation() const override { return 0; }
  void pixelBox(double& x1, double& y1, double& x2, double& y2) const override {
    x1 = y1 = x2 = y2 = 0;
  }
  void screenXYd(double x, double y, double& sx, double& sy) const override {
    sx = (x - fx0) / fm;
    sy = (fy0 - y) / fm;
  }
  void worldXY(double& x, double& y, double sx, double sy) const override {
    x = fx0 + sx * fm;
    y = fy0 - sy * fm;
  }

private:
  double fx0, fy0, fm;
};

} // namespace

void TlineMan::GetTextPath(TtextCanvas& canvas, const std::string& fontname, const Tpoints& a,
                           int32_t TextHeight, int32_t hJustify, int32_t vJustify, double rotation,
                           const std::string& value, const TclipView& view, double maxgap,
                           const Txyvalues& original) {
  if (a.empty() || value.empty() || TextHeight <= 0) return;
  Ttrig& T = getTrig();
  double angle = rotation;
  if (a.size() > 1) angle = T.arcTan(double(a[1].y) - a[0].y, double(a[1].x) - a[0].x);
  // Capitals TextHeight pixels tall.
  canvas.setFont(fontname, 100);
  const int32_t cap = canvas.capHeight();
  if (cap <= 0) return;
  canvas.setFont(fontname, roundEvenTextpath(TextHeight * 100.0 / cap));
  const std::vector<std::string> chars = letters(value);
  const int32_t count = static_cast<int32_t>(chars.size());
  const bool anchored = hJustify >= 0 && hJustify <= 2;
  if (anchored && maxgap != 0 && count >= 2)
    canvas.setCharacterExtra(roundEvenTextpath(TextHeight / 100.0 * maxgap));
  const int32_t width = canvas.textWidth(value);
  const int32_t dy = baselineOffset(vJustify, TextHeight);

  if (hJustify >= 1000 && a.size() > 1 && original.size() >= 2) {
    Tsinuous& c = *curve;
    c.setXY(original);
    const double L = c.totalLength();
    const double m = view.worldPerPixel();
    if (!(L > 0) || !(m > 0)) return;
    // Spare length and the gap between letters, world units.
    const double spare = L - width * m;
    double gap = count > 1 ? spare / (count - 1) : 0;
    double start = 0;
    const double heightWorld = TextHeight * m;
    if (maxgap < gap / heightWorld * 100) {
      gap = maxgap / 100 * heightWorld;
      start = (hJustify - 1000) / 100.0 * spare / 2;
    }
    canvas.beginPath();
    std::string before;
    for (int32_t n = 0; n < count; n++) {
      const double w = n == 0 ? 0 : canvas.textWidth(before) * m + n * gap;
      const int32_t own = canvas.textWidth(chars[n]);
      const double u = (start + w + own * m / 2) / L;
      double x = 0, y = 0, sx = 0, sy = 0;
      c.getXY(x, y, u);
      view.screenXYd(x, y, sx, sy);
      // The curve's direction is the clockwise screen angle of the line at u.
      canvas.drawText(sx, sy, c.getDirection(u), -own / 2, dy, chars[n]);
      before += chars[n];
    }
    canvas.endPath();
    return;
  }

  int32_t lx = 0;
  if (hJustify == 0)
    lx = -width / 2;
  else if (hJustify == 2)
    lx = -width;
  else if (hJustify >= 1000 && a.size() > 1 && count > 1) {
    // Spread over the anchor line's first segment.
    const double L = T.getdistance(a[0].x, a[0].y, a[1].x, a[1].y);
    canvas.setCharacterExtra(roundEvenTextpath((L - width) / (count - 1)));
  }
  canvas.beginPath();
  canvas.drawText(a[0].x, a[0].y, angle, lx, dy, value);
  canvas.endPath();
  canvas.setCharacterExtra(0);
}

void TlineMan::GetTextBounds(TtextCanvas& canvas, const std::string& fontname, double TextHeight,
                             int32_t hJustify, int32_t vJustify, double rotation,
                             const std::string& value, double maxgap, const Txyvalues& xy,
                             double& x1, double& y1, double& x2, double& y2) {
  if (xy.empty() || !(TextHeight > 0)) return;
  const double m = TextHeight / 100;
  const double x0 = xy[0].x, y0 = xy[0].y;
  const AnchorView view(x0, y0, m);
  Tpoints a;
  for (const xyrec& p : xy) {
    double sx = 0, sy = 0;
    view.screenXYd(p.x, p.y, sx, sy);
    a.push_back({roundEvenTextpath(sx), roundEvenTextpath(sy)});
  }
  GetTextPath(canvas, fontname, a, roundEvenTextpath(TextHeight / m), hJustify, vJustify, rotation,
              value, view, maxgap, xy);
  std::vector<xyrec> pts;
  canvas.flatPath(pts);
  if (pts.empty()) return;
  double minx = pts[0].x, maxx = pts[0].x, miny = pts[0].y, maxy = pts[0].y;
  for (const xyrec& p : pts) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  x1 = x0 + minx * m;
  y1 = y0 - maxy * m;
  x2 = x0 + maxx * m;
  y2 = y0 - miny * m;
}

} // namespace korvane
