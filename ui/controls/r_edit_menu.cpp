// Menu-item trees and the owner-drawn pop-up menu: TmenuItem3 (add, insert,
// getMi, clear, find) and TpopUpMenu3 (add, clear, PopUp, measureItem,
// drawItem, shownCaption).
#include <algorithm>
#include <cmath>

#include "foundation/r_os_blend.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/menus.h"
#include "ui/controls/r_edit.h"

namespace korvane {

// ---------------------------------------------------------------------------
// TmenuItem3

TmenuItem3* TmenuItem3::add(const std::string& text, int64_t anId) {
  if (!onPopulate) id = 0;
  auto child = std::make_unique<TmenuItem3>();
  child->parent = this;
  child->id = anId;
  child->topid = topid;
  child->caption = text;
  child->enabled = !(text == "-" || anId < 0);
  items.push_back(std::move(child));
  return items.back().get();
}

TmenuItem3* TmenuItem3::insert(int32_t index, const std::string& text, int32_t anId) {
  auto saved = std::move(onPopulate);
  onPopulate = nullptr;
  TmenuItem3* c = add(text, anId);
  onPopulate = std::move(saved);
  id = 0;
  const int32_t at = std::clamp(index, 0, count() - 1);
  std::rotate(items.begin() + at, items.end() - 1, items.end());
  return c;
}

TmenuItem3* TmenuItem3::getMi(int32_t index) const {
  return index >= 0 && index < count() ? items[size_t(index)].get() : nullptr;
}

void TmenuItem3::clear() {
  boolValue = nullptr;
  items.clear();
}

TmenuItem3* TmenuItem3::find(int64_t anId) {
  if (id == anId) return this;
  for (auto& c : items)
    if (TmenuItem3* f = c->find(anId)) return f;
  return nullptr;
}

// ---------------------------------------------------------------------------
// TpopUpMenu3

TpopUpMenu3::TpopUpMenu3(Tcontrol* owner)
    : TZQcontrol(owner), menu(std::make_unique<TPopupMenu>()),
      root(std::make_unique<TmenuItem3>()) {
  SetBounds(-500, 500, 100, 100);
  Hide();
  defaultBackColour = 0xF5F5F5;
  menu->Font.Name = osScreen().fontname();
  menu->Font.SetSize(osScreen().fontsize());
}

TpopUpMenu3::~TpopUpMenu3() = default;

TmenuItem3* TpopUpMenu3::add(const std::string& text, int64_t anId) {
  TmenuItem3* c = root->add(text, anId);
  c->backcolour = defaultBackColour;
  return c;
}

void TpopUpMenu3::clear() {
  root->clear();
  menu = std::make_unique<TPopupMenu>();
  menu->Font.Name = osScreen().fontname();
  menu->Font.SetSize(osScreen().fontsize());
}

std::string TpopUpMenu3::shownCaption(const std::string& text) {
  const std::string& docs = osFiles().documents;
  if (docs.size() > 1 && text.size() > docs.size() && text.compare(0, docs.size(), docs) == 0)
    return "Documents\\" + text.substr(docs.size());
  return text;
}

void TpopUpMenu3::build(TMenuItem& into, TmenuItem3& node) {
  for (auto& c : node.items) {
    TMenuItem* e = into.Add(c->caption, c->count() > 0 ? 0 : int32_t(c->id));
    if (c->count() > 0) c->id = 0;
    e->OwnerDraw = true;
    e->Enabled = c->enabled;
    e->Tag = intptr_t(c.get());
    if (c->count() > 0) build(*e, *c);
  }
}

bool TpopUpMenu3::PopUp(int32_t x, int32_t y) {
  return PopUp(x, y, root.get());
}

bool TpopUpMenu3::PopUp(int32_t x, int32_t y, TmenuItem3* tree) {
  fsel = nullptr;
  result = 0;
  if (!tree) return false;
  if (tree->onPopulate) tree->onPopulate(tree);
  if (tree->count() == 0) return false;
  // A menu object popped up again is filled anew.
  menu = std::make_unique<TPopupMenu>();
  menu->Font.Name = osScreen().fontname();
  menu->Font.SetSize(osScreen().fontsize());
  build(menu->Items, *tree);
  menu->onMeasureItem = [this](TPopupMenu&, TMenuItem& it, int32_t& w, int32_t& h) {
    if (auto* n = reinterpret_cast<TmenuItem3*>(it.Tag)) measureItem(*n, w, h);
  };
  menu->onDrawItem = [this](TPopupMenu&, TMenuItem& it, Tcanvas& cv, const TRect& r,
                            TOwnerDrawState st) {
    if (auto* n = reinterpret_cast<TmenuItem3*>(it.Tag))
      drawItem(*n, cv, r, (st & odSelected) != 0);
  };
  menu->onPopup = [this](TPopupMenu&) {
    if (onPopup) onPopup(this);
  };
  if (rightAlign) {
    int32_t w = 0;
    for (auto& c : tree->items) {
      int32_t iw = 0, ih = 0;
      measureItem(*c, iw, ih);
      w = std::max(w, iw);
    }
    x -= w;
  }
  Tform* active = Application().ActiveForm();
  if (active) Application().SendMessage(active->Handle(), CM_ENTER_MENU_LOOP, 0, 0);
  result = menu->Track(x, y);
  active = Application().ActiveForm();
  if (active) Application().SendMessage(active->Handle(), CM_EXIT_MENU_LOOP, 0, 0);
  if (result == 0) return false;
  fsel = tree->find(result);
  return true;
}

bool TpopUpMenu3::PopUp(Tcontrol* button) {
  if (!button) return false;
  const TPoint p = button->ClientToScreen(TPoint{0, button->Height()});
  return PopUp(p.x, p.y);
}

bool TpopUpMenu3::PopUpRight(Tcontrol* button) {
  if (!button) return false;
  const TPoint p = button->ClientToScreen(TPoint{button->Width(), 0});
  return PopUp(p.x, p.y);
}

void TpopUpMenu3::measureItem(TmenuItem3& node, int32_t& width, int32_t& height) {
  Tbitmap scratch(4, 4);
  Tcanvas& cv = scratch.Canvas();
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(osScreen().fontsize());
  cv.Font.Style = node.bold ? fsBold : 0;
  if (node.caption == "-") {
    width = osScreen().gp(12);
    height = osScreen().gp(6);
  } else {
    width = cv.TextWidth(shownCaption(node.caption)) + osScreen().gp(12);
    if (!node.prompt.empty()) width += osScreen().gp(8) + cv.TextWidth(node.prompt);
    height = int32_t(std::nearbyint(1.2 * cv.TextHeight("Ay")));
  }
  if (onMeasureItem) {
    pendingwidth = width;
    pendingheight = height;
    pendingItem = &node;
    onMeasureItem(this);
    width = pendingwidth;
    height = pendingheight;
  }
}

void TpopUpMenu3::drawItem(TmenuItem3& node, Tcanvas& cv, const TRect& box, bool underPointer) {
  const bool separator = node.caption == "-";
  const bool heading = node.id < 0;
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(osScreen().fontsize());
  cv.Font.Style = node.bold ? fsBold : 0;
  int32_t back = 0, text = 0;
  const bool selLook = (underPointer && !separator && !heading) || node.selected || node.highlit;
  if (selLook) {
    // highlit is the lighter look unless the row is selected or under the pointer.
    const bool light = node.highlit && !node.selected && !underPointer;
    back = light ? osBlend().FadeColour(osBlend().selColour, 0xFFFFFF, 50) : osBlend().selColour;
    text = 0xFFFFFF;
  } else if (node.enabled || separator) {
    back = node.backcolour;
    text = node.fontcolour;
  } else if (heading) {
    back = 0x000080;
    text = 0xFFFFFF;
  } else {
    back = node.specialColour ? node.specialColour : osBlend().FadeColour(defaultBackColour, 0, 1);
    text = 0xAAAAAA;
  }
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = back;
  cv.FillRect(box);
  if (separator) {
    const int32_t my = (box.top + box.bottom) / 2;
    cv.Pen.Color = 0x808080;
    cv.Pen.Style = psSolid;
    cv.Pen.Width = 1;
    cv.MoveTo(box.left, my);
    cv.LineTo(box.right, my);
    return;
  }
  cv.Brush.Style = bsClear;
  cv.Font.Color = text;
  pendingCaption = node.caption;
  if (onDrawItem) {
    pendingItem = &node;
    pendingBox = box;
    pendingCanvas = &cv;
    cv.Font.Name = osScreen().fontname();
    cv.Font.SetSize(osScreen().fontsize());
    cv.Font.Style = 0;
    onDrawItem(this);
  }
  const std::string shown = shownCaption(pendingCaption);
  int32_t cw = 0;
  if (!shown.empty()) {
    const TSize e = cv.TextExtent(shown);
    cv.TextOut(box.left + osScreen().gp(6), (box.top + box.bottom - e.cy) / 2, shown);
    cw = e.cx;
  }
  if (!node.prompt.empty()) {
    if (node.enabled) cv.Font.Color = selLook ? 0xC0C0C0 : 0xFF0000;
    const TSize e = cv.TextExtent(node.prompt);
    cv.TextOut(box.left + osScreen().gp(12) + cw, (box.top + box.bottom - e.cy) / 2, node.prompt);
  }
}

} // namespace korvane
