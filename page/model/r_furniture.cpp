// Page boxes and the tree: panel defaults, page coordinates, resizing under
// anchors, types, adding, moving and deleting, stacking order, numbering,
// re-parenting and snapping. Every walk over the tree uses an explicit
// stack, so a page nested 100,000 deep is walked, numbered and freed
// without deep recursion.
#include <algorithm>
#include <cmath>

#include "graphics/r_view.h"
#include "page/model/r_furniture.h"
#include "coords/r_LL.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_scaleBar.h"
#include "page/model/r_legend.h"
#include "page/model/r_textBox.h"
#include "styles/r_polyRaster.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

namespace {

constexpr Tanchor kFurnRight = anchor_tr | anchor_br, kFurnLeft = anchor_tl | anchor_bl;
constexpr Tanchor kFurnBottom = anchor_br | anchor_bl, kFurnTop = anchor_tl | anchor_tr;

// Rounds halves to even, as every rounding of the page does.
double furnRound(double v) {
  return std::nearbyint(v);
}

} // namespace

// ---------------------------------------------------------------- TpanelData

r_furniture::TpanelData::TpanelData() : TzqObject("") {
  clear();
}

void r_furniture::TpanelData::clear() {
  fanchor = anchor_tl;
  colour = 0xFFFFFF;
  linecolour = -1;
  opacity = 100;
  uid = 0;
  arrowType = 3;
  linewidth = 0.2;
  fwidth = 100;
  fheight = 100;
  edges = 30;
  realsize = false;
  leftmm = 10;
  topmm = 10;
  marginmm = 0;
  arrowSizemm = 4.0;
  arrowLineMM = 0.6;
  filename.clear();
}

// ---------------------------------------------------------------- Tpageitem

Tpageitem::Tpageitem() = default;

Tpageitem::~Tpageitem() {
  clear();
}

void Tpageitem::clear() {
  r_furniture::TpanelData::clear();
  // Children are freed leaf-first from a worklist, never by nested destructors.
  std::vector<std::unique_ptr<Tpageitem>> work;
  for (auto& c : a) work.push_back(std::move(c));
  a.clear();
  while (!work.empty()) {
    std::unique_ptr<Tpageitem> b = std::move(work.back());
    work.pop_back();
    for (auto& c : b->a) work.push_back(std::move(c));
    b->a.clear();
  }
  arrowUsed = false;
  fixedwidth = false;
  arrowx = arrowy = arrowxmm = arrowymm = 0;
  arrowCurve = 0;
}

int32_t Tpageitem::indexOf(const Tpageitem* p) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].get() == p) return int32_t(i);
  return -1;
}

void Tpageitem::exchange(int32_t i, int32_t j) {
  std::swap(a[size_t(i)], a[size_t(j)]);
}

std::unique_ptr<Tpageitem> Tpageitem::detach(int32_t index) {
  std::unique_ptr<Tpageitem> b = std::move(a[size_t(index)]);
  a.erase(a.begin() + index);
  return b;
}

bool Tpageitem::sendToBack(Tpageitem* p) {
  const int32_t i = indexOf(p);
  if (i <= 0) return false;
  auto b = detach(i);
  a.insert(a.begin(), std::move(b));
  if (furniture) furniture->checkParents();
  return true;
}

bool Tpageitem::bringToFront(Tpageitem* p) {
  const int32_t i = indexOf(p);
  if (i < 0 || i == getCount() - 1) return false;
  auto b = detach(i);
  a.push_back(std::move(b));
  if (furniture) furniture->checkParents();
  return true;
}

bool Tpageitem::sendBackOne(Tpageitem* p) {
  const int32_t i = indexOf(p);
  if (i <= 0) return false;
  exchange(i, i - 1);
  if (furniture) furniture->checkParents();
  return true;
}

bool Tpageitem::bringForwardOne(Tpageitem* p) {
  const int32_t i = indexOf(p);
  if (i < 0 || i == getCount() - 1) return false;
  exchange(i, i + 1);
  if (furniture) furniture->checkParents();
  return true;
}

double Tpageitem::getx() {
  if (centreH && parent) leftmm = (parent->fwidth - fwidth) / 2;
  double x = leftmm;
  for (Tpageitem* b = parent; b; b = b->parent) x += b->leftmm;
  return x;
}

double Tpageitem::gety() {
  if (centreV && parent) topmm = (parent->fheight - fheight) / 2;
  double sum = topmm;
  Tpageitem* top = this;
  for (Tpageitem* b = parent; b; b = b->parent) {
    sum += b->topmm;
    top = b;
  }
  return top->fheight - sum;
}

void Tpageitem::setx(double value) {
  if (centreH) return;
  double sum = 0;
  for (Tpageitem* b = parent; b; b = b->parent) sum += b->leftmm;
  leftmm = value - sum;
}

void Tpageitem::sety(double value) {
  if (centreV) return;
  double sum = 0;
  Tpageitem* top = this;
  for (Tpageitem* b = parent; b; b = b->parent) {
    sum += b->topmm;
    top = b;
  }
  topmm = top->fheight - value - sum;
}

// Applies a change of this box's width (or height) to its children, and
// theirs, with a worklist: a child anchored on both sides stretches by the
// same amount (to no less than 1 mm), one anchored on the far side only moves.
void Tpageitem::stretch(double delta, bool horizontal) {
  std::vector<std::pair<Tpageitem*, double>> work{{this, delta}};
  while (!work.empty()) {
    auto [b, d] = work.back();
    work.pop_back();
    for (auto& up : b->a) {
      Tpageitem* c = up.get();
      const Tanchor far = horizontal ? kFurnRight : kFurnBottom;
      const Tanchor nearSide = horizontal ? kFurnLeft : kFurnTop;
      if (!(c->fanchor & far)) continue;
      if (c->fanchor & nearSide) {
        double& size = horizontal ? c->fwidth : c->fheight;
        const double old = size;
        size = std::max(1.0, old + d);
        if (size != old) work.push_back({c, size - old});
        c->changingAspect = true; // its own aspect follows below, once
        if (c->aspect > 0 && !c->fixedwidth) {
          if (horizontal)
            c->setheight(c->fwidth / c->aspect);
          else
            c->setwidth(c->fheight * c->aspect);
        }
        c->changingAspect = false;
      } else {
        (horizontal ? c->leftmm : c->topmm) += d;
      }
    }
  }
}

void Tpageitem::setwidth(double value) {
  const double delta = value - fwidth;
  fwidth = value;
  stretch(delta, true);
  if (aspect > 0 && !fixedwidth && !changingAspect) {
    changingAspect = true;
    setheight(fwidth / aspect);
    changingAspect = false;
  }
}

void Tpageitem::setheight(double value) {
  const double delta = value - fheight;
  fheight = value;
  stretch(delta, false);
  if (aspect > 0 && !fixedwidth && !changingAspect) {
    changingAspect = true;
    setwidth(fheight * aspect);
    changingAspect = false;
  }
}

TRect Tpageitem::screenBox(const Tview& view) {
  const double x = getx(), y = gety();
  TRect r;
  view.screenXY(x / 1000, y / 1000, r.left, r.top);
  view.screenXY((x + fwidth) / 1000, (y - fheight) / 1000, r.right, r.bottom);
  if (arrowxmm != 0 || arrowymm != 0 || arrowx != 0 || arrowy != 0)
    view.screenXY((x + fwidth / 2 + arrowxmm) / 1000, (y - fheight / 2 + arrowymm) / 1000, arrowXi,
                  arrowYi);
  else
    arrowXi = arrowYi = -100;
  return r;
}

TRect Tpageitem::innerBox(const Tview& view) {
  const double x = getx(), y = gety();
  double l = std::max(marginmm, leftMargin4), t = std::max(marginmm, topMargin4);
  double r = std::max(marginmm, rightMargin4), b = std::max(marginmm, bottomMargin4);
  if (mapData && ftype == t_map) l = t = r = b = mapData->marginmm(); // the collar's width
  TRect out;
  view.screenXY((x + l) / 1000, (y - t) / 1000, out.left, out.top);
  view.screenXY((x + fwidth - r) / 1000, (y - fheight + b) / 1000, out.right, out.bottom);
  return out;
}

void Tpageitem::setType(int32_t value) {
  recordLines.clear();
  ftype = value;
  mapData.reset();
  scaleData.reset();
  northData.reset();
  textData.reset();
  rtfData.reset();
  if (value == t_text) textData = std::make_unique<Ttextdata>();
  if (value == t_rtf || value == t_image) {
    rtfData = std::make_unique<TrtfData>();
    rtfData->itemtype = value;
  }
  if (value == t_map) {
    fanchor = 15;
    mapData = std::make_unique<Tmapdata>();
    mapData->p = this;
  }
  if (value == t_scale) scaleData = std::make_unique<TscaleData>();
  if (value == t_north) northData = std::make_unique<Tnorthdata>();
  if (value == t_rtf || value == t_image || value == t_text || value == t_legend || value == t_doc)
    marginmm = 2.0;
}

int32_t Tpageitem::add() {
  auto b = std::make_unique<Tpageitem>();
  b->parent = this;
  b->furniture = furniture;
  a.push_back(std::move(b));
  if (furniture && !furniture->loading) furniture->renumber();
  return getCount() - 1;
}

int32_t Tpageitem::add(int32_t itemType) {
  const int32_t i = add();
  a[size_t(i)]->setType(itemType);
  return i;
}

int32_t Tpageitem::add(Tpageitem* p) {
  // A box never goes under itself or its own sub-tree.
  for (const Tpageitem* q = this; q; q = q->parent)
    if (q == p) return -1;
  std::unique_ptr<Tpageitem> b;
  if (p->parent) {
    const int32_t i = p->parent->indexOf(p);
    if (i < 0) return -1;
    b = p->parent->detach(i);
  } else {
    b.reset(p); // a box of no tree: this box takes it over
  }
  b->parent = this;
  b->furniture = furniture;
  a.push_back(std::move(b));
  if (furniture && !furniture->loading) furniture->renumber();
  return getCount() - 1;
}

void Tpageitem::delete_(int32_t index) {
  if (index < 0 || index >= getCount()) return;
  Tfurniture* f = furniture;
  auto b = detach(index);
  if (f && f->fselected && f->fselected != f->root.get()) {
    // a selection inside the freed sub-tree falls back to the paper
    for (Tpageitem* q = f->fselected; q; q = q->parent)
      if (q == b.get()) {
        f->fselected = f->root.get();
        break;
      }
  }
  b.reset();
  if (f) f->renumber();
}

void Tpageitem::delete_(Tpageitem* p) {
  delete_(indexOf(p));
}

bool Tpageitem::isContained(Tpageitem* p) {
  const double x = getx(), y = gety(), px = p->getx(), py = p->gety();
  return px >= x && px + p->fwidth <= x + fwidth && py <= y && py - p->fheight >= y - fheight;
}

bool Tpageitem::getArrow() const {
  const bool kind =
      ftype == t_blank || ftype == t_rtf || ftype == t_text || ftype == t_image || ftype == t_doc;
  return kind && (arrowxmm != 0 || arrowymm != 0 || arrowx != 0 || arrowy != 0);
}

void Tpageitem::setArrow(bool value) {
  const bool kind =
      ftype == t_blank || ftype == t_rtf || ftype == t_text || ftype == t_image || ftype == t_doc;
  if (!kind) value = false;
  if (value) {
    if (arrowxmm == 0 && arrowymm == 0 && arrowx == 0 && arrowy == 0) {
      arrowxmm = fwidth;
      arrowymm = 0;
      arrowCurve = 0;
    }
  } else {
    arrowxmm = arrowymm = arrowx = arrowy = 0;
    arrowCurve = 0;
  }
  arrowUsed = value;
}

// ---------------------------------------------------------------- Tfurniture: tree

std::function<double()> Tfurniture::paperWidthMM;
std::function<double()> Tfurniture::paperHeightMM;
std::function<int64_t()> Tfurniture::bitmapLimit;
std::function<bool(TdibSection&, const std::string&, double, double, double, std::string&)>
    Tfurniture::printBitmap;

Tfurniture::Tfurniture() : TzqObject("") {
  root = std::make_unique<Tpageitem>();
  root->furniture = this;
  fselected = root.get();
  LoadNewpage();
}

Tfurniture::~Tfurniture() = default;

TlatLong& Tfurniture::pageLL() {
  if (!LL) {
    LL = std::make_unique<TlatLong>();
    LL->setcode(projectionCode);
  } else if (LL->fcode != projectionCode) {
    LL->setcode(projectionCode);
  }
  return *LL;
}

void Tfurniture::UpdateMapViews() {
  mapViews.clear();
  fmainMap = -1;
  for (Tpageitem* b : preorder(root.get())) {
    if (b->ftype != t_map || !b->mapData) continue;
    Tmapdata& m = *b->mapData;
    if (projectView && !m.specifyCentre) {
      m.centrex = projectView->centrex;
      m.centrey = projectView->centrey;
    }
    if (projectView && !m.specifyScale && projectView->scale() > 0) m.scale = projectView->scale();
    TboxRecPlus r;
    m.getExtent(b->fwidth, b->fheight, r.left, r.bottom, r.right, r.top);
    r.x = b->getx();
    r.y = b->gety();
    r.widthmm = b->fwidth;
    r.heightmm = b->fheight;
    r.centrex = m.centrex;
    r.centrey = m.centrey;
    r.scale = m.scale;
    r.p = b;
    mapViews.push_back(r);
    if (fmainMap < 0 || r.widthmm > mapViews[size_t(fmainMap)].widthmm ||
        r.heightmm > mapViews[size_t(fmainMap)].heightmm)
      fmainMap = int32_t(mapViews.size()) - 1;
  }
  if (const TboxRecPlus* mm = mainMap()) {
    double tn = 0;
    const std::vector<Tpageitem*> all = preorder(root.get());
    if (std::any_of(all.begin(), all.end(), [](Tpageitem* b) { return b->ftype == t_north; })) {
      tn = pageLL().TrueNorthBearing(mm->centrex, mm->centrey);
      if (!std::isfinite(tn)) tn = 0;
    }
    for (Tpageitem* b : all)
      if (b->ftype == t_north && b->northData) {
        b->northData->centrex = mm->centrex;
        b->northData->centrey = mm->centrey;
        b->northData->trueNorth = tn;
      }
    scaleForLegend = mm->scale;
  } else {
    scaleForLegend = 10000;
  }
}

void Tfurniture::parentScalebars() {
  const std::vector<Tpageitem*> boxes = preorder(root.get());
  for (Tpageitem* s : boxes) {
    if (s->ftype != t_scale || !s->scaleData) continue;
    s->scaleData->mapdata = nullptr;
    double best = 2147483647.0;
    for (Tpageitem* m : boxes) {
      if (m->ftype != t_map || !m->mapData) continue;
      const double dx = s->leftmm < m->leftmm               ? m->leftmm - s->leftmm
                        : s->leftmm > m->leftmm + m->fwidth ? s->leftmm - m->leftmm - m->fwidth
                                                            : 0;
      const double dy = s->topmm < m->topmm                ? m->topmm - s->topmm
                        : s->topmm > m->topmm + m->fheight ? s->topmm - m->topmm - m->fheight
                                                           : 0;
      const double d = std::hypot(dx, dy);
      if (!s->scaleData->mapdata || d < best) {
        best = d;
        s->scaleData->mapdata = m->mapData.get();
      }
      if (d == 0) break;
    }
  }
}

void Tfurniture::setsel(Tpageitem* p) {
  fselected = p;
  if (onSelChange) onSelChange(this);
}

std::vector<Tpageitem*> Tfurniture::preorder(Tpageitem* from, bool withFrom) const {
  std::vector<Tpageitem*> out;
  if (!from) return out;
  std::vector<Tpageitem*> stack;
  if (withFrom)
    stack.push_back(from);
  else
    for (size_t i = from->a.size(); i-- > 0;) stack.push_back(from->a[i].get());
  while (!stack.empty()) {
    Tpageitem* b = stack.back();
    stack.pop_back();
    out.push_back(b);
    for (size_t i = b->a.size(); i-- > 0;) stack.push_back(b->a[i].get());
  }
  return out;
}

void Tfurniture::renumber() {
  int32_t n = 0;
  for (Tpageitem* b : preorder(root.get(), true)) b->id = n++;
}

void Tfurniture::checkParent(Tpageitem* p) {
  if (!p || p == root.get()) return;
  Tpageitem* best = root.get();
  const std::vector<Tpageitem*> all = preorder(root.get());
  for (size_t i = 0; i < all.size(); ++i) {
    Tpageitem* b = all[i];
    if (b == p) { // leave out p's own sub-tree
      size_t j = i + 1;
      while (j < all.size()) {
        bool inside = false;
        for (Tpageitem* q = all[j]->parent; q; q = q->parent)
          if (q == p) {
            inside = true;
            break;
          }
        if (!inside) break;
        ++j;
      }
      i = j - 1;
      continue;
    }
    if (b->isContained(p)) best = b;
  }
  if (best == p->parent) return;
  const double x = p->getx(), y = p->gety();
  p->leftmm = x - best->getx();
  p->topmm = best->gety() - y;
  best->add(p);
}

void Tfurniture::checkParents() {
  Tpageitem* r = root.get();
  if (r->a.empty()) return;
  struct Entry {
    Tpageitem* p;
    size_t parent; // index into the list; paper: the root
    double x, y;   // left edge from the paper's left, top edge from the paper's top, mm
    double area, parentarea;
  };
  constexpr size_t paper = size_t(-1);
  const std::vector<Tpageitem*> all = preorder(r);
  std::vector<Entry> list;
  list.reserve(all.size());
  for (Tpageitem* b : all)
    list.push_back({b, paper, b->getx(), r->fheight - b->gety(), b->fwidth * b->fheight,
                    r->fwidth * r->fheight});
  auto contains = [](const Entry& outer, const Entry& inner) {
    return inner.x >= outer.x && inner.x + inner.p->fwidth <= outer.x + outer.p->fwidth &&
           inner.y >= outer.y && inner.y + inner.p->fheight <= outer.y + outer.p->fheight;
  };
  auto same = [](const Entry& u, const Entry& v) {
    return u.x == v.x && u.y == v.y && u.p->fwidth == v.p->fwidth && u.p->fheight == v.p->fheight;
  };
  // Each box but the first takes the smallest box containing it. Boxes
  // contain each other only when their rectangles are the same, so letting
  // such a box be the parent only of those after it in pre-order leaves no
  // cycle.
  for (size_t e = 1; e < list.size(); ++e)
    for (size_t i = 0; i < list.size(); ++i) {
      if (i == e || (i > e && same(list[i], list[e]))) continue;
      if (list[e].parentarea > list[i].area && contains(list[i], list[e])) {
        list[e].parent = i;
        list[e].parentarea = list[i].area;
      }
    }
  // Take every box out of its parent without freeing it, then attach each to
  // its new parent in list order, so child order follows the list.
  std::vector<std::unique_ptr<Tpageitem>> byEntry(list.size());
  {
    std::vector<std::pair<Tpageitem*, size_t>> idx(list.size());
    for (size_t e = 0; e < list.size(); ++e) idx[e] = {list[e].p, e};
    std::sort(idx.begin(), idx.end());
    auto take = [&](std::vector<std::unique_ptr<Tpageitem>>& kids) {
      for (auto& up : kids) {
        auto it = std::lower_bound(idx.begin(), idx.end(), std::make_pair(up.get(), size_t(0)));
        byEntry[it->second] = std::move(up);
      }
      kids.clear();
    };
    take(r->a);
    for (Tpageitem* b : all) take(b->a);
  }
  for (size_t e = 0; e < list.size(); ++e) {
    Tpageitem* t = list[e].parent == paper ? r : list[list[e].parent].p;
    byEntry[e]->parent = t;
    t->a.push_back(std::move(byEntry[e]));
  }
  // Offsets from the new parents, parents first so their own are final.
  std::vector<std::pair<Tpageitem*, size_t>> idx(list.size());
  for (size_t e = 0; e < list.size(); ++e) idx[e] = {list[e].p, e};
  std::sort(idx.begin(), idx.end());
  for (Tpageitem* b : preorder(r)) {
    const Entry& en =
        list[std::lower_bound(idx.begin(), idx.end(), std::make_pair(b, size_t(0)))->second];
    b->leftmm = en.x - b->parent->getx();
    b->topmm = en.y - (r->fheight - b->parent->gety());
  }
  renumber();
}

void Tfurniture::Updatesnap(Tpageitem* p) {
  if (snapGrid == 0 || !p) return;
  for (Tpageitem* b : preorder(p, true)) {
    b->leftmm = furnRound(b->leftmm / snapGrid) * snapGrid;
    b->topmm = furnRound(b->topmm / snapGrid) * snapGrid;
    if (b != root.get()) {
      b->setwidth(furnRound(b->fwidth / snapGrid) * snapGrid);
      b->setheight(furnRound(b->fheight / snapGrid) * snapGrid);
    }
  }
}

int32_t Tfurniture::over(const Tview& view, Tpageitem*& p) {
  const int32_t x = view.cursorx, y = view.cursory;
  auto test = [&](Tpageitem* b) {
    const TRect r0 = b->screenBox(view);
    const TRect r{r0.left - 3, r0.top - 3, r0.right + 3, r0.bottom + 3};
    auto in = [](const TRect& q, int32_t px, int32_t py) {
      return px >= q.left && px < q.right && py >= q.top && py < q.bottom;
    };
    int32_t code = 0;
    if (in(r, x, y)) {
      if (in(r0, x, y)) code = 1;
      if (b != root.get()) {
        const TRect r1{r0.left + 3, r0.top + 3, r0.right - 3, r0.bottom - 3};
        if (x < r1.left) code += 2;
        if (y < r1.top) code += 4;
        if (x > r1.right) code += 8;
        if (y > r1.bottom) code += 16;
      }
    } else if (std::abs(x - b->arrowXi) < 4 && std::abs(y - b->arrowYi) < 4) {
      code = 33;
    }
    return code;
  };
  // Tests b, then b's children in order with the same rule, deepest last.
  auto descend = [&](Tpageitem* b, int32_t code) {
    p = b;
    std::vector<Tpageitem*> stack{b};
    while (!stack.empty()) {
      Tpageitem* q = stack.back();
      stack.pop_back();
      for (size_t i = q->a.size(); i-- > 0;) {
        Tpageitem* c = q->a[i].get();
        const int32_t cc = test(c);
        if (cc > 0) {
          code = cc;
          p = c;
          stack.clear();
          // the last child hit wins: continue in it
          stack.push_back(c);
          break;
        }
      }
    }
    return code;
  };
  int32_t code = test(root.get());
  if (code == 0) {
    for (auto& c : root->a) {
      code = test(c.get());
      if (code > 0) return descend(c.get(), code);
    }
    p = nullptr;
    return 0;
  }
  return descend(root.get(), code);
}

void Tfurniture::LoadNewpage() {
  root->clear();
  root->id = 0;
  root->fwidth = paperHeightMM ? paperHeightMM() : 297.0;
  root->fheight = paperWidthMM ? paperWidthMM() : 210.0;
  root->leftmm = root->topmm = 0;
  fselected = root.get();
}

} // namespace korvane
