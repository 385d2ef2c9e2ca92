// TMenuItem and TPopupMenu: the levels of an open menu, each a pop-up window
// with a view of its items; the first level's view holds the mouse for the
// whole track, so that every press on any window reaches it.
#include "platform/vcl/vcl_internal.h"

#include <algorithm>

#include "platform/vcl/menus.h"
#include "platform/vcl/screen.h"

namespace korvane {

namespace {
constexpr TColor kMnFace = 0xF0F0F0, kMnBorder = 0x979797, kMnSeparator = 0xD7D7D7;
constexpr int32_t kMnRowHeight = 22, kMnSeparatorHeight = 7, kMnPad = 24;
} // namespace

TMenuItem* TMenuItem::Add(const std::string& caption, int32_t command) {
  fitems.push_back(std::make_unique<TMenuItem>(caption, command));
  return fitems.back().get();
}

TMenuItem* TMenuItem::Items(int32_t index) const {
  return index >= 0 && index < Count() ? fitems[size_t(index)].get() : nullptr;
}

// ---------------------------------------------------------------------------

class TmenuView;

struct TPopupMenu::Impl {
  struct Level {
    TMenuItem* item = nullptr; // whose children this level shows
    Tform* window = nullptr;
    TmenuView* view = nullptr;
    std::vector<TRect> rows; // in the view's client pixels
    int32_t hot = -1;        // highlighted row
  };
  TPopupMenu* menu = nullptr;
  std::vector<Level> levels;
  bool tracking = false;
  // A press inside the menu was made during this track. A release chooses
  // only after one: the release of the press that opened the menu (a right
  // click on an object, a press on a button) is not a choice.
  bool pressedInside = false;
  int32_t result = 0;

  void openLevel(TMenuItem* item, TPoint at, TPoint alt);
  void closeFrom(size_t level);
  // The level and row under a screen point; false when on no level.
  bool hitTest(TPoint screen, int32_t& level, int32_t& row) const;
  void setHot(size_t level, int32_t row);
  void choose(size_t level, int32_t row);
  void end(int32_t value);
  void layout(Level& l, int32_t& width, int32_t& height);
};

class TmenuView : public Tcontrol {
public:
  TmenuView(Tcontrol* parent, TPopupMenu::Impl* owner, size_t level)
      : Tcontrol(parent), fowner(owner), flevel(level) {
    SetTabStop(true);
  }
  const char* ClassName() const override { return kMenuViewClass; }
  void Paint(Tcanvas& c) override;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;

private:
  TPopupMenu::Impl* fowner;
  size_t flevel;
};

void TPopupMenu::Impl::layout(Level& l, int32_t& width, int32_t& height) {
  TdibSection scratch(1, 1, 32);
  Tcanvas m(&scratch);
  m.Font = menu->Font;
  l.rows.clear();
  width = 60;
  int32_t y = 2;
  for (int32_t i = 0; i < l.item->Count(); ++i) {
    TMenuItem* it = l.item->Items(i);
    int32_t w = m.TextWidth(it->Caption) + 2 * kMnPad + 8;
    int32_t h = it->IsSeparator() ? kMnSeparatorHeight : kMnRowHeight;
    if (it->OwnerDraw && menu->onMeasureItem) menu->onMeasureItem(*menu, *it, w, h);
    width = std::max(width, w);
    l.rows.push_back({2, y, 0, y + h});
    y += h;
  }
  width += 4;
  for (TRect& r : l.rows) r.right = width - 2;
  height = y + 2;
}

void TPopupMenu::Impl::openLevel(TMenuItem* item, TPoint at, TPoint alt) {
  Level l;
  l.item = item;
  int32_t w = 0, h = 0;
  layout(l, w, h);
  // Kept on the screen: a level that would leave it opens at the other side.
  const TRect screen = Screen().DesktopRect();
  int32_t x = at.x, y = at.y;
  if (x + w > screen.right) x = std::max(alt.x - w, screen.left);
  if (y + h > screen.bottom) y = std::max(screen.bottom - h, screen.top);
  // A menu asked to open beyond the left or top edge (one right-aligned at a
  // point near the left edge) opens at that edge.
  x = std::max(x, screen.left);
  y = std::max(y, screen.top);
  const size_t index = levels.size();
  l.window = new Tform(TWindowKind::wkPopup);
  l.window->SetColor(kMnFace);
  l.view = new TmenuView(l.window, this, index);
  l.view->SetAlign(TAlign::alClient);
  l.window->SetBounds(x, y, w, h);
  levels.push_back(l);
  if (index > 0) {
    l.window->Show();
    // The desktop may give a new level the keyboard: its view takes the keys
    // there and acts on the whole track.
    l.window->SetActiveControl(l.view);
  }
}

void TPopupMenu::Impl::closeFrom(size_t level) {
  while (levels.size() > level) {
    Level l = levels.back();
    levels.pop_back();
    if (levels.empty()) {
      // The first level's window runs the modal loop; it goes with the menu.
      if (l.window) l.window->Hide();
      delete l.window;
    } else {
      delete l.window;
    }
  }
}

bool TPopupMenu::Impl::hitTest(TPoint screen, int32_t& level, int32_t& row) const {
  for (size_t k = levels.size(); k-- > 0;) {
    const Level& l = levels[k];
    if (!l.window || !l.window->Visible()) continue;
    const TPoint p = l.view->ScreenToClient(screen);
    if (!l.view->ClientRect().contains(p.x, p.y)) continue;
    level = int32_t(k);
    row = -1;
    for (size_t i = 0; i < l.rows.size(); ++i)
      if (l.rows[i].contains(p.x, p.y)) row = int32_t(i);
    return true;
  }
  return false;
}

void TPopupMenu::Impl::setHot(size_t level, int32_t row) {
  if (level >= levels.size()) return;
  Level& l = levels[level];
  if (l.hot == row &&
      levels.size() ==
          level + 1 + ((row >= 0 && l.item->Items(row) && l.item->Items(row)->Count() > 0) ? 1 : 0))
    return;
  l.hot = row;
  l.view->Invalidate();
  closeFrom(level + 1);
  TMenuItem* it = row >= 0 ? l.item->Items(row) : nullptr;
  if (it && it->Enabled && it->Count() > 0) {
    const TRect r = levels[level].rows[size_t(row)];
    const TPoint tr =
        levels[level].view->ClientToScreen({levels[level].view->Width() - 2, r.top - 2});
    const TPoint tl = levels[level].view->ClientToScreen({2, r.top - 2});
    openLevel(it, tr, tl);
  }
}

void TPopupMenu::Impl::choose(size_t level, int32_t row) {
  if (level >= levels.size() || row < 0) return;
  TMenuItem* it = levels[level].item->Items(row);
  if (!it || !it->Enabled || it->IsSeparator()) return;
  if (it->Count() > 0) {
    setHot(level, row);
    if (levels.size() > level + 1) setHot(level + 1, 0);
    return;
  }
  end(it->Command);
}

void TPopupMenu::Impl::end(int32_t value) {
  result = value;
  if (!levels.empty() && levels[0].window) levels[0].window->SetModalResult(mrOk);
}

void TmenuView::Paint(Tcanvas& c) {
  TPopupMenu::Impl& o = *fowner;
  if (flevel >= o.levels.size()) return;
  TPopupMenu::Impl::Level& l = o.levels[flevel];
  c.Brush.Style = bsSolid;
  c.Brush.Color = kMnFace;
  c.FillRect(ClientRect());
  for (size_t i = 0; i < l.rows.size(); ++i) {
    TMenuItem* it = l.item->Items(int32_t(i));
    const TRect r = l.rows[i];
    if (it->IsSeparator()) {
      c.Pen.Color = kMnSeparator;
      c.Pen.Style = psSolid;
      c.Pen.Width = 1;
      c.MoveTo(r.left + kMnPad, (r.top + r.bottom) / 2);
      c.LineTo(r.right - 4, (r.top + r.bottom) / 2);
      continue;
    }
    const bool hot = int32_t(i) == l.hot && it->Enabled;
    TOwnerDrawState st = 0;
    if (hot) st |= odSelected;
    if (!it->Enabled) st |= odDisabled | odGrayed;
    if (it->Checked) st |= odChecked;
    c.Font = o.menu->Font;
    c.Brush.Style = bsSolid;
    c.Brush.Color = hot ? clHighlightRGB : kMnFace;
    c.Font.Color = hot ? clWhite : (it->Enabled ? clBlack : clGray);
    if (it->OwnerDraw && o.menu->onDrawItem) {
      o.menu->onDrawItem(*o.menu, *it, c, r, st);
    } else {
      c.FillRect(r);
      c.Brush.Style = bsClear;
      const int32_t ty = r.top + (r.height() - c.TextHeight("Ay")) / 2;
      if (it->Checked) c.TextOut(r.left + 6, ty, "\u2714");
      c.TextOut(r.left + kMnPad, ty, it->Caption);
    }
    if (it->Count() > 0) {
      const int32_t cx = r.right - 10, cy = (r.top + r.bottom) / 2;
      const TPoint tri[3] = {{cx - 2, cy - 4}, {cx - 2, cy + 4}, {cx + 2, cy}};
      c.Brush.Style = bsSolid;
      c.Brush.Color = hot ? clWhite : clBlack;
      c.Pen.Color = c.Brush.Color;
      c.Polygon(tri, 3);
    }
  }
  c.Brush.Style = bsSolid;
  c.Brush.Color = kMnBorder;
  c.FrameRect(ClientRect());
}

void TmenuView::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseMove(shift, x, y);
  TPopupMenu::Impl& o = *fowner;
  int32_t level = -1, row = -1;
  if (o.hitTest(ClientToScreen({x, y}), level, row)) {
    if (row >= 0 && o.levels[size_t(level)].item->Items(row)->IsSeparator()) row = -1;
    o.setHot(size_t(level), row);
  }
}

void TmenuView::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseDown(button, shift, x, y);
  TPopupMenu::Impl& o = *fowner;
  int32_t level = -1, row = -1;
  if (!o.hitTest(ClientToScreen({x, y}), level, row)) {
    // A press outside every level dismisses the menu; it goes no further.
    o.end(0);
    return;
  }
  o.pressedInside = true;
}

void TmenuView::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tcontrol::MouseUp(button, shift, x, y);
  TPopupMenu::Impl& o = *fowner;
  if (!o.tracking) return;
  int32_t level = -1, row = -1;
  if (o.pressedInside && o.hitTest(ClientToScreen({x, y}), level, row) && row >= 0)
    o.choose(size_t(level), row);
  o.pressedInside = false;
  // The view keeps the mouse for the rest of the track.
  if (o.tracking && !o.levels.empty() && o.levels[0].view == this) SetCapture();
}

void TmenuView::KeyDown(uint16_t& key, TShiftState shift) {
  Tcontrol::KeyDown(key, shift);
  TPopupMenu::Impl& o = *fowner;
  if (o.levels.empty()) return;
  const size_t deep = o.levels.size() - 1;
  // Keys act on the deepest level with a highlight, else on the deepest one.
  size_t k = deep;
  if (o.levels[k].hot < 0 && k > 0 && o.levels[k - 1].hot >= 0) k = deep;
  TPopupMenu::Impl::Level& l = o.levels[k];
  const int32_t n = l.item->Count();
  auto step = [&](int32_t dir) {
    // From no highlight, Down starts at the first row and Up at the last.
    int32_t i = l.hot >= 0 ? l.hot : (dir > 0 ? -1 : n);
    for (int32_t tries = 0; tries < n; ++tries) {
      i = (i + dir + n) % n;
      TMenuItem* it = l.item->Items(i);
      if (it && !it->IsSeparator() && it->Enabled) break;
    }
    l.hot = i;
    l.view->Invalidate();
    o.closeFrom(k + 1);
  };
  switch (key) {
  case VK_DOWN:
    if (n) step(1);
    break;
  case VK_UP:
    if (n) step(-1);
    break;
  case VK_RIGHT:
    if (l.hot >= 0 && l.item->Items(l.hot)->Count() > 0) {
      o.setHot(k, l.hot);
      if (o.levels.size() > k + 1) o.setHot(k + 1, 0);
    }
    break;
  case VK_LEFT:
    if (k > 0) o.closeFrom(k);
    break;
  case VK_ESCAPE:
    if (k > 0)
      o.closeFrom(k);
    else
      o.end(0);
    break;
  case VK_RETURN:
  case VK_SPACE:
    o.choose(k, l.hot);
    break;
  default:
    return;
  }
  key = 0;
}

// ---------------------------------------------------------------------------

TPopupMenu::TPopupMenu() : fimpl(std::make_unique<Impl>()) {
  fimpl->menu = this;
  Font.Name = "DejaVu Sans";
  Font.SetSize(9);
  Font.Color = clBlack;
}

TPopupMenu::~TPopupMenu() {
  fimpl->closeFrom(0);
}

bool TPopupMenu::Tracking() const {
  return fimpl->tracking;
}

void TPopupMenu::Dismiss() {
  if (fimpl->tracking) fimpl->end(0);
}

Tform* TPopupMenu::LevelWindow(int32_t level) const {
  return level >= 0 && level < int32_t(fimpl->levels.size()) ? fimpl->levels[size_t(level)].window
                                                             : nullptr;
}

TRect TPopupMenu::ItemScreenRect(int32_t level, int32_t index) const {
  if (level < 0 || level >= int32_t(fimpl->levels.size())) return {};
  const Impl::Level& l = fimpl->levels[size_t(level)];
  if (index < 0 || index >= int32_t(l.rows.size())) return {};
  const TRect r = l.rows[size_t(index)];
  const TPoint tl = l.view->ClientToScreen({r.left, r.top});
  return {tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
}

int32_t TPopupMenu::Track(int32_t x, int32_t y) {
  Impl& d = *fimpl;
  if (d.tracking || Items.Count() == 0) return 0;
  d.tracking = true;
  d.pressedInside = false;
  d.result = 0;
  d.openLevel(&Items, {x, y}, {x, y});
  Tform* root = d.levels[0].window;
  TmenuView* view = d.levels[0].view;
  root->onShow = [this, view](Tform&) {
    view->SetFocus();
    view->SetCapture();
    if (onPopup) onPopup(*this);
  };
  root->ShowModal();
  d.tracking = false;
  if (Tcontrol::GetCapture() == view) Tcontrol::ReleaseCapture();
  d.closeFrom(0);
  return d.result;
}

} // namespace korvane
