#include "editors/r_stylePick.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "editors/r_styleSearch.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "layers/ui/r_layerPageStyle.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"

namespace korvane {

namespace {

bool stylePickFilterSetting() {
  return settings().readString("settings", "with search", "no") == "yes";
}

// A style's row: number, preview, name.
void stylePickRow(Tcanvas& cv, const TRect& rect, TmicroLibraryItem& s, bool sel, bool ghost) {
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(sel ? osBlend().selColour : 0xFFFFFF);
  cv.FillRect(rect);
  int32_t x = rect.left + osScreen().gp(4);
  const int32_t text = ghost ? 0x808080 : sel ? 0xFFFFFF : 0;
  cv.Font.Name = osScreen().ffontname;
  cv.Font.SetSize(osScreen().fontsize());
  cv.Font.Color = TColor(text);
  cv.Brush.Style = bsClear;
  if (fontman) fontman->VCentredText(cv, x, rect.top, rect.bottom, std::to_string(s.UserStyleNum));
  x += osScreen().gp(36);
  const TRect box{x, rect.top + osScreen().gp(2), x + osScreen().gp(72),
                  rect.bottom - osScreen().gp(2)};
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(0xFFFFFF);
  if (s.ms != nullptr) {
    const bool was = s.ms->ghost;
    s.ms->ghost = ghost;
    s.ms->DrawPreview(cv, box, s, osScreen().getppmm());
    s.ms->ghost = was;
  }
  cv.Brush.Style = bsClear;
  cv.Font.Name = osScreen().ffontname;
  cv.Font.SetSize(osScreen().fontsize());
  cv.Font.Color = TColor(text);
  if (fontman)
    fontman->VCentredText(cv, box.right + osScreen().gp(8), rect.top, rect.bottom, s.name);
}

} // namespace

TstylePickPlace stylePickPlace(const TRect& control, int32_t windowHeight, bool dropDown,
                               int32_t naturalHeight, int32_t width) {
  TstylePickPlace p;
  const int32_t room = dropDown ? windowHeight - control.top : control.bottom - osScreen().gp(26);
  p.maxHeight = std::max(int32_t(0), room);
  const int32_t h = std::min(naturalHeight, p.maxHeight);
  const int32_t top = dropDown ? control.top : control.bottom - h;
  p.bounds = TRect{control.right, top, control.right + width, top + h};
  return p;
}

// ---------------------------------------------------------------------------

TstylePickForm::TstylePickForm(Tcontrol* window) : TZQcontrol(window) {
  withBackground = true;
  colour = appState().dlgColour;
  capH = osScreen().gp(20);
  listBox = new TlistBox(this);
  listBox->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox->SetItemHeight(osScreen().gp(40));
  listBox->hideFocusRect = true;
  listBox->Border = false;
  listBox->onDrawItem = [this](TListBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    drawRow(i, r, st);
  };
  listBox->onSelChange = [this](TListBox&) { doClick(listBox); };
  search = new TmicroSearch(this);
  search->onchange = [this](void* sender) { doClick(sender); };
  withFilter = stylePickFilterSetting();
  filterBox = new TcheckBox(this);
  filterBox->setcaption(osText().wd("styles", "filtered"));
  filterBox->setColour(osBlend().selColour);
  filterBox->fontcolour = 0xFFFFFF;
  filterBox->selectedFontColour = 0xFFFFFF;
  filterBox->setchecked(withFilter);
  filterBox->onClick = [this](void* sender) { doClick(sender); };
  onResize = [this](Tcontrol&) { doResize(); };
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(200));
}

TstylePickForm::~TstylePickForm() = default;

TmicroLibraryItem* TstylePickForm::row(int32_t i) const {
  return reinterpret_cast<TmicroLibraryItem*>(listBox->Objects(i));
}

uint32_t TstylePickForm::getuid() const {
  if (fselected != nullptr) return fselected->uid;
  switch (fObType) {
  case o_point:
    return 2000000000u;
  case o_line:
    return 1000000000u;
  case o_text:
    return 3000000000u;
  default:
    return 0;
  }
}

void TstylePickForm::setuid(uint32_t uid) {
  if (ml == nullptr) return;
  const int32_t at = ml->find(uid);
  fselected = at >= 0 ? ml->getItem(at) : nullptr;
}

void TstylePickForm::setObType(int32_t type) {
  if (type == fObType) return;
  fObType = type;
  if (ml != nullptr) setml(ml);
  Invalidate();
}

void TstylePickForm::setml(TmicroLibrary* lib) {
  ml = lib;
  listBox->Clear();
  if (ml == nullptr || ml->getcount() == 0) return;
  TstyleList styles;
  if (withFilter) {
    // The one search test: name, categories and number range.
    for (int32_t i = 0; i < ml->getcount(); ++i)
      if (TmicroLibraryItem* s = ml->getItem(i);
          s->obtype == fObType && !s->isDefault() && search->valid(*s))
        styles.push_back({s->name, s});
  } else {
    ml->loadList(fObType, "", 0, 9999, true, styles);
  }
  int32_t chosen = -1;
  for (const TstyleListEntry& e : styles) {
    const int32_t i = listBox->Add(e.name, reinterpret_cast<intptr_t>(e.item));
    if (fselected != nullptr && e.item != nullptr && e.item->uid == fselected->uid) chosen = i;
  }
  if (chosen >= 0) {
    listBox->SetItemIndex(chosen);
    centreSelected();
  }
}

void TstylePickForm::centreSelected() {
  const int32_t i = listBox->ItemIndex();
  if (i > 0) listBox->SetTopIndex(std::max(int32_t(0), i - listBox->itemsInView() / 2));
}

int32_t TstylePickForm::naturalHeight() const {
  return capH + listBox->Count() * listBox->ItemHeight() + (withFilter ? osScreen().gp(113) : 0) +
         2;
}

void TstylePickForm::doChangeHeight() {
  int32_t h = naturalHeight();
  if (maxHeight > 0) h = std::min(h, maxHeight);
  if (h == Height()) {
    doResize();
    return;
  }
  const int32_t top = dropDown ? Top() : Top() + Height() - h;
  SetBounds(Left(), top, Width(), h);
}

void TstylePickForm::doClick(void* sender) {
  if (sender == filterBox) {
    withFilter = filterBox->checked();
    settings().writestring("settings", "with search", withFilter ? "yes" : "no");
    if (ml != nullptr) setml(ml);
    doChangeHeight();
    doResize();
  } else if (sender == search) {
    if (supress) {
      supress = false;
      listBox->Invalidate();
      return;
    }
    if (ml != nullptr) setml(ml);
    doChangeHeight();
  } else if (sender == listBox) {
    const int32_t i = listBox->ItemIndex();
    if (i < 0) return;
    fselected = row(i);
    close(true);
    // Chosen on the press: its release ends the loop.
    swallowUp = GetKeyState(VK_LBUTTON) < 0;
  }
}

void TstylePickForm::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  filterBox->SetBounds(W - filterBox->Width() - osScreen().gp(24), 3, filterBox->Width(),
                       osScreen().gp(16));
  int32_t top = capH;
  search->SetVisible(withFilter);
  if (withFilter) {
    search->SetBounds(1, capH, std::max(int32_t(20), W - 2), osScreen().gp(113));
    top += osScreen().gp(113);
  }
  listBox->SetBounds(1, top, std::max(int32_t(20), W - 2), std::max(int32_t(1), H - top - 1));
  if (listBox->ItemIndex() > 0)
    listBox->SetTopIndex(
        std::max(int32_t(0), listBox->ItemIndex() - listBox->itemsInView() / 2 - 1));
}

void TstylePickForm::close(bool chosen) {
  if (result == 0) result = chosen ? 1 : 2;
}

bool TstylePickForm::execute() {
  result = 0;
  // Opened from a click: the pressed control keeps the mouse until that
  // click's handling ends, which is after this loop. The list takes it now.
  Tcontrol::ReleaseCapture();
  SetVisible(true);
  BringToFront();
  Invalidate();
  Tapplication& app = Application();
  // Input elsewhere in the window closes the list; keys reach only it.
  auto before = app.onMessage;
  const HWND self = Handle();
  app.onMessage = [this, self, &before](Tmsg& msg, bool& handled) {
    Tcontrol* target = Tcontrol::FromHandle(msg.hwnd);
    bool inside = false;
    for (Tcontrol* c = target; c != nullptr && !inside; c = c->Parent())
      inside = c->Handle() == self;
    const bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      close(false);
      handled = true;
    } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && result == 0) {
      // Return takes the highlighted row, as a press on it does.
      const int32_t i = listBox->ItemIndex();
      if (i >= 0) {
        fselected = row(i);
        close(true);
      }
      handled = true;
    } else if (press && !inside) {
      // Its release is swallowed too: nothing under the list sees half a click.
      close(false);
      swallowUp = true;
      handled = true;
    } else if (swallowUp && (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP)) {
      swallowUp = false;
      handled = true;
    } else if (result != 0) {
      handled = msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONDBLCLK;
    } else if (before) {
      before(msg, handled);
    }
  };
  while ((result == 0 || swallowUp) && !app.Terminated()) {
    app.HandleMessage();
    if (swallowUp && GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_RBUTTON) >= 0)
      swallowUp = false;
  }
  app.onMessage = before;
  SetVisible(false);
  return result == 1;
}

void TstylePickForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  close(false);
}

void TstylePickForm::drawRow(int32_t index, const TRect& rect, uint32_t state) {
  Tcanvas* cv = listBox->Canvas();
  TmicroLibraryItem* s = row(index);
  if (cv == nullptr || s == nullptr) return;
  stylePickRow(*cv, rect, *s, (state & odSelected) != 0, false);
}

void TstylePickForm::Paint(Tcanvas& canvas) {
  const int32_t W = ClientWidth(), H = ClientHeight();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  canvas.Brush.Color = TColor(osBlend().selColour);
  canvas.FillRect(TRect{0, 0, W, capH});
  canvas.Pen.Color = TColor(0);
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, W, H);
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(0xFFFFFF);
  if (fontman)
    fontman->VCentredText(canvas, osScreen().gp(4), 0, capH, osText().wd("style", "Pick style"));
  else
    canvas.TextOut(osScreen().gp(4), 2, osText().wd("style", "Pick style"));
  canvas.Pen.Color = TColor(0xFFFFFF);
  osCanvas().drawCloseCross(canvas, TRect{W - capH, 0, W, capH});
}

// ---------------------------------------------------------------------------

TstylePick2::TstylePick2(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(40));
  fnatural = Height();
  SetCursor(crHandPoint);
}

TstylePick2::~TstylePick2() = default;

void TstylePick2::setselected(TmicroLibraryItem* style) {
  fchosen = style != nullptr;
  fuid = style != nullptr ? style->uid : 0;
  fmlLife = ml != nullptr ? ml->lifeToken() : std::weak_ptr<const void>();
  if (style != nullptr) fnatural = osScreen().gp(40) + 2;
}

TmicroLibraryItem* TstylePick2::selected() const {
  if (!fchosen || ml == nullptr || fmlLife.expired()) return nullptr;
  const int32_t at = ml->find(fuid);
  return at >= 0 ? ml->getItem(at) : nullptr;
}

void TstylePick2::setEnabled(bool on) {
  if (on == fenabled) return;
  fenabled = on;
  SetEnabled(on);
  refresh();
}

void TstylePick2::refresh() {
  Invalidate();
}

void TstylePick2::Click() {
  TZQcontrol::Click();
  if (fenabled) openList();
}

bool TstylePick2::openList() {
  Tform* window = Application().MainForm();
  if (window == nullptr) window = ParentForm();
  if (window == nullptr || open) return false;
  auto form = std::make_unique<TstylePickForm>(window);
  form->SetVisible(false);
  form->fObType = fObType;
  form->setSel(selected());
  if (form->withFilter) {
    form->search->min = min;
    form->search->max = max;
    form->search->name = searchStr;
    form->search->update();
  }
  form->setml(ml);
  const TPoint at = window->ScreenToClient(ClientToScreen({0, 0}));
  const TRect me{at.x, at.y, at.x + Width(), at.y + Height()};
  const TstylePickPlace p = stylePickPlace(me, window->ClientHeight(), dropDown,
                                           form->naturalHeight(), osScreen().gp(300));
  form->maxHeight = p.maxHeight;
  form->dropDown = dropDown;
  form->SetBounds(p.bounds.left, p.bounds.top, p.bounds.right - p.bounds.left,
                  p.bounds.bottom - p.bounds.top);
  open = true;
  list = form.get();
  InvalidateRect(TRect{Width() - osScreen().gp(16), 0, Width(), Height()});
  const bool chosen = form->execute();
  if (chosen) {
    setselected(form->selected());
    min = form->search->min;
    max = form->search->max;
    searchStr = form->search->name;
    Invalidate();
  }
  list = nullptr;
  open = false;
  form.reset();
  InvalidateRect(TRect{Width() - osScreen().gp(16), 0, Width(), Height()});
  if (chosen && onResult) onResult(this);
  return chosen;
}

void TstylePick2::Paint(Tcanvas& canvas) {
  const int32_t W = ClientWidth(), H = ClientHeight();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(0xFFFFFF);
  canvas.FillRect(ClientRect());
  canvas.Pen.Color = TColor(fenabled ? 0 : 0x808080);
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, W, H);
  TmicroLibraryItem* shown = selected();
  if (shown == nullptr) return;
  stylePickRow(canvas, TRect{1, 1, W - osScreen().gp(13), H - 1}, *shown, false, !fenabled);
  if (open) return;
  canvas.Pen.Color = TColor(0);
  canvas.Pen.Style = psDot;
  canvas.MoveTo(W - osScreen().gp(16), 1);
  canvas.LineTo(W - osScreen().gp(16), H - 1);
  canvas.Pen.Style = psSolid;
  canvas.Font.Name = "Arial";
  canvas.Font.Color = TColor(fenabled ? 0xFF0000 : 0x808080);
  canvas.TextOut(W - osScreen().gp(13), osScreen().gp(4) + (H - osScreen().gp(40)) / 2,
                 "\xE2\x96\xBA");
}

// ---------------------------------------------------------------------------

namespace {

class TlayerStylePick : public TstylePickBox {
public:
  explicit TlayerStylePick(Tcontrol* owner) : pick(new TstylePick2(owner)) {
    pick->dropDown = true;
    pick->onResult = [this](void*) {
      if (onResult) onResult();
    };
  }
  Tcontrol* control() override { return pick; }
  void setEnabled(bool on) override { pick->setEnabled(on); }
  void show(int32_t obType, TmicroLibrary* ml, TmicroLibraryItem* selected) override {
    pick->fObType = obType;
    pick->ml = ml;
    pick->setselected(selected);
    pick->refresh();
  }
  TmicroLibraryItem* selected() override { return pick->selected(); }

private:
  TstylePick2* pick; // owned by the page
};

} // namespace

std::unique_ptr<TstylePickBox> makeLayerStylePick(Tcontrol* owner) {
  return std::make_unique<TlayerStylePick>(owner);
}

bool pickStyleUpward(Tcontrol* control, TmicroLibrary* lib, int32_t type,
                     TmicroLibraryItem*& chosen, int32_t& min, int32_t& max,
                     std::string& searchText) {
  if (control == nullptr || lib == nullptr) return false;
  // A picker of the control's size in its place, never shown: it places the
  // list and hands the search values on.
  TstylePick2 stand(control->Parent());
  stand.SetVisible(false);
  stand.SetBounds(control->Left(), control->Top(), control->Width(), control->Height());
  stand.dropDown = false;
  stand.fObType = type;
  stand.ml = lib;
  stand.setselected(chosen);
  stand.min = min;
  stand.max = max;
  stand.searchStr = searchText;
  if (!stand.openList()) return false;
  chosen = stand.selected();
  min = stand.min;
  max = stand.max;
  searchText = stand.searchStr;
  return chosen != nullptr;
}

} // namespace korvane
