// The own-drawn scroll bars: TVscrollBar2 (range, position, layout, drawing,
// mouse) and THscrollBar2 (the same across the width).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/r_base.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit2_scroll.h"
#include "foundation/r_os_screen.h"

namespace korvane {

namespace {

// Nearest integer, halves to the even neighbour; 0 for what is not finite.
int32_t sb2Round(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::nearbyint(std::clamp(v, -2e9, 2e9)));
}

// A step from a range: range / div rounded, 1 when that rounds to 0.
double sb2Step(double range, double div) {
  const double s = std::nearbyint(range / div);
  return s == 0 || !std::isfinite(s) ? 1 : s;
}

std::string sb2Num(double v, int32_t dec) {
  return fixedText(v, dec);
}

// Runs a bar's procedure: begun on entry, ended on every exit with the step
// label left as the bar's error text (empty once the procedure succeeded).
class Sb2Proc {
public:
  Sb2Proc(TZQcontrol& c, const char* name) : fc(c) { fc.setproc(name); }
  ~Sb2Proc() {
    std::string kept = std::move(fc.ferr);
    fc.setproc("");
    fc.ferr = std::move(kept);
    if (osExists()) os.err = fc.ferr;
  }
  Sb2Proc(const Sb2Proc&) = delete;
  Sb2Proc& operator=(const Sb2Proc&) = delete;

private:
  TZQcontrol& fc;
};

constexpr int32_t kSb2Track = 0xF5F5F5;
constexpr int32_t kSb2Light = 0xE6E6E6;
constexpr int32_t kSb2Silver = 0xC0C0C0;
constexpr int32_t kSb2Grey = 0x808080;
constexpr int32_t kSb2White = 0xFFFFFF;

void sb2Line(Tcanvas& cv, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  cv.MoveTo(x0, y0);
  cv.LineTo(x1, y1);
}

void sb2Pen(Tcanvas& cv, int32_t colour) {
  cv.Pen.Color = TColor(colour);
  cv.Pen.Style = psSolid;
  cv.Pen.Width = 1;
}

// A box outlined in black and filled.
void sb2Box(Tcanvas& cv, const TRect& r, int32_t fill) {
  sb2Pen(cv, 0);
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(fill);
  cv.Rectangle(r);
}

// The whole bitmap one pale rectangle outlined in silver.
void sb2Plain(Tbitmap& bm) {
  Tcanvas& cv = bm.Canvas();
  sb2Pen(cv, kSb2Silver);
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(kSb2Track);
  cv.Rectangle(TRect{0, 0, bm.Width(), bm.Height()});
}

} // namespace

// ---------------------------------------------------------------------------
// TVscrollBar2

TVscrollBar2::TVscrollBar2(Tcontrol* owner) : TZQcontrol(owner), bm(std::make_unique<Tbitmap>()) {
  initEditUnit();
  sliderwidth = osScreen().gp(16);
  bm->SetSize(sliderwidth, 10);
  SetBounds(Left(), Top(), sliderwidth, Height());
}

TVscrollBar2::~TVscrollBar2() = default;

void TVscrollBar2::setMax(double value) {
  fmax = value;
  littlestep = sb2Step(fmax - fmin, 100);
  bigstep = sb2Step(fmax - fmin, 10);
  if (fpos > fmax) fpos = fmax;
  if (fpos < fmin) fpos = fmin;
  doResize();
}

void TVscrollBar2::setMin(double value) {
  fmin = value;
  if (fmin < fmax) setMax(fmax);
}

void TVscrollBar2::setRange(double min, double max, double page) {
  setMin(min);
  setMax(max);
  pageSize = page;
}

void TVscrollBar2::setPos(double value) {
  if (!std::isfinite(value)) return;
  value = std::clamp(value, std::min(fmin, fmax), std::max(fmin, fmax));
  flogZero = false;
  if (logarithmic) {
    flogZero = value <= 0;
    fpos = value > 0 ? std::log(value) : 0;
  } else {
    // Never above max - page, and never below min when the page is the
    // whole range or more.
    fpos = std::max(fmin, std::min(value, fmax - pageSize));
  }
  doResize();
}

double TVscrollBar2::getPos() const {
  if (!logarithmic) return fpos;
  return flogZero ? 0 : std::exp(fpos);
}

int32_t TVscrollBar2::getPosi() const {
  return sb2Round(getPos());
}

void TVscrollBar2::setenabled(bool value) {
  fenabled = value;
  SetEnabled(value);
  doRedraw();
}

void TVscrollBar2::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TVscrollBar2::doResize() {
  Sb2Proc proc(*this, "doResize");
  seterr("a");
  const int32_t H = Height();
  if (H < 70 || !(fmin < fmax)) return;
  seterr("b");
  const int32_t sw = sliderwidth;
  const int32_t a = H - sw - 2; // top of the lower arrow box
  const int32_t T = a - sw;     // track length
  double vmin = fmin, vmax = fmax;
  if (logarithmic) {
    if (!(fmin > 0)) return; // no logarithm of the range
    vmin = std::log(fmin);
    vmax = std::log(fmax);
    fpos = std::clamp(fpos, vmin, vmax);
  }
  const double p = fpos;
  const double range = fmax - fmin;
  auto r = [this](double x) { return reversed ? x : 1 - x; };
  int32_t d = 0, c = 0;
  double newFpp = fpp, newStepH = 0;

  if (pageSize != 0 && !logarithmic) {
    // A page-sized thumb, never shorter than minHt.
    seterr("c");
    if (newFpp == 0) newFpp = (range + step) / T;
    seterr("e2 " + sb2Num(newFpp, 2) + " " + std::to_string(T) + " " + std::to_string(H));
    double units = pageSize;
    int32_t V = T;
    if (minHt > pageSize / newFpp) {
      units = minHt * newFpp;
      V = T - sb2Round(minHt - pageSize / newFpp);
    }
    seterr("f1 " + std::to_string(V));
    if (V <= 0) return;
    seterr("c1");
    newFpp = range / V;
    const double f = reversed ? (p - fmin) / range : (fmax - p - pageSize) / range;
    d = sw + sb2Round(V * f);
    c = d + sb2Round(units / newFpp);
    seterr("c2");
  } else if (step > 0 && !logarithmic) {
    // A step-sized thumb with ticks when a step is more than half the width.
    seterr("d1");
    if (T <= 0) return;
    newFpp = (range + step) / T;
    newStepH = step / newFpp;
    const int32_t s = sb2Round(newStepH);
    if (s > sw / 2) {
      d = sw + sb2Round((T - s) * r((p - fmin) / range));
      c = d + s;
    } else {
      newStepH = 0;
      const int32_t V = T - sw;
      if (V <= 0) return;
      newFpp = range / V;
      d = sw + sb2Round(V * r((p - fmin) / range));
      c = d + sw;
    }
  } else {
    // A square thumb.
    seterr("e1");
    const int32_t V = T - sw;
    seterr("d1 " + std::to_string(V) + " " + std::to_string(H));
    if (V <= 0) return;
    seterr("d1 " + sb2Num(vmax, 2) + " " + sb2Num(vmin, 2));
    newFpp = (vmax - vmin) / V;
    d = sw + sb2Round(V * r((p - vmin) / (vmax - vmin)));
    c = d + sw;
  }
  // The bitmap takes the control's size only once the layout has succeeded,
  // so that a failed one keeps the previous drawing.
  if (!std::isfinite(newFpp) || !bm->SetSize(Width(), H)) return;
  fpp = newFpp;
  stepH = newStepH;
  const int32_t b[6] = {0, sw, d, c, a, H - 2};
  for (int32_t k = 0; k < 5; ++k) {
    seterr("g " + std::to_string(k));
    box[k] = TRect{0, b[k], sw, b[k + 1] + 1};
  }
  seterr("h");
  doRedraw();
  ferr.clear();
}

void TVscrollBar2::doRedraw() {
  if (bm->Height() < 50) return;
  Sb2Proc proc(*this, "doRedraw");
  Tcanvas& cv = bm->Canvas();
  if (!cv.Handle()) return;
  const int32_t sw = sliderwidth;
  if (fenabled && fmax - fmin > pageSize) {
    for (int32_t k = 0; k < 5; ++k) {
      const TRect& t = box[k];
      const bool arrow = k == sbhit_up || k == sbhit_down;
      sb2Box(cv, t, arrow ? kSb2White : k == sbhit_thumb ? thumbColour : kSb2Track);
      if (arrow) {
        cv.Font.Name = "Arial";
        cv.Font.SetSize(std::max(sw / 2, 1));
        cv.Font.Style = 0;
        cv.Font.Color = TColor(0);
        cv.Brush.Style = bsClear;
        const std::string ch = k == sbhit_up ? "\u25B2" : "\u25BC";
        const int32_t cy = k == sbhit_up ? sw / 2 : bm->Height() - sw / 2 - 2;
        cv.TextOut(sw / 2 - cv.TextWidth(ch) / 2, cy - cv.TextHeight(ch) / 2, ch);
      } else if (k != sbhit_thumb) {
        sb2Pen(cv, k == sbhit_trackup ? kSb2Light : kSb2Silver);
        for (int32_t x = t.left + 2; x < t.right - 2; x += 2)
          sb2Line(cv, x, t.top + 1, x, t.bottom - 1);
        if (stepH > 0) {
          for (int32_t i = 1;; ++i) {
            const int32_t y = t.top + sb2Round(i * stepH);
            if (y >= t.bottom || i > 100000) break;
            sb2Line(cv, t.left + 1, y, t.right - 1, y);
          }
        }
      } else {
        // A raised edge and grip lines.
        sb2Pen(cv, kSb2Silver);
        cv.MoveTo(t.left + 1, t.bottom - 2);
        cv.LineTo(t.left + 1, t.top + 1);
        cv.LineTo(t.right - 1, t.top + 1);
        sb2Pen(cv, kSb2Grey);
        cv.MoveTo(t.right - 2, t.top + 2);
        cv.LineTo(t.right - 2, t.bottom - 2);
        cv.LineTo(t.left + 2, t.bottom - 2);
        sb2Pen(cv, kSb2Light);
        for (int32_t y = t.top + 5; y < t.bottom - 4; y += 4)
          sb2Line(cv, t.left + 3, y, t.right - 4, y);
      }
    }
  } else {
    sb2Plain(*bm);
  }
  Invalidate();
}

void TVscrollBar2::Paint(Tcanvas& canvas) {
  canvas.Draw(0, 0, *bm);
}

void TVscrollBar2::findHit(int32_t x, int32_t y) {
  hit = sbhit_none;
  if (fenabled && fmax - fmin > pageSize)
    for (int32_t k = 0; k < 5; ++k)
      if (box[k].contains(x, y)) hit = k;
  SetCursor(hit >= 0 ? crHandPoint : crDefault);
  if (reversed && hit >= 0) hit = 4 - hit;
}

void TVscrollBar2::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  if (!dragging) findHit(x, y);
  if (hit < 0) return;
  dragging = true;
  fprior = fpos;
  downx = x;
  downy = y;
  if (logarithmic && hit == sbhit_thumb) dyi = box[sbhit_thumb].bottom - y;
}

void TVscrollBar2::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  if (!dragging) {
    findHit(x, y);
    return;
  }
  if (!logarithmic) {
    const double delta = (y - downy) * fpp;
    const double v = reversed ? fprior + delta : fprior - delta;
    setPos(std::max(fmin, std::min(v, fmax - pageSize)));
  } else if (hit == sbhit_thumb && fmin > 0) {
    // A logarithmic bar drags only its thumb, keeping the press point on it.
    const int32_t sw = sliderwidth, H = Height();
    if (H - 3 * sw != 0) {
      const double lmin = std::log(fmin), lmax = std::log(fmax);
      fpos = std::clamp(lmin + (lmax - lmin) * double(H - sw - dyi - y) / double(H - 3 * sw), lmin,
                        lmax);
      flogZero = false;
      doResize();
    }
  }
  if (onTrack) onTrack(this);
}

void TVscrollBar2::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbRight) {
    dragging = false;
    if (onRightClick) onRightClick(this);
    return;
  }
  if (!dragging) return;
  dragging = false;
  if (hit == sbhit_thumb) {
    if (onChange) onChange(this);
    return;
  }
  const double small = step > 0 ? step : littlestep;
  double delta = 0;
  switch (hit) {
  case sbhit_up:
    delta = small;
    break;
  case sbhit_trackup:
    delta = bigstep;
    break;
  case sbhit_trackdown:
    delta = -bigstep;
    break;
  case sbhit_down:
    delta = -small;
    break;
  default:
    break;
  }
  if (logarithmic) {
    // Steps in values; the range limits them.
    setPos(getPos() + delta);
  } else {
    if (delta > 0) fpos = std::min(fpos + delta, fmax - pageSize);
    if (delta < 0) fpos = std::max(fpos + delta, fmin);
    doResize();
  }
  if (onChange) onChange(this);
}

// ---------------------------------------------------------------------------
// THscrollBar2

THscrollBar2::THscrollBar2(Tcontrol* owner) : TZQcontrol(owner), bm(std::make_unique<Tbitmap>()) {
  initEditUnit();
  sliderwidth = osScreen().gp(16);
  bm->SetSize(10, sliderwidth);
  SetBounds(Left(), Top(), Width(), sliderwidth);
}

THscrollBar2::~THscrollBar2() = default;

void THscrollBar2::setMax(double value) {
  fmax = value;
  littlestep = sb2Step(fmax - fmin, 100);
  bigstep = sb2Step(fmax - fmin, 10);
  if (fpos > fmax) fpos = fmax;
  if (fpos < fmin) fpos = fmin;
  doResize();
}

void THscrollBar2::setMin(double value) {
  fmin = value;
  if (fmin < fmax) setMax(fmax);
}

void THscrollBar2::setRange(double min, double max, double page) {
  setMin(min);
  setMax(max);
  pageSize = page;
}

void THscrollBar2::setPos(double value) {
  if (!std::isfinite(value)) return;
  if (step > 0) {
    const double v = std::nearbyint(value / step) * step;
    if (std::isfinite(v)) value = v;
  }
  fpos = std::max(fmin, std::min(value, fmax - pageSize));
  doResize();
}

void THscrollBar2::setenabled(bool value) {
  fenabled = value;
  SetEnabled(value);
  doRedraw();
}

void THscrollBar2::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void THscrollBar2::doResize() {
  const int32_t W = Width();
  if (W < 50 || !(fmin < fmax)) return;
  const int32_t sw = sliderwidth;
  const int32_t a = W - sw - 2, T = a - sw;
  const double range = fmax - fmin;
  const double f = (fpos - fmin) / range;
  int32_t d = 0, c = 0;
  double newFpp = 0, newStepW = 0;
  if (T <= 0) return;
  if (pageSize != 0) {
    newFpp = range / T;
    d = sw + sb2Round(T * f);
    c = d + sb2Round(pageSize / newFpp);
  } else if (step > 0) {
    newFpp = (range + step) / T;
    newStepW = step / newFpp;
    const int32_t s = sb2Round(newStepW);
    if (s > sw / 2) {
      d = sw + sb2Round((T - s) * f);
      c = d + s;
    } else {
      newStepW = 0;
      const int32_t V = T - sw;
      if (V <= 0) return;
      newFpp = range / V;
      d = sw + sb2Round(V * f);
      c = d + sw;
    }
  } else {
    const int32_t V = T - sw;
    if (V <= 0) return;
    newFpp = range / V;
    d = sw + sb2Round(V * f);
    c = d + sw;
  }
  if (!std::isfinite(newFpp)) return;
  if (!bm->SetSize(W, Height())) return;
  fpp = newFpp;
  stepW = newStepW;
  const int32_t b[6] = {0, sw, d, c, a, W - 2};
  for (int32_t k = 0; k < 5; ++k) box[k] = TRect{b[k], 0, b[k + 1] + 1, Height()};
  doRedraw();
}

void THscrollBar2::doRedraw() {
  if (bm->Width() < 50) return;
  Tcanvas& cv = bm->Canvas();
  if (!cv.Handle()) return;
  if (fenabled && fmax - fmin > pageSize) {
    cv.Font.Name = "Arial";
    cv.Font.SetSize(std::max(sliderwidth / 2, 1));
    cv.Font.Style = 0;
    cv.Font.Color = TColor(0);
    for (int32_t k = 0; k < 5; ++k) {
      const TRect& t = box[k];
      const bool arrow = k == sbhit_up || k == sbhit_down;
      sb2Box(cv, t, arrow ? kSb2White : k == sbhit_thumb ? thumbColour : kSb2Track);
      if (arrow) {
        const TRect in{t.left + 4, t.top - 2 + 4, t.right - 4, t.bottom - 4};
        if (fontman) fontman->drawCharInBox(cv, k == sbhit_up ? "\u25C4" : "\u25BA", "Arial", in);
      } else if (k != sbhit_thumb) {
        sb2Pen(cv, k == sbhit_trackup ? kSb2Silver : kSb2Light);
        for (int32_t y = t.top + 2; y < t.bottom - 1; y += 2)
          sb2Line(cv, t.left + 1, y, t.right - 1, y);
        if (stepW > 0) {
          for (int32_t i = 1;; ++i) {
            const int32_t x = t.left + sb2Round(i * stepW);
            if (x >= t.right || i > 100000) break;
            sb2Line(cv, x, t.top + 1, x, t.bottom - 1);
          }
        }
      }
    }
  } else {
    sb2Plain(*bm);
    sb2Pen(cv, kSb2Silver);
    cv.Brush.Style = bsClear;
    cv.Rectangle(box[sbhit_thumb]);
  }
  Invalidate();
}

void THscrollBar2::Paint(Tcanvas& canvas) {
  canvas.Draw(0, 0, *bm);
}

void THscrollBar2::findHit(int32_t x, int32_t y) {
  hit = sbhit_none;
  if (fenabled && fmax - fmin > pageSize)
    for (int32_t k = 0; k < 5; ++k)
      if (box[k].contains(x, y)) hit = k;
  SetCursor(hit >= 0 ? crHandPoint : crDefault);
}

void THscrollBar2::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  if (!dragging) findHit(x, y);
  if (hit < 0) return;
  dragging = true;
  fprior = fpos;
  downx = x;
  downy = y;
}

void THscrollBar2::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  if (!dragging) {
    findHit(x, y);
    return;
  }
  const double v = fprior + (x - downx) * fpp;
  setPos(std::max(fmin, std::min(v, fmax - pageSize)));
  if (onTrack) onTrack(this);
}

void THscrollBar2::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (!dragging) return;
  dragging = false;
  if (hit == sbhit_thumb) {
    if (onChange) onChange(this);
    return;
  }
  const double small = step > 0 ? step : littlestep;
  switch (hit) {
  case sbhit_up:
    fpos = std::max(fpos - small, fmin);
    break;
  case sbhit_trackup:
    fpos = std::max(fpos - bigstep, fmin);
    break;
  case sbhit_trackdown:
    fpos = std::min(fpos + bigstep, fmax - pageSize);
    break;
  case sbhit_down:
    fpos = std::min(fpos + small, fmax - pageSize);
    break;
  default:
    break;
  }
  setPos(fpos);
  if (onChange) onChange(this);
}

} // namespace korvane
