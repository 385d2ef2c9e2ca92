// Labels of the style engine: getLabelXY, getLineLabelRotation, the four
// DrawLabel forms, DrawCircleLabel, doDrawLabel (placement, panels with
// margin, shadow and border, circles and split circles, halo text, the
// pointer wedge) and doDrawArrow (leaders with their heads), plus the layer
// default arrow globals.
#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "geometry/r_Geom.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/region.h"
#include "styles/r_label_internal.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "styles/r_styleData.h"

namespace korvane {

int32_t defaultArrowStyle = arrow_none;
double defaultArrowWidth = 0.4;

namespace {

constexpr double lbPi = 3.14159265358979323846;
constexpr double lbRadToDeg = 57.29577951308232;
constexpr double lbLinePitch = 1.3; // label line step, font heights
constexpr int32_t lbSilver = 0xC0C0C0;
constexpr int32_t lbWhite = 0xFFFFFF;

constexpr int32_t lbMaxPx = 1 << 20;

// Rounded and held within a billion either way (NaN gives 0), so that sums
// and multiples of a few such values stay inside 32 bits.
int32_t lbRound(double v) {
  if (!(v == v)) return 0;
  return int32_t(std::lround(std::clamp(v, -1e9, 1e9)));
}

bool lbIsLine(const Tgob& ob) {
  return ob.fobtype == o_line;
}

bool lbIsPoint(const Tgob& ob) {
  return ob.fobtype == o_point;
}

// Brings an angle in radians into -pi..pi.
double lbNormal(double a) {
  while (a > lbPi) a -= 2 * lbPi;
  while (a < -lbPi) a += 2 * lbPi;
  return a;
}

// The label angle (radians, world) of a line mode for the direction (dx, dy);
// flipped tells whether the label was turned the right way up.
double lbModeAngle(int32_t mode, double dx, double dy, bool& flipped) {
  flipped = false;
  if (mode == 2) {
    double a = lbNormal(std::atan2(dy, dx) + lbPi / 2);
    if (std::fabs(a) > lbPi / 2) a += lbPi;
    return a;
  }
  if (mode == 3 || (mode >= 10 && mode <= 20000)) {
    double a = lbNormal(std::atan2(dy, dx));
    if (std::fabs(a) > lbPi / 2) {
      a += lbPi;
      flipped = true;
    }
    return a;
  }
  return 0;
}

// Caption lines split at line breaks (CR LF, LF or CR).
TStrings lbBreakLines(const std::string& s) {
  TStrings out(1);
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

bool lbAllEmpty(const TStrings& lines) {
  return std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); });
}

// The box's corners turned about (ax, ay) counter-clockwise on screen by
// `rotation` radians, rounded; with `tip` a pointer wedge from the tip to the
// panel centre is joined (none when the tip is at the centre).
Trgn lbTurnedOutline(const TRect& box, int32_t ax, int32_t ay, double rotation, const TPoint* tip) {
  const double s = std::sin(rotation), c = std::cos(rotation);
  const double xs[4] = {double(box.left), double(box.right), double(box.right), double(box.left)};
  const double ys[4] = {double(box.top), double(box.top), double(box.bottom), double(box.bottom)};
  TPoint pts[4];
  for (int i = 0; i < 4; ++i) {
    const double dx = xs[i] - ax, dy = ys[i] - ay;
    // counter-clockwise on screen (y down)
    pts[i] = TPoint{lbRound(ax + dx * c + dy * s), lbRound(ay - dx * s + dy * c)};
  }
  Trgn rgn = Trgn::fromPolygon(pts, 4, ALTERNATE);
  if (tip) {
    const double cx = (pts[0].x + pts[2].x) / 2.0, cy = (pts[0].y + pts[2].y) / 2.0;
    const double dx = cx - tip->x, dy = cy - tip->y;
    const double D = std::hypot(dx, dy);
    if (D > 0) {
      const double half = std::trunc(std::min(box.width(), box.height()) / 2.0);
      const double k = (half - 1) / D * 0.8;
      const TPoint wedge[3] = {*tip, TPoint{lbRound(cx - k * dy), lbRound(cy + k * dx)},
                               TPoint{lbRound(cx + k * dy), lbRound(cy - k * dx)}};
      Trgn w = Trgn::fromPolygon(wedge, 3, ALTERNATE);
      Trgn joined;
      joined.combine(rgn, w, RGN_OR);
      rgn = std::move(joined);
    }
  }
  return rgn;
}

// One byte moved towards t by opacity percent.
uint8_t lbToward(uint8_t c, int32_t t, int32_t opacity) {
  return uint8_t(std::clamp(lbRound(c + (t - c) * opacity / 100.0), 0, 255));
}

} // namespace

void label_internal::hectareTexts(double squareMetres, std::string& whole, std::string& decimals) {
  const double A = squareMetres / 10000;
  double w = std::trunc(A);
  int32_t dec = lbRound((A - w) * 100);
  if (dec >= 100) { // .995 and above round up into the whole part
    w += 1;
    dec -= 100;
  }
  whole = std::to_string(int64_t(w));
  decimals = std::to_string(dec);
  if (decimals.size() == 1) decimals = "0" + decimals;
  decimals = "." + decimals;
}

// ---------------------------------------------------------------------------
void TmicroStyle::getLabelXY(Tview& view, Tgob& ob, double& x, double& y, int32_t lines,
                             double fontHt) {
  lineLabelMode = lbIsLine(ob) ? ob.symbolMultiply : 0;
  lastFontHt = fontHt;
  const int32_t mode = lineLabelMode;
  const double fmp = view.mp();
  const bool hasPoint = !ob.xy.empty() && !ob.xy[0].empty();
  if ((ob.seedx == seed_unset || mode != 0) && hasPoint) {
    TlineMan& lm = getLineman();
    if (ob.fobtype == o_polyGon) {
      double sx = 0, sy = 0;
      if (lm.seedPoint(sx, sy, ob.xy)) {
        ob.seedx = sx;
        ob.seedy = sy;
      }
    } else if (lbIsLine(ob)) {
      double sx = 0, sy = 0, dx = 0, dy = 0;
      lm.LinePercentPoint(sx, sy, dx, dy, ob.xy[0], 50);
      ob.seedx = sx;
      ob.seedy = sy;
      if (mode != 0) {
        const double p = ob.tipx;
        if (p == 50) {
          ob.labelx = ob.labely = 0;
        } else {
          double px = 0, py = 0;
          lm.LinePercentPoint(px, py, dx, dy, ob.xy[0], p);
          ob.labelx = px - sx;
          ob.labely = py - sy;
        }
        bool flipped = false;
        const double a = lbModeAngle(mode, dx, dy, flipped);
        const double len = std::hypot(dx, dy);
        if (mode >= 10 && mode <= 20000 && mode != linelabel_align) {
          // a segment of no length has no side to offset to: the label
          // stays on the line
          double f = len > 0 ? (fmp * fontHt * (mode - 10000) / 100) / len : 0;
          if (flipped) f = -f;
          lineX = dy * f;
          lineY = -dx * f;
          ob.labelx -= dy * f;
          ob.labely += dx * f;
        }
        ob.labelRotation = a * lbRadToDeg;
        ob.setHjustify(6);
        ob.setVjustify(6);
      }
    } else {
      ob.seedx = ob.xy[0][0].x;
      ob.seedy = ob.xy[0][0].y;
    }
  }
  x = ob.seedx + ob.labelx;
  y = ob.seedy + ob.labely;
  if (lbIsPoint(ob) && fsd->symbol->symboltype != symb_none) {
    const TSymbolData& sym = *fsd->symbol;
    double s = fsd->metres ? (fmp > 0 ? sym.size / fmp : 0) : sym.size * view.ppmm();
    if (s == 0 && sym.size > 0) s = 1;
    s *= view.magnify;
    if (fsymbols && fsymbols->maxheight > 0) s = std::min(s, double(fsymbols->maxheight));
    y -= s / 2 * fmp;
    y -= fmp * (fontHt + lines * lbLinePitch * fontHt) / 2;
  }
  if (labelOffsetYmm != 0) y += view.ppmm() * labelOffsetYmm * fmp * view.magnify;
  if (labelOffsetXmm != 0) x += view.ppmm() * labelOffsetXmm * fmp * view.magnify;
}

double TmicroStyle::getLineLabelRotation(Tgob& ob) {
  lineLabelMode = lbIsLine(ob) ? ob.symbolMultiply : 0;
  if (ob.xy.empty() || ob.xy[0].empty()) return 0;
  TlineMan& lm = getLineman();
  double sx = 0, sy = 0, dx = 0, dy = 0;
  lm.LinePercentPoint(sx, sy, dx, dy, ob.xy[0], 50);
  ob.seedx = sx;
  ob.seedy = sy;
  if (lineLabelMode == 0) return 0;
  lm.LinePercentPoint(sx, sy, dx, dy, ob.xy[0], ob.tipx);
  bool flipped = false;
  return lbModeAngle(lineLabelMode, dx, dy, flipped);
}

// ---------------------------------------------------------------------------
bool TmicroStyle::DrawLabel(Tview& view, Tgob& ob, const std::string& caption, TRect& box) {
  return DrawLabel(view, ob, caption, nullptr, box);
}

bool TmicroStyle::DrawLabel(Tview& view, Tgob& ob, const std::string& caption, const Tpoints* style,
                            TRect& box) {
  capList = captionLines(caption);
  return DrawLabel(view, ob, capList, style, box);
}

bool TmicroStyle::DrawLabel(Tview& view, Tgob& ob, const TStrings& lines, TRect& box) {
  return DrawLabel(view, ob, lines, nullptr, box);
}

bool TmicroStyle::DrawLabel(Tview& view, Tgob& ob, const TStrings& lines, const Tpoints* style,
                            TRect& box) {
  box = TRect{};
  ob.transitoryHjustify = ob.transitoryVjustify = 6;
  if (lines.empty()) return false;
  // An empty or hidden label still records where it would stand.
  auto recordAnchor = [&]() {
    if (ob.seedx == seed_unset) {
      if (ob.g) {
        ob.g->getseed(ob);
      } else {
        double x = 0, y = 0;
        const int32_t keep = ob.symbolMultiply;
        if (lbIsLine(ob)) ob.symbolMultiply = 0; // the plain label point only
        getLabelXY(view, ob, x, y, 0, 0);
        ob.symbolMultiply = keep;
      }
    }
    if (ob.seedx != seed_unset) view.screenXY(ob.seedx, ob.seedy, lastInx, lastIny);
    return false;
  };
  if (lbAllEmpty(lines)) return recordAnchor();
  int32_t hj = ob.fHjustify < 0 ? 6 : ob.fHjustify;
  int32_t vj = ob.fVjustify < 0 ? 6 : ob.fVjustify;
  fsd->loadCaption(ob.fobtype, style ? *style : ob.microstyle);
  TcaptionData& cap = *fsd->caption;
  if (cap.font.hidden) return recordAnchor();
  Tbm24* bm = view.bm24();
  if (!bm || !bm->canvas()) return false;
  if (ob.labelFactor <= 0) ob.labelFactor = 1;
  const double fmp = view.mp(), ppmm = view.ppmm(), mag = view.magnify;
  double h = fsd->metres ? (fmp > 0 ? cap.font.height / fmp * ob.labelFactor : 0)
                         : cap.font.height * ppmm * ob.labelFactor * mag;
  if (lbIsPoint(ob) && fsymbols) {
    if (fsymbols->maxScaling == 0) fsymbols->maxScaling = 1;
    h *= fsymbols->maxScaling;
  }
  if (h < 2) return false;
  bool drawn = false;
  try {
    double wx = 0, wy = 0;
    getLabelXY(view, ob, wx, wy, int32_t(lines.size()), h);
    int32_t sx = 0, sy = 0;
    view.screenXY(wx, wy, sx, sy);
    Tcanvas& cv = *bm->canvas();
    cv.Font.Style = 0;
    cv.Font.Name = cap.font.font;
    cv.Font.Color = ghost ? lbSilver
                    : intensity >= 1 && intensity <= 99
                        ? osBlend().FadeColour(cap.font.colour, lbWhite, 100 - intensity)
                        : cap.font.colour;
    cv.Font.Style = (cap.font.bold ? fsBold : 0) | (cap.font.italic ? fsItalic : 0);
    if (!(ob.justifyFlags & 1)) hj = cap.font.hjustify;
    if (!(ob.justifyFlags & 2)) vj = cap.font.vjustify;
    if (lbIsPoint(ob) && !ob.xy.empty() && !ob.xy[0].empty()) {
      ob.tipx = ob.xy[0][0].x - wx;
      ob.tipy = ob.xy[0][0].y - wy;
    }
    if (cap.arrow.linewidth < 0.2) cap.arrow.linewidth = 0.2;
    int32_t dx = 0, dy = 0;
    if (fmp > 0) {
      if (lineLabelMode < 10) {
        dx = lbIsLine(ob) && lineLabelMode >= 1 && lineLabelMode <= 9 ? 0 : lbRound(ob.tipx / fmp);
        dy = lbRound(-ob.tipy / fmp);
      } else {
        dx = lbRound(lineX / fmp);
        dy = lbRound(-lineY / fmp);
      }
    }
    const int32_t t = ob.tipType > 0 ? ob.tipType : cap.arrow.arrowtype;
    useDefaultArrow = t == arrow_fromstyle;
    int32_t lw = 0, size = 0;
    if (t == arrow_none) {
      lw = lbRound(defaultArrowWidth * ppmm * mag);
      size = lbRound(8 * defaultArrowWidth * ppmm * mag);
    } else {
      lw = lbRound(cap.arrow.linewidth * ppmm * mag);
      size = lbRound(cap.arrow.size * ppmm * mag);
    }
    box = doDrawLabel(*bm, view.box, sx, sy, lbRound(h), hj, vj, cap.panel.paneltype,
                      cap.panel.colour, cap.panel.opacity, lbRound(cap.panel.shadow * ppmm * mag),
                      cap.panel.margin, dx, dy, t, cap.arrow.colour, size, lw,
                      ob.labelRotation / lbRadToDeg, lines, &ob);
    useDefaultArrow = false;
    drawn = true;
  } catch (...) {
    useDefaultArrow = false;
    box = TRect{};
    drawn = false;
  }
  return drawn;
}

TRect TmicroStyle::DrawCircleLabel(Tview& view, Tgob& ob, const std::string& caption,
                                   double heightmm, bool split) {
  const TStrings lines = lbBreakLines(caption.empty() ? std::string("?") : caption);
  Tbm24* bm = view.bm24();
  if (!bm || !bm->canvas()) return TRect{};
  if (heightmm < 1) heightmm = 2.5;
  if (ob.labelFactor <= 0) ob.labelFactor = 1;
  const double ppmm = view.ppmm(), mag = view.magnify, fmp = view.mp();
  const double h = heightmm * ppmm * mag * ob.labelFactor;
  double wx = 0, wy = 0;
  getLabelXY(view, ob, wx, wy, 2, h);
  int32_t sx = 0, sy = 0;
  view.screenXY(wx, wy, sx, sy);
  Tcanvas& cv = *bm->canvas();
  cv.Font.Name = osScreen().fontname();
  cv.Font.Style = 0;
  cv.Font.Color = clBlack;
  const TarrowData& arrow = fsd->caption->arrow;
  const int32_t t = ob.tipType < 0 ? arrow.arrowtype : ob.tipType;
  const int32_t lw = lbRound(arrow.linewidth * ppmm * mag);
  const int32_t size = lbRound(arrow.size * ppmm * mag);
  const int32_t dx = fmp > 0 ? lbRound(ob.tipx / fmp) : 0;
  const int32_t dy = fmp > 0 ? lbRound(-ob.tipy / fmp) : 0;
  return doDrawLabel(*bm, view.box, sx, sy, lbRound(h), ob.fHjustify, ob.fVjustify,
                     split ? back_splitcircle : back_circle, lbWhite, 100, 0, 0, dx, dy, t, clBlack,
                     size, lw, 0, lines, &ob);
}

// ---------------------------------------------------------------------------
TRect TmicroStyle::doDrawLabel(Tbm24& bm, const TRect& clip, int32_t x, int32_t y, int32_t f,
                               int32_t hj, int32_t vj, int32_t backType, int32_t backColour,
                               int32_t backOpacity, int32_t shadow, int32_t margin, int32_t tipdx,
                               int32_t tipdy, int32_t arrowType, int32_t arrowColour,
                               int32_t arrowSize, int32_t arrowWidth, double rotation,
                               const TStrings& lines, Tgob* ob) {
  lastInx = x;
  lastIny = y;
  TRect box;
  if (ob) {
    ob->transitoryHjustify = uint8_t(hj);
    ob->transitoryVjustify = uint8_t(vj);
  }
  if (backType == back_nolabel) return box;
  // A label taller than a million pixels shows on no screen or page; its
  // panel or circle sizes (four times the height) would not fit 32 bits.
  if (f > lbMaxPx || f < -lbMaxPx) return box;
  if (arrowType == arrow_grocer && tipdx == 0 && tipdy == 0) arrowType = arrow_none;
  const bool circle = backType == back_circle || backType == back_splitcircle;
  lastLabelCircle = circle;
  Tcanvas& cv = *bm.canvas();
  cv.Pen.Style = psSolid;
  cv.Pen.Color = clBlack;
  fontman->align(cv, 0);
  cv.Font.Height = fontman->fontHeight(cv, f);
  cv.applyFont();
  int32_t W0 = 0;
  for (const std::string& line : lines)
    if (!line.empty()) W0 = std::max(W0, cv.TextWidth(line));
  if (W0 == 0) return box;
  int32_t w = W0;
  int32_t H = lbRound(f + (int32_t(lines.size()) - 1) * f * lbLinePitch);
  int32_t M = 0, r = 0;
  if (backType == back_panel || backType == back_panelAndBorder) {
    M = lbRound(f * margin / 100.0);
    w += 2 * M;
    H += 2 * M;
  } else if (circle) {
    w = H = 4 * f;
    r = 2 * f;
  }
  if (!circle) {
    if (hj == 0)
      x += w / 2;
    else if (hj == 2)
      x -= w / 2;
    if (vj == 0)
      y += H / 2;
    else if (vj == 8 || vj == 24)
      y -= H / 2;
  }
  box = TRect{x - w / 2, y - H / 2, x - w / 2 + w, y - H / 2 + H};
  const TRect result = box;
  if (measureOnly) return result;
  if (box.right <= clip.left || box.left >= clip.right || box.bottom <= clip.top ||
      box.top >= clip.bottom)
    return result;
  const TPoint tip{lastInx + tipdx, lastIny + tipdy};
  const bool turned = rotation != 0;
  const int32_t fontColour = cv.Font.Color;

  // leader arrow, kept off the panel
  if ((tipdx != 0 || tipdy != 0) && arrowType != arrow_grocer && arrowType != arrow_none) {
    if (circle) {
      doDrawArrow(bm, x, y, tip.x, tip.y, arrowType, arrowColour, arrowSize, arrowWidth, nullptr);
    } else if (!turned) {
      const Trgn ex(box);
      doDrawArrow(bm, x, y, tip.x, tip.y, arrowType, arrowColour, arrowSize, arrowWidth, &ex);
    } else {
      const Trgn ex = lbTurnedOutline(box, x, y, rotation, nullptr);
      doDrawArrow(bm, x, y, tip.x, tip.y, arrowType, arrowColour, arrowSize, arrowWidth, &ex);
    }
  }

  const int32_t bw = bm.width(), bh = bm.height();
  const TRect area{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, bw),
                   std::min(clip.bottom, bh)};
  bool canvasTurned = false;
  auto turnCanvas = [&]() {
    if (!turned || canvasTurned) return;
    trans->move(&cv, x, y, -rotation);
    canvasTurned = true;
    box = TRect{box.left - x, box.top - y, box.right - x, box.bottom - y};
    x = y = 0;
  };
  if (backType == back_panel || backType == back_panelAndBorder || circle) {
    const bool plain = !turned && arrowType != arrow_grocer;
    const TPoint* wedgeTip = arrowType == arrow_grocer ? &tip : nullptr;
    Trgn outline = plain ? Trgn(box) : lbTurnedOutline(box, x, y, rotation, wedgeTip);
    TRect ob1;
    outline.box(ob1);
    if (!circle && shadow > 0) {
      Trgn moved = arrowType == arrow_grocer
                       ? lbTurnedOutline(TRect{box.left + shadow, box.top + shadow,
                                               box.right + shadow, box.bottom + shadow},
                                         x + shadow, y + shadow, rotation, wedgeTip)
                       : outline;
      if (arrowType != arrow_grocer) moved.offset(shadow, shadow);
      for (int32_t py = std::max(ob1.top + shadow, area.top);
           py < std::min(ob1.bottom + shadow, area.bottom); ++py) {
        uint8_t* row = bm.rowPt(py);
        for (int32_t px = std::max(ob1.left + shadow, area.left);
             px < std::min(ob1.right + shadow, area.right); ++px) {
          if (outline.contains(px, py) || !moved.contains(px, py)) continue;
          uint8_t* p = row + 3 * px;
          p[0] = uint8_t(p[0] / 2);
          p[1] = uint8_t(p[1] / 2);
          p[2] = uint8_t(p[2] / 2);
        }
      }
    }
    const int32_t tb = (backColour >> 16) & 255, tg = (backColour >> 8) & 255,
                  tr = backColour & 255;
    for (int32_t py = std::max(ob1.top, 0); py < std::min(ob1.bottom, bh); ++py) {
      uint8_t* row = bm.rowPt(py);
      for (int32_t px = std::max(ob1.left, 0); px < std::min(ob1.right, bw); ++px) {
        if (circle) {
          const double ddx = px - x, ddy = py - y;
          if (ddx * ddx + ddy * ddy > double(r) * r) continue;
        } else if (!area.contains(px, py)) {
          continue;
        }
        if (!outline.contains(px, py)) continue;
        uint8_t* p = row + 3 * px;
        p[0] = lbToward(p[0], tb, backOpacity);
        p[1] = lbToward(p[1], tg, backOpacity);
        p[2] = lbToward(p[2], tr, backOpacity);
      }
    }
    cv.Pen.Width = std::max(lbRound(f / 10.0), 1);
    if (!(backType == back_panelAndBorder && arrowType == arrow_grocer)) turnCanvas();
    if (backType == back_panelAndBorder) {
      cv.Brush.Style = bsClear;
      cv.Pen.Color = fontColour;
      if (arrowType == arrow_grocer) {
        if (!rm) rm = std::make_unique<TrgnMake>();
        // The outline is traced in a work bitmap from pixel (0, 0): move
        // it there first, so that a label reaching past the top or left
        // edge is traced too, and the work bitmap is only as large as it.
        Trgn moved = outline;
        moved.offset(-ob1.left, -ob1.top);
        TpolyPoints rings;
        rm->RgnToXY(moved, rings);
        if (!rings.empty() && !rings[0].empty()) {
          Tpoints ring = rings[0];
          for (TPoint& p : ring) p = TPoint{p.x + ob1.left, p.y + ob1.top};
          ring.push_back(ring.front());
          cv.Polyline(ring.data(), int32_t(ring.size()));
        }
        turnCanvas();
      } else {
        cv.Rectangle(box.left, box.top, box.right + 1, box.bottom + 1);
      }
    } else if (circle) {
      cv.Brush.Style = bsClear;
      cv.Pen.Color = fontColour;
      cv.Pen.Width = std::max(arrowWidth, 1);
      cv.Ellipse(box.left, box.top, box.right + 1, box.bottom + 1);
      if (backType == back_splitcircle) {
        cv.MoveTo(box.left, y);
        cv.LineTo(box.right, y);
      }
    }
    cv.Brush.Style = bsSolid;
    H -= 2 * M;
  } else {
    turnCanvas();
  }

  // the caption
  cv.Pen.Width = 1;
  cv.Font.Color = fontColour;
  if (backType == back_splitcircle) {
    const int32_t q = f / 3;
    cv.Font.Style |= fsBold;
    cv.applyFont();
    fontman->align(cv, TA_CENTER | TA_BASELINE);
    TRect ext{x, y - q, x, y - q};
    fontman->TextExtent(cv, x, y - q, lines[0], ext);
    const int32_t keep = cv.Font.Height;
    const double d = std::hypot(double(ext.left - x), double(ext.top - y));
    if (d >= r && d > 0) cv.Font.Height = -int32_t(std::trunc(std::abs(keep) * r / d - 1));
    fontman->BaseTextOut(cv, x, y - q, lines[0]);
    cv.Font.Height = keep;
    std::string wholeText, decText;
    label_internal::hectareTexts(ob ? ob->getarea() : 0, wholeText, decText);
    cv.Font.Style = 0;
    const int32_t g = cv.Font.Height;
    cv.Font.Height = lbRound(0.8 * g);
    const int32_t ww = cv.TextWidth(wholeText);
    cv.Font.Height = lbRound(0.6 * g);
    const int32_t dw = cv.TextWidth(decText);
    fontman->align(cv, TA_LEFT | TA_TOP);
    const int32_t x0 = x + f / 5 - (ww + dw) / 2;
    cv.Font.Height = lbRound(0.8 * g);
    fontman->TopTextOut(cv, x0, y + q, wholeText);
    cv.Font.Height = lbRound(0.6 * g);
    fontman->TopTextOut(cv, x0 + ww, y + q, decText);
    cv.Font.Height = g;
  } else if (backType == back_circle) {
    cv.Font.Style |= fsBold;
    fontman->align(cv, TA_CENTER);
    fontman->VCentredText(cv, x, y, lines[0]);
  } else {
    y -= H / 2;
    const int32_t step = lbRound(f * lbLinePitch);
    if (hj == 0) {
      fontman->align(cv, TA_LEFT);
      x -= W0 / 2;
    } else if (hj == 2) {
      fontman->align(cv, TA_RIGHT);
      x += W0 / 2;
    } else {
      fontman->align(cv, TA_CENTER);
    }
    for (const std::string& line : lines) {
      if (!line.empty()) {
        if (backType == back_halo)
          fontman->TopTextOut(cv, x, y, line, backColour, f / 3);
        else
          fontman->TopTextOut(cv, x, y, line);
      }
      y += step;
    }
  }
  if (canvasTurned) trans->clear();
  fontman->align(cv, 0);
  cv.Font.SetSize(osScreen().fontsize());
  cv.Font.Style = 0;
  cv.Font.Color = clBlack;
  cv.Font.Name = osScreen().fontname();
  cv.Pen.Color = clBlack;
  cv.Pen.Width = 1;
  return result;
}

void TmicroStyle::doDrawArrow(Tbm24& bm, int32_t x, int32_t y, int32_t tipx, int32_t tipy,
                              int32_t arrowType, int32_t colour, int32_t size, int32_t lineWidth,
                              const Trgn* exclude) {
  if (useDefaultArrow && defaultArrowStyle != arrow_none) arrowType = defaultArrowStyle;
  Tcanvas& cv = *bm.canvas();
  Tdc* dc = cv.Handle();
  if (!dc) return;
  const double len = std::hypot(double(tipx - x), double(tipy - y));
  if (len == 0) return; // a leader of no length has no direction to draw
  const bool clipped = exclude != nullptr;
  if (clipped) {
    trans->saveclip(&cv);
    dc->ExtSelectClipRgn(exclude, RGN_DIFF);
  }
  const TbrushStyle keepStyle = cv.Brush.Style;
  const TColor keepColour = cv.Brush.Color;
  cv.Pen.Style = psSolid;
  cv.Pen.Color = colour;
  cv.Pen.Width = lineWidth > 0 ? lineWidth : 1;
  const double ux = (x - tipx) / len, uy = (y - tipy) / len; // from the tip back to the start
  if (arrowType == arrow_simple) {
    cv.MoveTo(x, y);
    cv.LineTo(tipx, tipy);
  } else {
    cv.MoveTo(x, y);
    cv.LineTo(lbRound(tipx + ux * size / 2.0), lbRound(tipy + uy * size / 2.0));
    if (arrowType != arrow_ring) cv.Pen.Width = 1;
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = colour;
    if (arrowType == arrow_arrow || arrowType == arrow_sharp) {
      // frame at the tip: -y runs towards the start, x across
      const int32_t k = lbRound(size / (arrowType == arrow_arrow ? 3.0 : 5.0));
      const int32_t back = lbRound(0.7 * size);
      const double local[5][2] = {{0, 0},
                                  {double(-k), double(-size)},
                                  {0, double(-back)},
                                  {double(k), double(-size)},
                                  {0, 0}};
      TPoint pts[5];
      for (int i = 0; i < 5; ++i) {
        const double lx = local[i][0], ly = local[i][1];
        // -y along (ux, uy); x perpendicular to it
        pts[i] = TPoint{lbRound(tipx - ly * ux - lx * uy), lbRound(tipy - ly * uy + lx * ux)};
      }
      cv.Polygon(pts, 5);
    } else if (arrowType == arrow_blob) {
      const int32_t rr = lbRound(size / 2.0);
      cv.Ellipse(tipx - rr, tipy - rr, tipx + rr, tipy + rr);
    } else if (arrowType == arrow_ring) {
      const int32_t rr = lbRound(size / 2.0);
      cv.Brush.Style = bsClear;
      cv.Ellipse(tipx - rr, tipy - rr, tipx + rr, tipy + rr);
    }
  }
  cv.Brush.Style = keepStyle;
  cv.Brush.Color = keepColour;
  cv.Pen.Width = 1;
  if (clipped) trans->unclip();
}

} // namespace korvane
