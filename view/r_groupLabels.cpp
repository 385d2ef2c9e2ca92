// TgroupLabels: one circle label per group of same-caption polygons.
// Operations: clear, setg, getCaption, Draw, DrawArrow, DrawCircle,
// DrawSplitCircle; free routine groupLabelHectares.
#include "view/r_groupLabels.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "geometry/r_Geom.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_trans.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"

namespace korvane {

namespace r_groupLabels {

namespace {

int32_t glRound(double v) {
  return int32_t(std::nearbyint(v));
}

std::string glInt(int64_t v) {
  return std::to_string(v);
}

// The label point of an object whose label point is unset: a point or text
// its first point, a line the point half-way along it, a polygon its inner
// seed point, a multipolygon the inner seed point of its largest member.
void glComputeSeed(Tgob& ob) {
  if (ob.seedx != seed_unset) return;
  TlineMan& lm = getLineman();
  double x = 0, y = 0;
  switch (ob.fobtype) {
  case o_point:
  case o_text:
    if (ob.xy.empty() || ob.xy[0].empty()) return;
    x = ob.xy[0][0].x;
    y = ob.xy[0][0].y;
    break;
  case o_line:
    if (ob.xy.empty() || ob.xy[0].size() < 1) return;
    lm.LinePercentPoint(x, y, ob.xy[0], 50);
    break;
  case o_polyGon:
    if (ob.xy.empty() || ob.xy[0].empty()) return;
    if (!lm.seedPoint(x, y, ob.xy)) return;
    break;
  case o_multipolygon: {
    const TpolyPolyXYvalues& members = ob.polyxy;
    const TpolyXyValues* best = nullptr;
    double bestArea = -1;
    for (const TpolyXyValues& m : members) {
      if (m.empty() || m[0].empty()) continue;
      const double a = std::fabs(lm.area(m[0]));
      if (a > bestArea) {
        bestArea = a;
        best = &m;
      }
    }
    if (!best || !lm.seedPoint(x, y, *best)) return;
    break;
  }
  default:
    return;
  }
  ob.seedx = x;
  ob.seedy = y;
}

} // namespace

std::pair<std::string, std::string> groupLabelHectares(double area) {
  // Hundredths of a hectare are whole multiples of 100 m²: one division keeps
  // an exact result exact (5,700 m² is 57, where frac(0.57) × 100 is 56.99…).
  if (!(area > 0)) area = 0;
  const int64_t hundredths = int64_t(std::floor(area / 100));
  const int64_t cents = hundredths % 100;
  return {glInt(hundredths / 100), (cents < 10 ? ".0" : ".") + glInt(cents)};
}

TgroupLabels::TgroupLabels() : TzqObject(""), trans(std::make_unique<Ttrans>()) {
  fontname = osScreen().fontname();
  fontMM = 2.5;
  labelType = 0;
  arrowType = arrow_blob;
  // The owner answers through its text hook.
  onData = [this](TzqObject*) {
    if (ownerText && pendingGob) pendingString = ownerText(*pendingGob, pendingCol);
  };
}

TgroupLabels::~TgroupLabels() {
  clear();
}

void TgroupLabels::clear() {
  captions.clear();
  keys.clear();
  found = false;
}

std::string TgroupLabels::contentOf(Tgob& gob, int32_t code) {
  const int32_t places = scale > 0 && scale <= 1250 ? 2 : 0;
  auto owner = [&](int32_t col) -> std::string {
    if (!onData) return "";
    pendingGob = &gob;
    pendingCol = col;
    pendingString.clear();
    onData(this);
    return pendingString;
  };
  if (code >= 100 && code <= 999) return gob.getcol(code - 100);
  if (code >= 1000 && code <= 9999) return owner(code - 1000);
  switch (code) {
  case lb_default:
    return gob.caption();
  case lb_area:
    return osNumbers().DoubleToStr(gob.getarea(), places) + "m\xC2\xB2";
  case lb_length:
    return osNumbers().DoubleToStr(gob.getlength(), places) + "m";
  case lb_stylenumber:
    return std::to_string(gob.styleNumber);
  case lb_stylename:
    return owner(-16);
  case lb_coordinate:
    glComputeSeed(gob);
    return osNumbers().DoubleToStr(gob.seedx, places) + "m, " +
           osNumbers().DoubleToStr(gob.seedy, places) + "m";
  case lb_OS10:
  case lb_OS8:
  case lb_OS6:
  case lb_OS: {
    if (!units) return "";
    const int32_t fmt = code == lb_OS10  ? u_os10
                        : code == lb_OS8 ? u_os8
                        : code == lb_OS6 ? u_os6
                                         : u_os4;
    return units->OrdnanceSurveyStr(gob.seedx, gob.seedy, fmt);
  }
  case lb_zq3id:
    return gob.getid();
  case lb_hectares:
    return osNumbers().DoubleToStr(gob.getarea() / 10000, 2) + " ha";
  default:
    return "";
  }
}

const TStrings& TgroupLabels::getCaption(Tgob& gob) {
  list.clear();
  glComputeSeed(gob);
  if (!labelOptions) return list;
  for (int32_t i = 0; i < int32_t(labelOptions->size()); ++i) {
    std::string s = contentOf(gob, int32_t(osText().ListID(*labelOptions, i)));
    if (!s.empty()) list.push_back(std::move(s));
  }
  return list;
}

void TgroupLabels::setg(TgobArray* value) {
  clear();
  fg = value;
  if (!fg) return;
  const int32_t n = fg->count();
  for (int32_t i = 0; i < n; ++i) {
    Tgob* ob = fg->getItem(i);
    if (!ob || (ob->obType() != o_polyGon && ob->obType() != o_multipolygon) ||
        ob->state == gob_hidden)
      continue;
    getCaption(*ob);
    if (list.empty()) continue;
    TgroupLabel* grp = nullptr;
    std::string key = osText().FoldCase(list[0]);
    auto it = allowDuplicates ? keys.end() : keys.find(key);
    if (it == keys.end()) {
      captions.emplace_back(list[0], std::make_unique<TgroupLabel>());
      grp = captions.back().second.get();
      if (!allowDuplicates) keys.emplace(std::move(key), int32_t(captions.size()) - 1);
    } else {
      grp = captions[size_t(it->second)].second.get();
      found = true;
    }
    labelRec r;
    r.x = ob->seedx + ob->labelx;
    r.y = ob->seedy + ob->labely;
    r.area = ob->getarea();
    r.seedx = ob->seedx;
    r.seedy = ob->seedy;
    r.index = i;
    grp->a.push_back(r);
    if (grp->a.size() > 1 && r.area > grp->a[size_t(grp->largestIndex)].area)
      grp->largestIndex = int32_t(grp->a.size()) - 1;
    grp->area += r.area;
  }
  if (allowDuplicates) found = !captions.empty();
}

void TgroupLabels::Draw(Tview& view, double fontHtMM, TColorRef colour, int32_t opacity,
                        int32_t type) {
  setproc("Draw");
  ProcGuard guard(*this);
  // The view's 24-bit bitmap, in raw form when it has one.
  Tbm24* raw = view.bm24();
  Tbitmap* bm = raw ? nullptr : view.bm();
  if (!raw && (!bm || bm->Empty() || bm->PixelFormat() != pf24bit)) return;
  const int32_t bmw = raw ? raw->width() : bm->Width(), bmh = raw ? raw->height() : bm->Height();
  if (bmw <= 0 || bmh <= 0) return;
  Tcanvas* cvp = view.canvas ? view.canvas : raw ? raw->getcv() : &bm->Canvas();
  if (!cvp) return;
  Tcanvas& canvas = *cvp;
  uint8_t* pt0 = raw ? raw->rowPt(bmh - 1) : bm->ScanLine(bmh - 1);
  const int32_t rowLen = (3 * bmw + 3) / 4 * 4;
  const double mp = view.mp(), ppmm = view.ppmm(), mag = view.magnify;
  if (!(mp > 0)) return;

  int32_t w, lineWidth;
  double arrowSize;
  if (asMetres) {
    w = glRound(fontHtMM / mp * mag);
    lineWidth = glRound(fontHtMM / (mp * 6) * mag);
    arrowSize = fontHtMM / mp * 0.7 * mag;
  } else {
    w = glRound(fontHtMM * ppmm * mag);
    lineWidth = glRound(fontHtMM / 6 * ppmm * mag);
    arrowSize = fontHtMM * ppmm * 0.7 * mag;
  }
  const bool tooSmall = w < 2;
  if (tooSmall) w = std::max(1, glRound(fontHtMM * 2 / mp * mag));
  lineWidth = std::max(1, lineWidth);
  if (arrowSize == 0) arrowSize = 1;

  canvas.Font.Name = fontname;
  canvas.Font.Color = TColor(fontcolour);
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = TColor(fontcolour);
  canvas.Pen.Width = lineWidth;
  if (!tooSmall) canvas.Font.Height = w;

  for (const auto& [caption, grp] : captions) {
    if (grp->a.empty()) continue;
    seterr("a " + std::to_string(grp->largestIndex));
    const labelRec& m = grp->a[size_t(grp->largestIndex)];
    seterr("b " + std::to_string(m.index));
    int32_t xi = 0, yi = 0, tx = 0, ty = 0;
    view.screenXY(m.x, m.y, xi, yi);
    view.screenXY(m.seedx, m.seedy, tx, ty);
    doArrow(canvas, xi, yi, tx, ty, w, lineWidth, arrowSize);
    if (grp->a.size() > 1)
      for (size_t k = 0; k < grp->a.size(); ++k) {
        if (int32_t(k) == grp->largestIndex) continue;
        view.screenXY(grp->a[k].seedx, grp->a[k].seedy, tx, ty);
        doArrow(canvas, xi, yi, tx, ty, w, lineWidth, arrowSize);
      }
    doLabel(canvas, *grp, caption, xi, yi, w, tooSmall, lineWidth, colour, opacity, type, pt0,
            rowLen, bmw, bmh);
  }
}

void TgroupLabels::doArrow(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           int32_t w, int32_t lineWidth, double arrowSize) {
  const double d = std::hypot(double(x2 - x1), double(y2 - y1));
  if ((x1 == x2 && y1 == y2) || d <= 2.5 * w) return;
  const int32_t sx = glRound(x1 + 2.0 * w / d * (x2 - x1));
  const int32_t sy = glRound(y1 + 2.0 * w / d * (y2 - y1));
  const std::string coords = std::to_string(sx) + " " + std::to_string(sy) + " " +
                             std::to_string(x2) + " " + std::to_string(y2);
  try {
    canvas.Pen.Width = std::max(1, lineWidth);
    seterr("arrow " + coords);
    DrawArrow(canvas, glRound(1.4 * arrowSize), sx, sy, x2, y2);
  } catch (...) {
    log("arrow error: " + coords);
  }
}

void TgroupLabels::splitText(Tcanvas& canvas, int32_t xi, int32_t yi, int32_t& w, int32_t r,
                             const std::string& caption, double area) {
  const int32_t h = w / 3;
  fontman->align(canvas, TA_CENTER | TA_BASELINE);
  canvas.Font.Style = fsBold;
  TRect ext{xi, yi - h, xi, yi - h};
  fontman->TextExtent(canvas, xi, yi - h, caption, ext);
  const double d = std::hypot(double(ext.left - xi), double(ext.top - yi));
  const bool shrink = d >= r && d > 0;
  if (shrink)
    canvas.Font.Height = -int32_t(std::trunc(std::abs(canvas.Font.Height) * double(r) / d - 1));
  fontman->BaseTextOut(canvas, xi, yi - h, caption);
  if (shrink) canvas.Font.Height = fontman->fontHeight(canvas, double(w));

  const auto [s1, s2] = groupLabelHectares(area);
  canvas.Font.Style = 0;
  const int32_t H = canvas.Font.Height;
  const int32_t h1 = glRound(0.8 * H), h2 = glRound(0.6 * H);
  canvas.Font.Height = h1;
  const int32_t w1 = canvas.TextWidth(s1);
  canvas.Font.Height = h2;
  const int32_t w2 = canvas.TextWidth(s2);
  fontman->align(canvas, TA_LEFT | TA_TOP);
  const int32_t i = w / 5, W = w1 + w2;
  canvas.Font.Height = h1;
  fontman->TopTextOut(canvas, xi + i - W / 2, yi + h, s1);
  canvas.Font.Height = h2;
  fontman->TopTextOut(canvas, xi + i + w1 - W / 2, yi + h, s2);
  canvas.Font.Height = H;
}

void TgroupLabels::doLabel(Tcanvas& canvas, const TgroupLabel& grp, const std::string& caption,
                           int32_t xi, int32_t yi, int32_t w, bool tooSmall, int32_t lineWidth,
                           TColorRef colour, int32_t opacity, int32_t type, uint8_t* pt0,
                           int32_t rowLen, int32_t bmw, int32_t bmh) {
  seterr(" doLabel " + std::to_string(xi) + " " + std::to_string(yi));
  const int32_t k = tooSmall ? w : 2 * w;
  const TRect rc{xi - k, yi - k, xi + k, yi + k};
  const int32_t r = k;
  if (opacity >= 100) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(colour);
    canvas.Pen.Style = psClear;
    canvas.Ellipse(rc);
    canvas.Pen.Style = psSolid;
  } else {
    // Blend in place, row by row, only within the label's square.
    const double u = opacity / 100.0;
    const uint8_t tr = GetRValue(colour), tg = GetGValue(colour), tb = GetBValue(colour);
    for (int32_t y = std::max(rc.top, 0); y <= std::min(rc.bottom, bmh - 1); ++y) {
      uint8_t* row = pt0 + ptrdiff_t(rowLen) * (bmh - y - 1);
      for (int32_t x = std::max(rc.left, 0); x <= std::min(rc.right, bmw - 1); ++x) {
        const double dx = x - xi, dy = y - yi;
        if (dx * dx + dy * dy >= double(r) * r) continue;
        uint8_t* p = row + 3 * x;
        p[0] = uint8_t(glRound(p[0] + u * (double(tb) - p[0])));
        p[1] = uint8_t(glRound(p[1] + u * (double(tg) - p[1])));
        p[2] = uint8_t(glRound(p[2] + u * (double(tr) - p[2])));
      }
    }
  }
  auto outline = [&]() {
    canvas.Brush.Style = bsClear;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = TColor(fontcolour);
    canvas.Pen.Width = lineWidth;
    canvas.Ellipse(rc.left, rc.top, rc.right + 1, rc.bottom + 1);
    canvas.Brush.Style = bsSolid;
  };
  if (tooSmall) {
    outline();
    return;
  }
  try {
    int32_t wv = w;
    canvas.Font.Height = fontman->fontHeight(canvas, double(w));
    if (type == labelBack_circle) {
      outline();
      fontman->align(canvas, TA_CENTER);
      canvas.Font.Style = fsBold;
      fontman->VCentredText(canvas, xi, yi, caption);
    } else if (type == labelBack_split) {
      outline();
      canvas.MoveTo(rc.left, yi);
      canvas.LineTo(rc.right, yi);
      splitText(canvas, xi, yi, wv, r, caption, grp.area);
    }
  } catch (...) {
    log("doLabel " + caption);
  }
}

void TgroupLabels::DrawArrow(Tcanvas& canvas, double arrowSize, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2) {
  if (arrowType == arrow_none || arrowType <= 0) return;
  setproc("DrawArrow");
  ProcGuard guard(*this);
  const double a = arrowSize;
  if (arrowType == arrow_simple) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
    return;
  }
  const double d = std::hypot(double(x1 - x2), double(y1 - y2));
  if (d == 0) return;
  const int32_t ex = glRound(x2 + a / (2 * d) * (x1 - x2));
  const int32_t ey = glRound(y2 + a / (2 * d) * (y1 - y2));
  canvas.MoveTo(x1, y1);
  canvas.LineTo(ex, ey);
  const int32_t penWidth = canvas.Pen.Width;
  if (arrowType != arrow_ring) canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = canvas.Pen.Color;
  switch (arrowType) {
  case arrow_arrow:
  case arrow_sharp: {
    const int32_t k = glRound(arrowType == arrow_arrow ? a / 3 : a / 5);
    const int32_t ia = glRound(a);
    trans->move(&canvas, x2, y2, (x1 - x2) / d, (y2 - y1) / d);
    const TPoint p[5] = {{0, 0}, {-k, -ia}, {0, -glRound(0.7 * a)}, {k, -ia}, {0, 0}};
    canvas.Polygon(p, 5);
    trans->clear();
    break;
  }
  case arrow_blob: {
    const int32_t r = glRound(a / 2);
    canvas.Ellipse(x2 - r, y2 - r, x2 + r, y2 + r);
    break;
  }
  case arrow_ring: {
    const int32_t r = glRound(a / 2);
    canvas.Brush.Style = bsClear;
    canvas.Ellipse(x2 - r, y2 - r, x2 + r, y2 + r);
    canvas.Brush.Style = bsSolid;
    break;
  }
  default:
    break;
  }
  canvas.Pen.Width = penWidth;
}

// The white disc of radius 2f about (xi, yi) with its outline in the font
// colour, a quarter of the font height wide; the canvas is left with the
// label's font name and colour and a solid brush.
static void groupLabelDisc(Tcanvas& canvas, const std::string& fontname, TColorRef fontcolour,
                           int32_t f, int32_t xi, int32_t yi) {
  canvas.Font.Name = fontname;
  canvas.Font.Color = TColor(fontcolour);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  canvas.Pen.Style = psClear;
  canvas.Ellipse(xi - 2 * f, yi - 2 * f, xi + 2 * f, yi + 2 * f);
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = TColor(fontcolour);
  canvas.Pen.Width = std::max(1, glRound(f / 4.0));
  canvas.Brush.Style = bsClear;
  canvas.Ellipse(xi - 2 * f, yi - 2 * f, xi + 2 * f + 1, yi + 2 * f + 1);
  canvas.Brush.Style = bsSolid;
}

void TgroupLabels::DrawCircle(Tcanvas& canvas, int32_t fontHt, int32_t xi, int32_t yi,
                              const std::string& caption) {
  const int32_t f = fontHt;
  groupLabelDisc(canvas, fontname, fontcolour, f, xi, yi);
  canvas.Font.Height = f;
  fontman->align(canvas, TA_CENTER);
  canvas.Font.Style = fsBold;
  fontman->VCentredText(canvas, xi, yi, caption);
}

void TgroupLabels::DrawSplitCircle(Tcanvas& canvas, int32_t fontHt, int32_t xi, int32_t yi,
                                   const std::string& caption, double area) {
  int32_t f = fontHt;
  groupLabelDisc(canvas, fontname, fontcolour, f, xi, yi);
  canvas.MoveTo(xi - 2 * f, yi);
  canvas.LineTo(xi + 2 * f, yi);
  canvas.Font.Height = f;
  splitText(canvas, xi, yi, f, 2 * f, caption, area);
}

} // namespace r_groupLabels

void installGroupLabels() {
  makeGroupLabels = [] { return std::make_unique<r_groupLabels::TgroupLabels>(); };
}

} // namespace korvane
