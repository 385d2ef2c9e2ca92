// The two-level tree list: rows from the tree, clicks that open, close and
// select, and the drawing of group and sub-item rows.
#include "ui/frame/r_treeList.h"

#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"

namespace korvane {

namespace {
constexpr int32_t treeGroupStep = 100000; // row id of group g: g x 100000
} // namespace

TtreeList::TtreeList(Tcontrol* owner) : TlistBox(owner) {
  fownTree = std::make_unique<TtreeStrings>();
  tree = fownTree.get();
  hideFocusRect = true;
  Tcontrol::onClick = [this](Tcontrol&) { doSelect(); };
  onDrawItem = [this](TListBox&, int32_t index, const TRect& r, TOwnerDrawState st) {
    drawRow(index, r, st);
  };
}

TtreeList::~TtreeList() {
  if (fowned) clear();
  SetParent(nullptr);
}

void TtreeList::clear() {
  Clear();
  if (fowned) {
    fownSubs.clear();
    if (fownTree) fownTree->clear();
  }
  findex = -1;
  fsubIndex = -1;
  fitemindex = -1;
  lastItemIndex = -1;
}

void TtreeList::setTree(TtreeStrings* value) {
  Clear();
  fownSubs.clear();
  fownTree.reset();
  fowned = false;
  tree = value;
  findex = fsubIndex = fitemindex = lastItemIndex = -1;
  refresh();
}

void TtreeList::add(const std::string& name, std::unique_ptr<TStrings> sub) {
  if (!tree) return;
  TStrings* raw = sub.get();
  // A sub-list handed over here is kept by the list even for a caller's tree.
  fownSubs.push_back(std::move(sub));
  tree->push_back({name, raw});
}

TStrings* TtreeList::getSub(int32_t group) const {
  return tree && group >= 0 && group < int32_t(tree->size()) ? (*tree)[size_t(group)].sub : nullptr;
}

void TtreeList::setIndex(int32_t group, int32_t subIndex) {
  findex = group;
  fsubIndex = subIndex;
  fopen = group >= 0;
  refresh();
}

void TtreeList::refresh() {
  lastItemIndex = -1;
  fitemindex = -1;
  Clear();
  if (!tree) return;
  for (int32_t g = 0; g < int32_t(tree->size()); ++g) {
    const TtreeGroup& grp = (*tree)[size_t(g)];
    Add(grp.name, intptr_t(g) * treeGroupStep);
    if (g != findex || !fopen || !grp.sub || grp.sub->empty()) continue;
    const int32_t n = int32_t(grp.sub->size());
    for (int32_t k = 0; k < n; ++k) {
      const int32_t j = backwardSubList ? n - 1 - k : k;
      const int32_t row = Add((*grp.sub)[size_t(j)], intptr_t(g) * treeGroupStep + j + 1);
      if (j == fsubIndex) fitemindex = row;
    }
  }
}

std::string TtreeList::selected() const {
  if (!tree || findex < 0 || findex >= int32_t(tree->size())) return "";
  return (*tree)[size_t(findex)].name;
}

std::string TtreeList::subSelected() const {
  const TStrings* s = getSub(findex);
  if (!s || fsubIndex < 0 || fsubIndex >= int32_t(s->size())) return "";
  return (*s)[size_t(fsubIndex)];
}

void TtreeList::doSelect() {
  const int32_t r = ItemIndex();
  if (r < 0) return;
  fitemindex = r;
  if (lastItemIndex >= 0) InvalidateRect(ItemRect(lastItemIndex));
  lastItemIndex = r;
  const int64_t id = int64_t(Objects(r));
  fsubIndex = int32_t(id % treeGroupStep) - 1;
  if (fsubIndex >= 0) {
    InvalidateRect(ItemRect(r));
  } else {
    const int32_t g = int32_t(id / treeGroupStep);
    fitemindex = -1;
    fopen = g != findex || !fopen;
    findex = fopen ? g : -1;
    refresh();
  }
  if (onClick) onClick(this);
}

void TtreeList::drawRow(int32_t index, const TRect& r, TOwnerDrawState state) {
  Tcanvas* c = Canvas();
  if (!c) return;
  const int64_t id = int64_t(Objects(index));
  const bool group = id % treeGroupStep == 0;
  const TColorRef back =
      group ? colour : TColorRef(osBlend().FadeColour(int32_t(selcolour), int32_t(colour), 90));
  c->Brush.Color = back;
  c->Brush.Style = bsSolid;
  c->FillRect(r);
  c->Font.Color = clBlack;
  TColorRef textBack = back;
  if (!group && index == fitemindex) {
    textBack = selcolour;
    c->Font.Color = colour;
  }
  const std::string& text = Strings(index);
  const int32_t th = c->TextHeight("Ag");
  if (group) {
    const bool open = fopen && int32_t(id / treeGroupStep) == findex;
    c->Brush.Color =
        open ? TColorRef(osBlend().FadeColour(int32_t(selcolour), int32_t(colour), 70)) : back;
    c->FillRect({r.left + osScreen().gp(16), r.top, r.right, r.bottom});
    c->Brush.Style = bsClear;
    c->TextOut(r.left + osScreen().gp(20), r.top + (r.height() - th) / 2, text);
    c->Pen.Color = RGB(220, 220, 220);
    c->Pen.Style = psDot;
    c->MoveTo(r.left, r.top);
    c->LineTo(r.right, r.top);
    c->Pen.Style = psSolid;
    const int32_t m = osScreen().gp(5);
    int32_t h = r.height() - 2 * m;
    if (h % 2 == 0) ++h;
    const TRect box{r.left + m, r.top + m, r.left + m + h, r.top + m + h};
    c->Brush.Style = bsSolid;
    c->Brush.Color = colour;
    c->Pen.Color = clBlack;
    c->Rectangle(box);
    const int32_t cx = box.left + h / 2, cy = box.top + h / 2, d = osScreen().gp(2);
    c->MoveTo(cx - d, cy);
    c->LineTo(cx + d + 1, cy);
    if (!open) {
      c->MoveTo(cx, cy - d);
      c->LineTo(cx, cy + d + 1);
    }
  } else {
    c->Brush.Color = textBack;
    c->FillRect({r.left + osScreen().gp(26), r.top, r.right, r.bottom});
    c->Brush.Style = bsClear;
    c->TextOut(r.left + osScreen().gp(30), r.top + (r.height() - th) / 2, text);
  }
  c->Brush.Style = bsSolid;
  if (state & odFocused) c->FrameRect(r);
  defaultDraw(index, r);
}

} // namespace korvane
