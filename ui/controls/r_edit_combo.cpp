// TcomboBox: items with ids, selection by index, id and text, the bar text,
// layout of its panels and button, row drawing, dropping down and closing up
// in both modes, the edit box of the free-text mode, cumulative items and the
// various state.
#include "ui/controls/r_edit_combo.h"

#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"

namespace korvane {

namespace {

// The "Various" panel: the word on varColour in maroon, over the field.
class TcomboVarPanel : public TZQcontrol {
public:
  explicit TcomboVarPanel(Tcontrol* owner) : TZQcontrol(owner) {}
  const char* ClassName() const override { return "TcomboVarPanel"; }
  void Paint(Tcanvas& canvas) override {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(varColour);
    canvas.FillRect(TRect{0, 0, Width(), Height()});
    if (!fontman) return;
    canvas.Font.Name = osScreen().ffontname;
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Font.Color = 0x000080; // maroon
    canvas.Brush.Style = bsClear;
    fontman->VCentredText(canvas, 0, 0, Height(), text);
  }
  std::string text;
};

// The arrow width of a vertical scroll bar plus 4: the drop-down button's slot.
int32_t comboButtonSlot() {
  return GetSystemMetrics(SM_CXVSCROLL) + 4;
}

} // namespace

TcomboBox::TcomboBox(Tcontrol* owner) : TComboBox(owner) {
  initEditUnit();
  Font.Name = osScreen().ffontname;
  Font.SetSize(osScreen().ArialFontSize(9));
  Font.Color = 0;
  SetItemHeight(osScreen().gp(16));
  SetHeight(osScreen().gp(16) + 4);
  Style = TComboBoxStyle::csOwnerDrawFixed;
  TComboBox::onDrawItem = [this](TComboBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    dodrawItem(i, r, st);
  };
  TComboBox::onSelect = [this](TComboBox&) { doClick(); };
  TComboBox::onCloseUp = [this](TComboBox&) { doCloseUp(); };
  TComboBox::onDropDown = [this](TComboBox&) { doDropDown(); };

  downBut = new Tbutton(this);
  downBut->autoSize = false;
  downBut->option = but_down;
  downBut->widthLimit = 0.6;
  downBut->SetTabStop(false);
  // A fresh press on the button: any mark left from a list closed by an
  // earlier press is stale.
  downBut->onDown = [this](void*) { downBut->Tag = 0; };
  downBut->onClick = [this](void*) {
    if (downBut->Tag == 1) {
      downBut->Tag = 0;
      return;
    }
    if (EnabledInTree()) SetDroppedDown(!DroppedDown());
  };

  deadPanel = new TdeadPanel(this);
  deadPanel->Hide();
  deadPanel->onClick = [this](Tcontrol&) {
    if (!EnabledInTree()) return;
    SetDroppedDown(feditable ? true : !DroppedDown());
  };
  deadPanel->onMouseUp = [this](Tcontrol&, TMouseButton b, TShiftState, int32_t, int32_t y) {
    if (b == TMouseButton::mbRight && fcumulative) RightMouseUp(y + deadPanel->Top());
  };
  fenabled = true;
  fwithCharPick = false;
  doresize();
}

TcomboBox::~TcomboBox() {
  values.clear();
}

// ---- items and selection ----

int32_t TcomboBox::add(const std::string& s, int32_t id) {
  const int32_t i = Add(s, intptr_t(id));
  if (!fsorted) return i;
  resort();
  for (int32_t k = 0; k < Count(); ++k)
    if (Strings(k) == s && getID(k) == id) return k;
  return i;
}

int32_t TcomboBox::getID(int32_t index) const {
  return int32_t(Objects(index));
}

int32_t TcomboBox::getselId() const {
  return ItemIndex() < 0 ? -1 : getID(ItemIndex());
}

void TcomboBox::setselid(int32_t value) {
  for (int32_t i = 0; i < Count(); ++i) {
    if (getID(i) == value) {
      setIndex(i);
      return;
    }
  }
}

void TcomboBox::setIndex(int32_t value) {
  if (value >= Count()) value = Count() > 0 ? 0 : -1;
  if (value < -1) value = -1;
  SetItemIndex(value);
  if (editBox) {
    ftext = Strings(ItemIndex());
    deadPanel->text = " " + ftext;
    deadPanel->Invalidate();
    showInEdit(ftext);
  }
}

std::string TcomboBox::gettext() const {
  return feditable ? ftext : Strings(ItemIndex());
}

void TcomboBox::settext(const std::string& value) {
  ftext = value;
  deadPanel->text = " " + value;
  deadPanel->Invalidate();
  if (feditable) {
    closeByCode();
    SetItemIndex(IndexOf(value));
    showInEdit(value);
    doresize();
  } else {
    const int32_t i = IndexOf(value);
    if (i >= 0) {
      SetItemIndex(i);
    } else if (Count() > 0) {
      ftext = Strings(0);
      SetItemIndex(0);
    } else {
      ftext.clear();
      SetItemIndex(-1);
    }
  }
  Invalidate();
}

std::string TcomboBox::getbartext() const {
  std::string s;
  for (const TListItem& it : Items()) s += it.text + "|";
  return s;
}

void TcomboBox::setbartext(const std::string& value) {
  if (value.empty()) return;
  Clear();
  size_t start = 0;
  while (start <= value.size()) {
    size_t bar = value.find('|', start);
    if (bar == std::string::npos) bar = value.size();
    // The bar after the last line ends it; it starts no line of its own.
    if (bar == value.size() && start == value.size()) break;
    Add(value.substr(start, bar - start), 0);
    start = bar + 1;
  }
  if (fsorted) resort();
}

// Sorts the items by text without regard to case, keeping each item's id and
// the selected item.
void TcomboBox::resort() {
  std::vector<TListItem> items = Items();
  const int32_t sel = ItemIndex();
  std::vector<int32_t> order(items.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = int32_t(k);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return osText().CompareText(items[size_t(a)].text, items[size_t(b)].text) < 0;
  });
  Clear();
  int32_t newSel = -1;
  for (int32_t k : order) {
    const int32_t at = Add(items[size_t(k)].text, items[size_t(k)].object);
    if (k == sel) newSel = at;
  }
  SetItemIndex(newSel);
}

void TcomboBox::setSorted(bool value) {
  fsorted = value;
  if (value) resort();
}

// ---- looks and modes ----

void TcomboBox::setFontColour(int32_t value) {
  if ((value & 0xFFFFFF) == 0xFFFFFF) value = 0;
  Font.Color = TColor(value);
  deadPanel->fontcolour = value;
  deadPanel->Invalidate();
  if (editBox && editBox->edit) {
    editBox->edit->fontcolour = value;
    editBox->edit->Font.Color = TColor(value);
    editBox->edit->Invalidate();
  }
  Invalidate();
}

void TcomboBox::setVarious(bool value) {
  fvarious = value;
  if (value) {
    if (!varPanel) {
      setIndex(-1);
      auto* p = new TcomboVarPanel(this);
      p->text = "  " + osText().wd("general", "Various");
      p->onClick = [this](Tcontrol&) {
        if (EnabledInTree()) SetDroppedDown(!DroppedDown());
      };
      varPanel = p;
    }
  } else if (varPanel) {
    delete varPanel;
    varPanel = nullptr;
  }
  doresize();
  Invalidate();
}

void TcomboBox::setEditable(bool value) {
  feditable = value;
  if (value && !editBox) {
    editBox = new TeditPlus(this);
    editBox->Hide();
    if (fontsize > 0) editBox->setFontsize(fontsize);
    editBox->withCharPick = fwithCharPick;
    if (editBox->edit) {
      editBox->edit->fontcolour = int32_t(Font.Color);
      editBox->edit->Font.Color = Font.Color;
      // The edit box's own change handling runs first, then the control's.
      auto inner = editBox->edit->TCustomEdit::onChange;
      editBox->edit->TCustomEdit::onChange = [this, inner](TCustomEdit& e) {
        if (inner) inner(e);
        doEditChange();
      };
    }
    editBox->onFinish = [this](void*) { doFinishEdit(); };
    editBox->onCharPickClose = [this](void*) { doCloseUp(); };
  }
  doresize();
}

void TcomboBox::setCharPick(bool value) {
  fwithCharPick = value;
  if (editBox) editBox->withCharPick = value;
}

void TcomboBox::setEnabled(bool value) {
  fenabled = value;
  SetEnabled(value);
  if (editBox) editBox->setEnabled(value);
  Invalidate();
}

// ---- layout and drawing ----

void TcomboBox::doresize() {
  if (!deadPanel || !downBut) return; // still being made
  const int32_t a = comboButtonSlot();
  const int32_t w = Width(), h = Height();
  if (varPanel) {
    varPanel->SetBounds(1, 1, w - a, h - 3);
    varPanel->BringToFront();
  }
  deadPanel->SetBounds(1, 1, w - a, h - 3);
  deadPanel->SetVisible(feditable);
  downBut->SetBounds(w - a, 1, a - 2, h - 3);
  if (Count() == 0 && !values.empty())
    for (const TidItem& it : values) Add(it.text, intptr_t(it.id));
}

void TcomboBox::Resize() {
  TComboBox::Resize();
  doresize();
}

void TcomboBox::dodrawItem(int32_t index, const TRect& rect, TOwnerDrawState state) {
  Tcanvas* c = Canvas();
  if (!c) return;
  try {
    c->Font.Name = osScreen().ffontname;
    c->Font.SetSize(fontsize > 0 ? fontsize : osScreen().fontsize());
    const std::string& text = index < 0 ? ftext : Strings(index);
    c->Brush.Style = bsSolid;
    if (!fenabled) {
      c->Brush.Color = 0xDCDCDC;
      c->Font.Color = 0x808080;
    } else {
      c->Font.Color = (state & odSelected) ? TColor(0xFFFFFF) : Font.Color;
    }
    c->FillRect(rect);
    c->Brush.Style = bsClear;
    if (fontman)
      fontman->VCentredText(*c, rect.left + osScreen().gp(4), rect.top, rect.bottom, text);
  } catch (...) {
    // A row that cannot be drawn stays as the background left it.
  }
}

// ---- the list ----

void TcomboBox::doDropDown() {
  if (onPopulate) onPopulate(this);
  if (feditable) {
    try {
      editBox->SetBounds(0, 0, Width() - GetSystemMetrics(SM_CXVSCROLL) - 4, osScreen().gp(20));
      showInEdit(ftext);
      editBox->Show();
      editBox->BringToFront();
      if (editBox->edit) editBox->edit->SetFocus();
    } catch (...) {
      // The list opens without the edit box.
    }
    return;
  }
  // The list opens scrolled to its top when the choice is in its first page.
  if (ItemIndex() < DropDownCount) SetTopIndex(0);
  if (CanFocus()) SetFocus();
}

void TcomboBox::focusParent() {
  if (Tcontrol* p = Parent(); p && p->CanFocus())
    p->SetFocus();
  else if (Tform* f = ParentForm())
    f->SetActiveControl(nullptr);
}

void TcomboBox::doCloseUp() {
  // The list was closed by a press still held over the drop-down button: its
  // release must not open the list again.
  if (fcodeClose) return;
  const TPoint mouse = ScreenToClient(GetCursorPos());
  Tcontrol* under = ControlAtPos(mouse);
  // The list holds the mouse while open, so the press that closed it went no
  // further; its release still reaches the button, whose fresh presses clear
  // the mark (onDown).
  const bool pressOnButton = under == downBut;
  downBut->Tag = 0;
  if (!feditable) {
    try {
      focusParent();
    } catch (...) {
      log("TcomboBox.oncloseup failed");
    }
    if (pressOnButton) downBut->Tag = 1;
    if (onCloseUp) onCloseUp(this);
    return;
  }
  try {
    for (Tcontrol* c = under; c; c = c->Parent())
      if (c == editBox) return; // the user goes on typing
    const std::string text =
        ItemIndex() < 0 ? (editBox ? editBox->text() : ftext) : Strings(ItemIndex());
    settext(text);
    if (editBox) editBox->Hide();
    focusParent();
    if (pressOnButton) downBut->Tag = 1;
    if (onCloseUp) onCloseUp(this);
  } catch (...) {
    // The list is closed; the text stays as it was.
  }
}

void TcomboBox::doClick() {
  if (varPanel) {
    delete varPanel;
    varPanel = nullptr;
  }
  ftext = Strings(ItemIndex());
  if (editBox) {
    showInEdit(ftext);
    deadPanel->text = " " + ftext;
    deadPanel->Invalidate();
  }
  if (onClick) onClick(this);
}

// ---- the edit box ----

void TcomboBox::showInEdit(const std::string& text) {
  if (!editBox || editBox->text() == text) return;
  finternal = true;
  editBox->setText(text);
  finternal = false;
}

void TcomboBox::doEditChange() {
  if (finternal || !editBox) return;
  settext(editBox->text());
  if (onTextEdit) onTextEdit(this);
}

void TcomboBox::doFinishEdit() {
  if (ffinishing || !editBox) return;
  ffinishing = true;
  const HWND self = Handle();
  auto alive = [&] { return Tcontrol::FromHandle(self) == this; };
  settext(editBox->text());
  if (onFinishEdit) onFinishEdit(this);
  if (!alive()) return;
  editBox->Hide();
  focusParent();
  closeByCode();
  if (fcumulative && !ftext.empty() && IndexOf(ftext) < 0) {
    const std::string text = ftext;
    std::vector<TListItem> items = Items();
    TStrings texts;
    for (const TListItem& it : items) texts.push_back(it.text);
    texts.push_back(text);
    osNumbers().numberSort(texts, fsorted);
    Clear();
    for (const std::string& t : texts) {
      intptr_t id = 0;
      for (const TListItem& it : items)
        if (it.text == t) {
          id = it.object;
          break;
        }
      Add(t, id);
    }
    if (onItemsChanged) onItemsChanged(this);
    if (!alive()) return;
    // The sort may rewrite a number ("1.50" becomes "1.5").
    int32_t i = IndexOf(text);
    if (i < 0) {
      double d = 0;
      if (osNumbers().StrToDouble(text, d))
        for (int32_t k = 0; k < Count() && i < 0; ++k) {
          double e = 0;
          if (osNumbers().StrToDouble(Strings(k), e) && e == d) i = k;
        }
    }
    SetItemIndex(i);
  }
  downBut->Tag = 0;
  ffinishing = false;
  if (onChange) onChange(this);
}

int32_t TcomboBox::addText() {
  if (editBox) {
    settext(editBox->text());
    hideEditQuietly();
  }
  focusParent();
  closeByCode();
  int32_t i = IndexOf(ftext);
  if (i < 0) {
    i = Add(ftext, 0);
    if (fsorted) {
      resort();
      i = IndexOf(ftext);
    }
    SetItemIndex(i);
  }
  return i;
}

void TcomboBox::AbandonEdit() {
  if (!editBox || !editBox->edit || !editBox->edit->Focused()) return;
  hideEditQuietly();
  focusParent();
  closeByCode();
  downBut->Tag = 0;
}

// Hides the edit box without the finish steps its losing the focus would run.
void TcomboBox::hideEditQuietly() {
  const bool was = ffinishing;
  ffinishing = true;
  editBox->Hide();
  ffinishing = was;
}

void TcomboBox::closeByCode() {
  fcodeClose = true;
  SetDroppedDown(false);
  fcodeClose = false;
}

// ---- messages ----

void TcomboBox::WndProc(Tmsg& msg) {
  if (msg.message == wm_rescale) {
    SetItemHeight(osScreen().gp(16));
    SetHeight(osScreen().gp(16) + 4);
    return;
  }
  TComboBox::WndProc(msg);
}

bool TcomboBox::MouseWheel(TShiftState shift, int32_t delta, TPoint pos) {
  // Over a closed list the wheel is dropped, so it never changes a value.
  if (Visible() && DroppedDown()) return TComboBox::MouseWheel(shift, delta, pos);
  return true;
}

void TcomboBox::RightMouseUp(int32_t y) {
  const int32_t h = std::max(ItemHeight(), 1);
  const int32_t row = int32_t(int16_t(y)) / h + TopIndex();
  if (row < 0 || row >= Count()) return;
  const std::string question = "delete \"" + Strings(row) + "\"";
  const TPoint at = ClientToScreen(TPoint{Width() - 40, y});
  const bool yes = onAsk ? onAsk(question, at.x, at.y) : confirm(question, at.x, at.y);
  if (!yes) return;
  std::vector<TListItem> items = Items();
  const int32_t sel = ItemIndex();
  items.erase(items.begin() + row);
  Clear();
  for (const TListItem& it : items) Add(it.text, it.object);
  SetItemIndex(sel == row ? (Count() > 0 ? 0 : -1) : (sel > row ? sel - 1 : sel));
  if (onItemsChanged) onItemsChanged(this);
}

void TcomboBox::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (button == TMouseButton::mbRight && fcumulative) RightMouseUp(y);
  TComboBox::MouseUp(button, shift, x, y);
}

} // namespace korvane
