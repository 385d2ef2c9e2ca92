// TgobArray queries: hit, hitOne, hitPoly, hitEdge, doHit, BoxHit,
// CircleHit, LineHit, PolyHit, hitPolyOuterLoop, getseed, FindFromDataValue,
// findParent, findChildren, setCaption. Free routine computeSeed.
#include <algorithm>

#include "drawing/r_Data.h"
#include "drawing/r_Data_hit.h"
#include "drawing/r_Data_internal.h"
#include "foundation/r_base.h"

namespace korvane {

namespace {

const TtypeSet& defaultTypes() {
  static const TtypeSet s = typeSet({o_point, o_line, o_polyGon, o_text});
  return s;
}

std::string withoutBlanks(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

} // namespace

Thitrec* addHitRecord(ThitList& list, int32_t slot, const Tgob& ob, int32_t hittype) {
  Thitrec* h = list.getitem(list.add());
  h->index = slot;
  h->obType = ob.fobtype;
  h->uid = int32_t(ob.uid);
  h->hittype = hittype;
  return h;
}

void addPointHit(ThitList& list, int32_t slot, const Tgob& ob) {
  Thitrec* h = addHitRecord(list, slot, ob, hittest_vertex | hittest_point);
  h->vertex = 0;
  h->u = 0;
  h->x = ob.xy[0][0].x;
  h->y = ob.xy[0][0].y;
}

void addLineHit(ThitList& list, int32_t slot, const Tgob& ob, const Txyvalues& p, int32_t part,
                int32_t vertex, double u, double hx, double hy) {
  int32_t type = hittest_line;
  if (u == 0) {
    type |= hittest_vertex;
    const int32_t last = int32_t(p.size()) - 1;
    const int32_t v = std::clamp(vertex, 0, last);
    hx = p[size_t(v)].x;
    hy = p[size_t(v)].y;
    if (v == 0) type |= hittest_start;
    if (v == last) type |= hittest_finish;
    if (v == 0 || v == last) list.isAnEnd = true;
  }
  if (ob.fobtype == o_point) type |= hittest_point;
  if (ob.fobtype == o_text) type |= hittest_text;
  Thitrec* h = addHitRecord(list, slot, ob, type);
  h->vertex = vertex;
  h->u = u;
  h->loop = part;
  h->x = hx;
  h->y = hy;
}

int32_t tagHits(ThitList& list, const TgobArray& drawing) {
  int32_t types = 0;
  for (int32_t i = 0; i < list.count(); ++i) {
    Thitrec* h = list.getitem(i);
    types |= h->hittype;
    h->tag = reinterpret_cast<intptr_t>(&drawing);
  }
  return types;
}

void computeSeed(Tgob& ob, double& dx, double& dy) {
  if (ob.seedx != seed_unset) return;
  TlineMan& lm = getLineman();
  switch (ob.fobtype) {
  case o_point:
  case o_text:
    if (!ob.xy.empty() && !ob.xy[0].empty()) {
      ob.seedx = ob.xy[0][0].x;
      ob.seedy = ob.xy[0][0].y;
    }
    break;
  case o_line:
    if (!ob.xy.empty() && !ob.xy[0].empty()) {
      double x = 0, y = 0;
      lm.LinePercentPoint(x, y, dx, dy, ob.xy[0], ob.tipx);
      ob.seedx = x;
      ob.seedy = y;
    }
    break;
  case o_polyGon:
    if (!ob.xy.empty() && !ob.xy[0].empty()) {
      double x = 0, y = 0;
      lm.seedPoint(x, y, ob.xy);
      ob.seedx = x;
      ob.seedy = y;
    }
    break;
  default:
    break;
  }
}

void TgobArray::getseed(Tgob& ob) {
  if (ob.seedx != seed_unset) return;
  double dx = lastDx, dy = lastDy;
  computeSeed(ob, dx, dy);
  if (ob.fobtype == o_line) {
    lastDx = dx;
    lastDy = dy;
  }
}

// ---------------------------------------------------------------------------
bool TgobArray::hit(double x, double y, double snap, const TtypeSet& types) {
  return doHit(*fhits, x, y, snap, true, false, types);
}

bool TgobArray::hit(double x, double y, double snap) {
  return hit(x, y, snap, defaultTypes());
}

int32_t TgobArray::hitOne(double x, double y, double snap) {
  if (!doHit(*fhits, x, y, snap, true, true, defaultTypes())) return -1;
  return fhits->getitem(0)->index;
}

int32_t TgobArray::hitPoly(double x, double y) {
  if (!doHit(*fhits, x, y, 0, true, true, typeSet({o_polyGon}))) return -1;
  return fhits->getitem(0)->index;
}

bool TgobArray::hitEdge(double x, double y, double snap) {
  return doHit(*fhits, x, y, snap, false, false, typeSet({o_line, o_polyGon}));
}

bool TgobArray::hitEdge(double x, double y, double snap, bool justOne) {
  return doHit(*fhits, x, y, snap, false, justOne, typeSet({o_point, o_line, o_polyGon}));
}

bool TgobArray::hitEdge(ThitList& list, double x, double y, double snap) {
  return doHit(list, x, y, snap, false, false, typeSet({o_line, o_polyGon}));
}

bool TgobArray::hitEdge(ThitList& list, double x, double y, double snap, const TtypeSet& types) {
  return doHit(list, x, y, snap, false, false, types);
}

bool TgobArray::doHit(ThitList& list, double x, double y, double snap, bool withInside,
                      bool justOne, const TtypeSet& types) {
  list.clear();
  hittest = 0;
  polyIn = -1;
  TlineMan& lm = getLineman();
  lm.snaptocorners = true;
  for (size_t slot = 0; slot < a.size(); ++slot) {
    Tgob* ob = a[slot];
    if (!ob || ob->state == gob_hidden || !hitTypeWanted(types, ob->fobtype)) continue;
    if (justOne && list.count() > 0) break;
    if (!hitBoxesTouch(x - snap, y - snap, x + snap, y + snap, ob->x1, ob->y1, ob->x2, ob->y2))
      continue;
    const bool isText = ob->fobtype == o_text;
    if (hitsAsPoint(*ob)) {
      addPointHit(list, int32_t(slot), *ob);
      continue;
    }
    bool near = false;
    for (size_t part = 0; part < ob->xy.size() && !near; ++part) {
      const Txyvalues& p = ob->xy[part];
      int32_t vertex = 0;
      double u = 0;
      if (p.empty() || !lm.PointOnLine(x, y, snap, p, vertex, u)) continue;
      near = true;
      if (isText && u != 0 && ob->fHjustify != 32) break;
      addLineHit(list, int32_t(slot), *ob, p, int32_t(part), vertex, u, lm.xc(), lm.yc());
    }
    if (!near && ob->fobtype == o_polyGon && lm.inPolygon(x, y, ob->xy)) {
      polyIn = int32_t(slot);
      if (withInside) {
        Thitrec* h = addHitRecord(list, int32_t(slot), *ob, hittest_inside);
        h->x = x;
        h->y = y;
      }
    }
  }
  hittest |= tagHits(list, *this);
  return list.count() > 0;
}

// ---------------------------------------------------------------------------
bool TgobArray::areaHit(int, double bx1, double by1, double bx2, double by2,
                        const std::function<bool(Tgob&)>& test, const TtypeSet& types) {
  fhits->clear();
  const int32_t n = getcount();
  for (int32_t i = 0; i < n; ++i) {
    Tgob* ob = getItem(i);
    if (!ob || ob->state == gob_hidden || !hitTypeWanted(types, ob->fobtype)) continue;
    if (!hitBoxesTouch(ob->x1, ob->y1, ob->x2, ob->y2, bx1, by1, bx2, by2)) continue;
    if (!test(*ob)) continue;
    Thitrec* h = fhits->getitem(fhits->add());
    h->index = i;
    h->obType = ob->fobtype;
    h->tag = reinterpret_cast<intptr_t>(this);
  }
  return fhits->count() > 0;
}

namespace {
// A text object is tested as a point.
int32_t shapeType(const Tgob& ob) {
  return ob.fobtype == o_text ? int32_t(o_point) : ob.fobtype;
}
} // namespace

bool TgobArray::BoxHit(double bx1, double by1, double bx2, double by2, const TtypeSet& types) {
  if (bx1 > bx2) std::swap(bx1, bx2);
  if (by1 > by2) std::swap(by1, by2);
  return areaHit(
      0, bx1, by1, bx2, by2,
      [&](Tgob& ob) {
        return !shapeHits.box || shapeHits.box(ob.xy, shapeType(ob), bx1, by1, bx2, by2);
      },
      types);
}

bool TgobArray::BoxHit(double bx1, double by1, double bx2, double by2) {
  return BoxHit(bx1, by1, bx2, by2, defaultTypes());
}

bool TgobArray::CircleHit(double x, double y, double radius, const TtypeSet& types) {
  return areaHit(
      1, x - radius, y - radius, x + radius, y + radius,
      [&](Tgob& ob) {
        return !shapeHits.circle || shapeHits.circle(ob.xy, shapeType(ob), x, y, radius);
      },
      types);
}

bool TgobArray::CircleHit(double x, double y, double radius) {
  return CircleHit(x, y, radius, defaultTypes());
}

bool TgobArray::LineHit(const Txyvalues& points, double snap, const TtypeSet& types) {
  if (points.empty()) {
    fhits->clear();
    return false;
  }
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  getLineman().bounds(bx1, by1, bx2, by2, points);
  fhits->clear();
  const int32_t n = getcount();
  for (int32_t i = 0; i < n; ++i) {
    Tgob* ob = getItem(i);
    if (!ob || ob->state == gob_hidden || !hitTypeWanted(types, ob->fobtype)) continue;
    ob->updateBounds(true);
    if (!hitBoxesTouch(ob->x1, ob->y1, ob->x2, ob->y2, bx1 - snap, by1 - snap, bx2 + snap,
                       by2 + snap))
      continue;
    if (shapeHits.line && !shapeHits.line(ob->xy, shapeType(*ob), points, snap)) continue;
    Thitrec* h = fhits->getitem(fhits->add());
    h->index = i;
    h->obType = ob->fobtype;
    h->tag = reinterpret_cast<intptr_t>(this);
  }
  return fhits->count() > 0;
}

bool TgobArray::LineHit(const Txyvalues& points, double snap) {
  return LineHit(points, snap, defaultTypes());
}

bool TgobArray::PolyHit(const Txyvalues& ring, const TtypeSet& types) {
  return PolyHit(TpolyXyValues{ring}, types);
}

bool TgobArray::PolyHit(const Txyvalues& ring) {
  return PolyHit(ring, defaultTypes());
}

bool TgobArray::PolyHit(const TpolyXyValues& parts, const TtypeSet& types) {
  if (parts.empty() || parts[0].empty()) {
    fhits->clear();
    return false;
  }
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  getLineman().bounds(bx1, by1, bx2, by2, parts);
  return areaHit(
      3, bx1, by1, bx2, by2,
      [&](Tgob& ob) { return !shapeHits.poly || shapeHits.poly(ob.xy, shapeType(ob), parts); },
      types);
}

bool TgobArray::PolyHit(const TpolyXyValues& parts) {
  return PolyHit(parts, defaultTypes());
}

int32_t TgobArray::hitPolyOuterLoop(double x, double y) {
  TlineMan& lm = getLineman();
  const int32_t n = getcount();
  for (int32_t i = 0; i < n; ++i) {
    Tgob* ob = getItem(i);
    if (!ob || ob->fobtype != o_polyGon || ob->xy.empty()) continue;
    if (x < ob->x1 || x > ob->x2 || y < ob->y1 || y > ob->y2) continue;
    if (lm.inLoop(x, y, ob->xy[0])) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
int32_t TgobArray::FindFromDataValue(int32_t code, const std::string& text) {
  for (size_t i = 0; i < a.size(); ++i) {
    const Tgob* ob = a[i];
    if (!ob) continue;
    bool match = false;
    if (code == col_caption)
      match = ob->fcaption == text;
    else if (code == col_id)
      match = ob->fid == text;
    else if (code == col_stylenum)
      match = std::to_string(ob->styleNumber) == text;
    else if (code >= 0)
      match = size_t(code) < ob->fdataList.size() &&
              (ob->isnull(code) ? std::string_view() : ob->fdataList.at(size_t(code))) == text;
    if (match) return int32_t(i);
  }
  return -1;
}

int32_t TgobArray::FindFromDataValue(const std::string& columnName, const std::string& text) {
  const int32_t code = gobColIndex(this, columnName);
  return code == col_none ? -1 : FindFromDataValue(code, text);
}

int32_t TgobArray::findParent(const Tgob& ob) const {
  if (ob.parentuid == 0) return -1;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] && a[i] != &ob && a[i]->uid == ob.parentuid) return int32_t(i);
  return -1;
}

bool TgobArray::findChildren(const Tgob& ob, TiList& list) const {
  list.clear();
  if (ob.uid != 0)
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] && a[i] != &ob && a[i]->parentuid == ob.uid) list.push_back(int32_t(i));
  return !list.empty();
}

void TgobArray::setCaption(Tgob& ob, const std::string& templ) {
  Tos& o = createOs();
  std::string s = templ;
  size_t pos = 0;
  while (true) {
    const size_t open = s.find('[', pos);
    if (open == std::string::npos) break;
    const size_t close = s.find(']', open + 1);
    if (close == std::string::npos) break;
    const std::string field = s.substr(open + 1, close - open - 1);
    const std::string bare = withoutBlanks(field);
    std::string value;
    bool known = true;
    if (bare == "#") {
      value = std::to_string(ob.index);
    } else if (bare.size() > 1 && bare[0] == '#' && (bare[1] == '+' || bare[1] == '-')) {
      const int32_t k = o.StrToInt(bare.substr(2));
      value = std::to_string(int64_t(ob.index) + (bare[1] == '+' ? k : -int64_t(k)));
    } else if (bare == "#area") {
      value = o.DoubleToStr(ob.getarea(), 2);
    } else if (bare == "#hectares") {
      value = o.DoubleToStr(ob.getarea() / 10000.0, 2);
    } else if (!bare.empty() && bare[0] == '#') {
      value = bare.substr(1);
    } else if (const int32_t c = getColumns().indexOf(field); c >= 0) {
      value = ob.getcol(c);
    } else if (field == "caption") {
      value = ob.fcaption;
    } else if (field == "id") {
      value = ob.fid;
    } else if (field == "style number") {
      value = std::to_string(ob.styleNumber);
    } else {
      known = false;
    }
    if (!known) {
      pos = close + 1;
      continue;
    }
    s.replace(open, close - open + 1, value);
    pos = open + value.size();
  }
  ob.fcaption = s;
}

} // namespace korvane
