// TtextMan: construction, LoadGobStyle, the single- and multi-line layout
// behind DrawText and MeasureText, stretched and curved letters
// (DrawStretchText, DrawCurvedText), object measuring (MeasureText with a
// view, UpdateTextBounds) and checkTextJustify.
#include "styles/r_textMan.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "graphics/r_Font.h"
#include "graphics/r_trans.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "styles/r_styleData.h"

namespace korvane {

namespace {

constexpr double tmPi = 3.14159265358979323846;
constexpr double tmDegToRad = tmPi / 180;
constexpr double tmLinePitch = 1.2; // multi-line pitch, font heights

int32_t tmRound(double v) {
  return int32_t(std::lround(v));
}

// The letters (UTF-8 code points) of a text.
TStrings tmLetters(const std::string& s) {
  TStrings out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

bool tmIsBottom(int32_t vj) {
  return vj == 8 || vj == 24;
}

// The axis-aligned box of local points (x, y) of a canvas transform turning
// by `angle` radians (clockwise on screen) about (ox, oy).
TRect tmTurnedBox(double ox, double oy, double angle, const double (&xs)[4],
                  const double (&ys)[4]) {
  const double s = std::sin(angle), c = std::cos(angle);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (int i = 0; i < 4; ++i) {
    const double x = ox + xs[i] * c - ys[i] * s;
    const double y = oy + xs[i] * s + ys[i] * c;
    if (i == 0 || x < x1) x1 = x;
    if (i == 0 || x > x2) x2 = x;
    if (i == 0 || y < y1) y1 = y;
    if (i == 0 || y > y2) y2 = y;
  }
  return TRect{tmRound(x1), tmRound(y1), tmRound(x2), tmRound(y2)};
}

// A solid pen of the colour and width for stroking outlines.
void tmOutlinePen(Tcanvas& canvas, int32_t colour, int32_t width) {
  canvas.Pen.Color = colour;
  canvas.Pen.Width = std::max(width, 1);
  canvas.Pen.Style = psSolid;
  canvas.applyPen();
}

// The caption's letter outlines at (x, y) stroked with the canvas pen.
void tmStrokeText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  dc->BeginPath();
  fontman->TopTextOut(canvas, x, y, s);
  dc->EndPath();
  canvas.applyPen();
  dc->StrokePath();
}

} // namespace

TStrings captionLines(const std::string& s) {
  TStrings out(1);
  for (char c : s) {
    if (c == '|')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

TtextMan::TtextMan()
    : trans(std::make_unique<Ttrans>()), refbm(std::make_unique<Tbitmap>(100, 100)),
      vw(std::make_unique<Tview>()), fontData(std::make_unique<TFontData>()) {
  vw->canvas = &refbm->Canvas();
  vw->setbm(refbm.get());
  vw->box = TRect{0, 0, 100, 100};
}

TtextMan::~TtextMan() = default;

void TtextMan::LoadGobStyle(const Tgob& gob, const Tpoints* externalStyle) {
  fontData->clear();
  fontData->hjustify = gob.fHjustify;
  fontData->vjustify = gob.fVjustify;
  const Tpoints& list = externalStyle ? *externalStyle : gob.microstyle;
  for (const TPoint& pair : list) {
    const int32_t code = pair.x % 100000;
    if (code >= 7000 && code <= 7999) fontData->setProperty(pair.x, pair.y);
  }
}

void TtextMan::setupCanvas(Tcanvas& canvas, double height, int32_t colour, double spacePercent,
                           bool bold, bool italic, const std::string& fontName) {
  canvas.Font.Name = fontName;
  fontman->align(canvas, 0);
  canvas.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0);
  canvas.Font.Orientation = 0;
  canvas.Font.Height = fontman->fontHeight(canvas, height);
  canvas.Font.Color = colour;
  canvas.applyFont();
  // the spacing is a share of the font height, so it follows the height
  fontman->fontSpace(canvas, spacePercent);
}

void TtextMan::DrawText(Tcanvas& canvas, int32_t x, int32_t y, double height, int32_t colour,
                        double spacePercent, double outlinewidth, double rotation, bool bold,
                        bool italic, bool withHalo, const std::string& fontName,
                        const std::string& caption) {
  if (caption.find('|') != std::string::npos)
    layoutLines(canvas, x, y, height, colour, spacePercent, rotation, bold, italic, withHalo,
                fontName, caption, false);
  else
    layoutText(canvas, x, y, height, colour, spacePercent, outlinewidth, rotation, bold, italic,
               withHalo, fontName, caption, false);
}

void TtextMan::MeasureText(Tcanvas& canvas, int32_t x, int32_t y, double height,
                           double spacePercent, double rotation, bool bold, bool italic,
                           const std::string& fontName, const std::string& caption) {
  measureCaption(canvas, x, y, height, spacePercent, rotation, bold, italic, fontName, caption);
}

bool TtextMan::layoutText(Tcanvas& canvas, int32_t x, int32_t y, double height, int32_t colour,
                          double spacePercent, double outlinewidth, double rotation, bool bold,
                          bool italic, bool withHalo, const std::string& fontName,
                          const std::string& caption, bool measuring) {
  if (caption.empty() || height <= 4 || !canvas.Handle()) return false;
  setupCanvas(canvas, height, colour, spacePercent, bold, italic, fontName);
  const int32_t w = canvas.TextWidth(caption);
  const int32_t h = tmRound(height);
  const int32_t hj = fontData->hjustify, vj = fontData->vjustify;
  const bool turned = rotation != 0;
  const double r1 = (360 - rotation) * tmDegToRad;
  int32_t cx = x, cy = y; // raw centre of a turned caption
  if (!turned) {
    if (hj == 0)
      x += w / 2;
    else if (hj == 2)
      x -= w / 2;
    if (vj == 0)
      y += h / 2;
    else if (tmIsBottom(vj))
      y -= h / 2;
  } else {
    const double s = std::sin(r1), c = std::cos(r1);
    double fx = x, fy = y;
    if (hj == 0) {
      fx += tmRound(w / 2.0 * c);
      fy += tmRound(w / 2.0 * s);
    } else if (hj == 2) {
      fx -= tmRound(w / 2.0 * c);
      fy -= tmRound(w / 2.0 * s);
    }
    if (vj == 0) {
      fx -= tmRound(h / 2.0 * s);
      fy += tmRound(h / 2.0 * c);
    } else if (tmIsBottom(vj)) {
      fx += tmRound(h / 2.0 * s);
      fy -= tmRound(h / 2.0 * c);
    }
    cx = int32_t(fx);
    cy = int32_t(fy);
    if (!measuring) trans->move(&canvas, cx, cy, r1);
    x = y = 0;
  }
  textExtenti = TRect{x - w / 2, y - h / 2, x + w / 2, y + h / 2};
  if (!measuring) {
    const int32_t left = x - w / 2, top = y - h / 2;
    if (outlinewidth <= 0) {
      fontman->TopTextOut(canvas, left, top, caption, withHalo ? clWhite : -1);
    } else {
      if (withHalo) {
        canvas.Font.Color = clWhite;
        fontman->TopTextOut(canvas, left, top, caption, clWhite);
        canvas.Font.Color = colour;
        canvas.applyFont();
      }
      tmOutlinePen(canvas, colour, tmRound(outlinewidth));
      tmStrokeText(canvas, left, top, caption);
      canvas.Pen.Width = 1;
      canvas.applyPen();
    }
  }
  fontman->fontSpace(canvas, 0);
  if (turned) {
    if (!measuring) trans->clear();
    const TRect& b = textExtenti;
    const double xs[4] = {double(b.left), double(b.right), double(b.right), double(b.left)};
    const double ys[4] = {double(b.top), double(b.top), double(b.bottom), double(b.bottom)};
    textExtenti = tmTurnedBox(cx, cy, r1, xs, ys);
  }
  return true;
}

bool TtextMan::layoutLines(Tcanvas& canvas, int32_t x, int32_t y, double height, int32_t colour,
                           double spacePercent, double rotation, bool bold, bool italic,
                           bool withHalo, const std::string& fontName, const std::string& caption,
                           bool measuring) {
  captions = captionLines(caption);
  if (captions.empty() || height <= 4 || !canvas.Handle()) return false;
  const double h = height;
  const double pitch = tmLinePitch * h;
  const int32_t H = tmRound(h + (int32_t(captions.size()) - 1) * pitch);
  setupCanvas(canvas, height, colour, spacePercent, bold, italic, fontName);
  const int32_t hj = fontData->hjustify, vj = fontData->vjustify;
  if (hj == hjustify_stretched) {
    fontman->fontSpace(canvas, 0);
    return false;
  }
  std::vector<int32_t> widths;
  int32_t W = 0;
  for (const std::string& line : captions) {
    widths.push_back(canvas.TextWidth(line));
    W = std::max(W, widths.back());
  }
  const bool turned = rotation != 0;
  const double r1 = (360 - rotation) * tmDegToRad;
  int32_t ox = x, oy = y; // canvas origin of a turned block
  if (!turned) {
    if (vj == 0)
      y += H / 2;
    else if (tmIsBottom(vj))
      y -= H / 2;
  } else {
    const double s = std::sin(r1), c = std::cos(r1);
    if (vj == 0) {
      ox -= tmRound(H / 2.0 * s);
      oy += tmRound(H / 2.0 * c);
    } else if (tmIsBottom(vj)) {
      ox += tmRound(H / 2.0 * s);
      oy -= tmRound(H / 2.0 * c);
    }
    if (!measuring) trans->move(&canvas, ox, oy, r1);
    x = y = 0;
  }
  if (!measuring) {
    for (size_t n = 0; n < captions.size(); ++n) {
      const int32_t top = y - H / 2 + tmRound(double(n) * pitch);
      const int32_t left = hj == 0 ? x : hj == 2 ? x - widths[n] : x - widths[n] / 2;
      fontman->TopTextOut(canvas, left, top, captions[n], withHalo ? clWhite : -1);
    }
  }
  const int32_t bl = hj == 0 ? x : hj == 2 ? x - W : x - W / 2;
  const int32_t br = hj == 0 ? x + W : hj == 2 ? x : x + W / 2;
  textExtenti = TRect{bl, y - H / 2, br, y + H / 2};
  fontman->fontSpace(canvas, 0);
  if (turned) {
    if (!measuring) trans->clear();
    const TRect& b = textExtenti;
    const double xs[4] = {double(b.left), double(b.right), double(b.right), double(b.left)};
    const double ys[4] = {double(b.top), double(b.top), double(b.bottom), double(b.bottom)};
    textExtenti = tmTurnedBox(ox, oy, r1, xs, ys);
  }
  return true;
}

void TtextMan::drawChar(Tview& view, const std::string& letter, double x, double y, int32_t h,
                        double a) {
  if (letter == " " || !view.canvas) return;
  Tcanvas& canvas = *view.canvas;
  int32_t px = 0, py = 0;
  view.screenXY(x, y, px, py);
  trans->move(&canvas, px, py, a);
  const int32_t vj = fontData->vjustify;
  const int32_t dy = vj == 6 ? -tmRound(h / 2.0) : tmIsBottom(vj) ? -h : 0;
  if (fontData->outline && fontData->outlinewidth > 0) {
    const int32_t colour = canvas.Font.Color;
    if (fontData->halo) {
      canvas.Font.Color = clWhite;
      fontman->TopTextOut(canvas, 0, dy, letter, clWhite);
      canvas.Font.Color = colour;
      canvas.applyFont();
    }
    tmOutlinePen(canvas, colour, tmRound(h * fontData->outlinewidth / 100));
    tmStrokeText(canvas, 0, dy, letter);
    canvas.Pen.Width = 1;
    canvas.applyPen();
  } else {
    fontman->TopTextOut(canvas, 0, dy, letter, fontData->halo ? clWhite : -1);
  }
  trans->clear();
}

void TtextMan::DrawStretchText(Tview& view, Tgob& gob, int32_t colour,
                               const std::string& fontName) {
  gob.textrotation = 0;
  if (!view.canvas || gob.xy.empty() || gob.xy[0].empty() || view.mp() <= 0) return;
  Tcanvas& canvas = *view.canvas;
  fontman->align(canvas, 0);
  canvas.Font.Name = fontName;
  canvas.Font.Style = (fontData->bold ? fsBold : 0) | (fontData->italic ? fsItalic : 0);
  canvas.Font.Orientation = 0;
  canvas.Font.Height = fontman->fontHeight(canvas, double(tmRound(gob.textheight / view.mp())));
  canvas.Font.Color = colour;
  canvas.applyFont();
  const Txyvalues& pts = gob.xy[0];
  if (pts.size() >= 3) {
    DrawCurvedText(view, gob);
    return;
  }
  const xyrec p0 = pts.front(), p1 = pts.back();
  const TStrings letters = tmLetters(gob.fcaption);
  if (letters.empty()) return;
  const double mp = view.mp();
  const double w = canvas.TextWidth(gob.fcaption) * mp;
  const double d = std::hypot(p1.x - p0.x, p1.y - p0.y);
  const double g = letters.size() == 1 ? 0 : (d - w) / double(letters.size() - 1);
  const double a = -std::atan2(p1.y - p0.y, p1.x - p0.x);
  const int32_t h = tmRound(gob.textheight / mp);
  double t = 0, x = p0.x, y = p0.y;
  for (const std::string& letter : letters) {
    drawChar(view, letter, x, y, h, a);
    t += canvas.TextWidth(letter) * mp + g;
    // coinciding end points give no span to spread over: every letter
    // stands at the first point
    if (d > 0) {
      x = p0.x + t / d * (p1.x - p0.x);
      y = p0.y + t / d * (p1.y - p0.y);
    }
  }
}

void TtextMan::DrawCurvedText(Tview& view, Tgob& gob) {
  if (!view.canvas || gob.xy.empty() || gob.xy[0].size() < 2 || view.mp() <= 0) return;
  Tcanvas& canvas = *view.canvas;
  if (!sinuous) sinuous = std::make_unique<Tsinuous>();
  sinuous->setXY(gob.xy[0]);
  const double d = sinuous->totalLength();
  const TStrings letters = tmLetters(gob.fcaption);
  if (letters.empty()) return;
  const double mp = view.mp();
  const double w = canvas.TextWidth(gob.fcaption) * mp;
  const double g = letters.size() == 1 ? 0 : (d - w) / double(letters.size() - 1);
  const int32_t h = tmRound(gob.textheight / mp);
  double u = 0, t = 0;
  for (const std::string& letter : letters) {
    if (d > 0) {
      double x = 0, y = 0;
      sinuous->getXY(x, y, u);
      drawChar(view, letter, x, y, h, sinuous->getDirection(u));
    } else {
      // a curve of no length has no direction: every letter stands upright
      // at the first point
      drawChar(view, letter, gob.xy[0][0].x, gob.xy[0][0].y, h, 0);
    }
    t += canvas.TextWidth(letter) * mp + g;
    if (d > 0) u = t / d;
  }
}

void TtextMan::secondPoint(Tgob& gob) {
  const xyrec p = gob.xy[0][0];
  const double r = gob.textrotation * tmDegToRad;
  gob.xy[0].push_back(
      xyrec{p.x + 3 * gob.textheight * std::cos(r), p.y + 3 * gob.textheight * std::sin(r)});
}

void TtextMan::UpdateTextBounds(Tgob& gob) {
  gob.updateBounds();
  if (gob.xy.empty() || gob.xy[0].empty() || gob.textheight <= 0) return;
  Txyvalues& pts = gob.xy[0];
  vw->box = TRect{0, 0, 100, 100};
  vw->centrex = pts[0].x;
  vw->centrey = pts[0].y;
  vw->setmp(gob.textheight / 100);
  if (pts.size() == 1)
    secondPoint(gob);
  else if (pts.size() == 2)
    gob.textrotation = std::atan2(pts[1].y - pts[0].y, pts[1].x - pts[0].x) / tmDegToRad;
  int32_t px = 0, py = 0;
  vw->screenXY(pts[0].x, pts[0].y, px, py);
  if (!measureCaption(refbm->Canvas(), px, py, 100, fontData->extraspace, gob.textrotation,
                      fontData->bold, fontData->italic, fontData->font, gob.fcaption))
    return;
  widenByExtent(*vw, gob);
}

void TtextMan::widenByExtent(const Tview& view, Tgob& gob) const {
  double ax = 0, ay = 0, bx = 0, by = 0;
  view.worldXY(ax, ay, textExtenti.left, textExtenti.bottom);
  view.worldXY(bx, by, textExtenti.right, textExtenti.top);
  gob.x1 = std::min({gob.x1, ax, bx});
  gob.y1 = std::min({gob.y1, ay, by});
  gob.x2 = std::max({gob.x2, ax, bx});
  gob.y2 = std::max({gob.y2, ay, by});
}

bool TtextMan::measureCaption(Tcanvas& canvas, int32_t x, int32_t y, double height,
                              double spacePercent, double rotation, bool bold, bool italic,
                              const std::string& fontName, const std::string& caption) {
  const int32_t colour = canvas.Font.Color;
  if (caption.find('|') != std::string::npos)
    return layoutLines(canvas, x, y, height, colour, spacePercent, rotation, bold, italic, false,
                       fontName, caption, true);
  return layoutText(canvas, x, y, height, colour, spacePercent, 0, rotation, bold, italic, false,
                    fontName, caption, true);
}

void TtextMan::MeasureText(Tview& view, Tgob& gob, double spacePercent, bool bold, bool italic,
                           const std::string& fontName) {
  if (gob.xy.empty() || gob.xy[0].empty() || !view.canvas) return;
  const Txyvalues& pts = gob.xy[0];
  if (gob.fHjustify == hjustify_stretched) {
    double x1 = pts[0].x, y1 = pts[0].y, x2 = x1, y2 = y1;
    for (const xyrec& p : pts) {
      x1 = std::min(x1, p.x);
      y1 = std::min(y1, p.y);
      x2 = std::max(x2, p.x);
      y2 = std::max(y2, p.y);
    }
    gob.x1 = x1 - gob.textheight;
    gob.y1 = y1 - gob.textheight;
    gob.x2 = x2 + gob.textheight;
    gob.y2 = y2 + gob.textheight;
    return;
  }
  if (view.mp() <= 0) return;
  if (pts.size() == 2)
    gob.textrotation = std::atan2(pts[1].y - pts[0].y, pts[1].x - pts[0].x) / tmDegToRad;
  int32_t px = 0, py = 0;
  view.screenXY(pts[0].x, pts[0].y, px, py);
  if (measureCaption(*view.canvas, px, py, double(tmRound(gob.textheight / view.mp())),
                     spacePercent, gob.textrotation, bold, italic, fontName, gob.fcaption))
    widenByExtent(view, gob);
}

void TtextMan::checkTextJustify(int32_t oldJ, Tgob& gob) {
  if (gob.xy.empty() || gob.xy[0].empty()) return;
  Txyvalues& pts = gob.xy[0];
  if (pts.size() == 1) {
    secondPoint(gob);
    return;
  }
  const int32_t j = gob.fHjustify;
  if (oldJ == j) {
    if (j != hjustify_stretched) pts.resize(1);
    return;
  }
  fontData->clear();
  LoadGobStyle(gob, nullptr);
  if (oldJ == hjustify_stretched) {
    const xyrec a = pts.front(), b = pts.back();
    gob.textrotation = std::atan2(b.y - a.y, b.x - a.x) / tmDegToRad;
    const xyrec anchor = j == 0 ? a : j == 2 ? b : xyrec{(a.x + b.x) / 2, (a.y + b.y) / 2};
    pts.assign(1, anchor);
    secondPoint(gob);
  } else if (j == hjustify_stretched) {
    const double r = gob.textrotation * tmDegToRad;
    gob.textrotation = 0;
    Tcanvas& canvas = refbm->Canvas();
    if (!measureCaption(canvas, 50, 50, 100, fontData->extraspace, 0, fontData->bold,
                        fontData->italic, fontData->font, gob.fcaption))
      return;
    const double L = textExtenti.width() * gob.textheight / 100;
    const double ux = std::cos(r), uy = std::sin(r);
    xyrec p = pts.front();
    if (oldJ == 2) {
      p = xyrec{p.x - L * ux, p.y - L * uy};
    } else if (oldJ != 0) {
      p = xyrec{p.x - L / 2 * ux, p.y - L / 2 * uy};
    }
    pts.assign({p, xyrec{p.x + L * ux, p.y + L * uy}});
    gob.setHjustify(hjustify_stretched);
  }
}

} // namespace korvane
