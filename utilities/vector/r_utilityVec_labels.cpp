// The label and text codes of the vector utility engine: rotation, shift,
// justification, thinning and captions of labels, labels inside polygons and
// along lines, restored labels, arrow types; texts to points and back, their
// height, angle and justification.
#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "utilities/vector/r_utilityVec.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr double degPerRadUL = 57.29577951308232;
constexpr double radPerDegUL = 0.017453292519943295;

// The label point of a polygon from its outline.
void polygonSeedUL(Tgob& ob) {
  double x = 0, y = 0;
  if (!ob.xy.empty() && getLineman().seedPoint(x, y, ob.xy)) {
    ob.seedx = x;
    ob.seedy = y;
  } else {
    ob.seedx = seed_unset;
  }
}

// Labels back to their defaults: the polygon's own seed point, no offsets,
// no rotation, the style's justification.
void restoreLabelUL(Tgob& ob) {
  if (ob.fobtype == o_polyGon)
    polygonSeedUL(ob);
  else
    ob.seedx = seed_unset;
  ob.labelx = 0;
  ob.labely = 0;
  ob.tipx = 0;
  ob.tipy = 0;
  ob.fHjustify = 6;
  ob.fVjustify = 6;
  ob.textrotation = 0;
  ob.labelRotation = 0;
  ob.labelFactor = 1;
  ob.labelJustify = 0;
  ob.justifyFlags = 0;
}

} // namespace

void TutilityVec::prepareLabels(int32_t group) {
  fg1 = std::make_unique<TgobArray>();
  if (fg) fg1->copy(*fg);
  if (!rightList) rightList = std::make_unique<TStrings>();
  iValue = 6;
  iValue2 = 6;
  if (group == vec_text) {
    if (id == vec_textheight || id == vec_textrotation) {
      iValue = vec_fixedValue;
      dr = 10;
    }
    return;
  }
  switch (id) {
  case vec_labelrotate:
    iValue = vec_fixedValue;
    dr = 0;
    break;
  case vec_labelshift:
    dx = 0;
    dy = 0;
    break;
  case vec_labelthin:
    iValue = 3;
    break;
  case vec_labelset:
    strValue.clear();
    break;
  case vec_labelinside:
    for (int32_t i = 0; i < fg1->count(); ++i) {
      Tgob* ob = fg1->getItem(i);
      if (!ob || ob->fobtype != o_polyGon) continue;
      polygonSeedUL(*ob);
      ob->labelx = 0;
      ob->labely = 0;
      ob->labelJustify = 1;
      ob->setHjustify(6);
      ob->setVjustify(6);
    }
    break;
  case vec_linelabel:
    iValue = 0;
    break;
  case vec_labelarrow:
    iValue = -1;
    break;
  default:
    break;
  }
}

TgobArray& TutilityVec::labelTarget(TgobArray& g, int32_t code) {
  const bool working =
      code / 100 == vec_labels || code == vec_textheight || code == vec_textrotation;
  if (!working || !fg || &g == fg1.get()) return g;
  // Every run starts again from the drawing as read.
  fg1 = std::make_unique<TgobArray>();
  fg1->copy(*fg);
  return *fg1;
}

double TutilityVec::valueOf(Tgob& ob, double fixed, double scale) {
  if (iValue == vec_fixedValue) return fixed * scale;
  return madeOs(osNumbers).StrToDoubleUK(ob.getcol(iValue));
}

void TutilityVec::doLabels(TgobArray& g, int32_t code) {
  double height = 0;
  if (code == vec_pointtotext) {
    g.updateBounds();
    height = std::max(g.x2 - g.x1, g.y2 - g.y1) / 100;
  }
  const int32_t every = std::max(1, iValue);
  const int32_t h = iValue == vec_styleJustify ? -1 : iValue,
                v = iValue2 == vec_styleJustify ? -1 : iValue2;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    const bool text = ob->fobtype == o_text;
    switch (code) {
    case vec_labelrotate:
      if (text)
        ob->textrotation = valueOf(*ob, dr, degPerRadUL);
      else
        ob->labelRotation = valueOf(*ob, dr, degPerRadUL);
      break;
    case vec_labelshift:
      ob->labelx = dx;
      ob->labely = dy;
      break;
    case vec_labeljustify:
      ob->setHjustify(h);
      ob->setVjustify(v);
      break;
    case vec_labelthin:
      if (i % every > 0) ob->fcaption = std::string();
      break;
    case vec_labelset:
      g.setCaption(*ob, iValue == vec_fixedValue ? strValue : ob->getcol(iValue));
      break;
    case vec_labelinside:
      if (ob->fobtype == o_polyGon) restoreLabelUL(*ob);
      break;
    case vec_labeldefault:
      restoreLabelUL(*ob);
      break;
    case vec_linelabel:
      if (ob->fobtype != o_line) break;
      ob->symbolMultiply = iValue != 0 ? 10000 + iValue : 3;
      ob->labelx = 0;
      ob->labely = 0;
      ob->tipx = iValue2;
      ob->tipy = 0;
      ob->labelJustify = 1;
      ob->setHjustify(6);
      ob->setVjustify(6);
      break;
    case vec_labelarrow:
      ob->tipType = iValue;
      break;
    case vec_texttopoints:
      if (!text) break;
      ob->setType(o_point);
      if (!ob->xy.empty()) {
        ob->xy.resize(1);
        if (ob->xy[0].size() > 1) ob->xy[0].resize(1);
        if (!ob->xy[0].empty()) {
          ob->x1 = ob->x2 = ob->xy[0][0].x;
          ob->y1 = ob->y2 = ob->xy[0][0].y;
        }
      }
      break;
    case vec_pointtotext:
      if (ob->fobtype != o_point) break;
      ob->setType(o_text);
      ob->textheight = height;
      ob->textrotation = double(ob->labelRotation);
      ob->setHjustify(6);
      ob->setVjustify(6);
      break;
    case vec_textheight:
      if (text) ob->textheight = valueOf(*ob, dr, 1);
      break;
    case vec_textrotation:
      if (text && (ob->fHjustify == 0 || ob->fHjustify == 2 || ob->fHjustify == 6))
        setTextAngle(*ob, valueOf(*ob, dr, 1));
      break;
    case vec_textjustify:
      if (!text) break;
      if (iValue >= vec_justifyCode) {
        ob->setHjustify(iValue - vec_justifyCode);
      } else {
        const std::string s = asciiLower(ob->getcol(iValue));
        ob->setHjustify(s == "stretch" ? 32 : s == "left" ? 0 : s == "right" ? 2 : 6);
      }
      if (iValue2 >= vec_justifyCode) {
        ob->setVjustify(iValue2 - vec_justifyCode);
      } else {
        const std::string s = asciiLower(ob->getcol(iValue2));
        ob->setVjustify(s == "top" ? 0 : s == "bottom" ? 8 : 6);
      }
      break;
    default:
      break;
    }
  }
}

void TutilityVec::setTextAngle(Tgob& ob, double degrees) {
  ob.textrotation = degrees;
  if (ob.xy.empty() || ob.xy[0].size() != 2) return;
  // A two-point text runs from its anchor to its direction point: the
  // direction point turns counter-clockwise to the angle, as textrotation is
  // measured, at its old distance.
  Txyvalues& p = ob.xy[0];
  const double L = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
  const double a = degrees * radPerDegUL;
  p[1].x = p[0].x + L * std::cos(a);
  p[1].y = p[0].y + L * std::sin(a);
  ob.updateBounds(false);
}

} // namespace korvane
