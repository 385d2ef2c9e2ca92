// Tedit (input filter, delayed change, return, validity and various
// colours), Tmemo (line arithmetic, bar text, post-draw and post-paste),
// TeditPlus and TMemoPlus (layout, validation, change handling, the
// predefined-text and character buttons).
#include <algorithm>
#include <cmath>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_delayed.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit.h"

namespace korvane {

namespace {

// The edits whose change still waits out its delay, each with its flush.
// Main thread only, like the controls.
struct TwaitingEdit {
  const void* edit;
  void (*flush)(void*);
};
std::vector<TwaitingEdit>& waitingEdits() {
  static std::vector<TwaitingEdit> list;
  return list;
}
void editWaits(void* edit, void (*flush)(void*)) {
  for (const TwaitingEdit& w : waitingEdits())
    if (w.edit == edit) return;
  waitingEdits().push_back({edit, flush});
}
void editDone(const void* edit) {
  std::erase_if(waitingEdits(), [edit](const TwaitingEdit& w) { return w.edit == edit; });
}

} // namespace

void flushWaitingEdits() {
  // A report may free edits or start others waiting: each is taken off the
  // list before its report, and the list is read afresh after it.
  while (!waitingEdits().empty()) {
    const TwaitingEdit w = waitingEdits().front();
    waitingEdits().erase(waitingEdits().begin());
    w.flush(const_cast<void*>(w.edit));
  }
}

bool editCharAllowed(int32_t numeric, const std::u32string& text, int32_t caret, char32_t ch) {
  if (ch == U'\b') return true;
  const bool digit = ch >= U'0' && ch <= U'9';
  switch (numeric) {
  case edit_cardinal:
    return digit;
  case edit_integer:
    // A second minus in front of one already there would make no number.
    return digit || (ch == U'-' && caret == 0 && (text.empty() || text[0] != U'-'));
  case edit_real:
  case edit_realPositive: {
    if (digit) return true;
    const bool neg = !text.empty() && text[0] == U'-';
    if (ch == U'-') return numeric == edit_real && caret == 0 && !neg;
    if (ch == U'.') {
      const std::u32string rest = neg ? text.substr(1) : text;
      const int32_t at = neg ? caret - 1 : caret;
      return rest.find(U'.') == std::u32string::npos && at > 0;
    }
    return false;
  }
  default:
    return ch != U'\r' && ch != U'\n';
  }
}

// ---------------------------------------------------------------------------
// Tedit

Tedit::Tedit(Tcontrol* owner) : TEdit(owner), fdelays(std::make_unique<TdelayedOwner>()) {
  initEditUnit();
  Font.Name = osScreen().ffontname;
  Font.SetSize(osScreen().fontsize());
  SetBounds(Left(), Top(), Width(), AutoHeight());
  fvalid = true;
  disabledColour = 0xDCDCDC;
  onKeyPress = [this](TCustomEdit&, char32_t& c) {
    if (!editCharAllowed(numeric, text32(), SelStart(), c)) c = 0;
  };
  TCustomEdit::onChange = [this](TCustomEdit&) {
    if (!fsetting) changeStep();
  };
}

Tedit::~Tedit() {
  editDone(this);
}

void Tedit::setText(const std::string& value) {
  fsetting = true;
  if (ReadOnly()) SetColor(TColorRef(disabledColour));
  SetText(value);
  fsetting = false;
}

void Tedit::ForceChange() {
  changeStep();
}

void Tedit::flushChange() {
  if (!de) return;
  delete de;
  reportWaiting();
}

void Tedit::reportWaiting() {
  de = nullptr;
  editDone(this);
  if (onChange) onChange(this);
}

void Tedit::changeStep() {
  if (!onChange) return;
  if (delay > 0) {
    if (de) {
      de->restart();
    } else {
      de = fdelays->delay(uint32_t(delay), [this](TzqObject*) { reportWaiting(); });
      editWaits(this, [](void* e) { static_cast<Tedit*>(e)->flushChange(); });
    }
    return;
  }
  onChange(this);
}

void Tedit::setEnabled(bool value) {
  SetEnabled(value);
  SetColor(value ? 0xFFFFFF : TColorRef(disabledColour));
}

void Tedit::setValid(bool value) {
  if (value == fvalid) return;
  fvalid = value;
  SetColor(value ? 0xFFFFFF : 0xEBEBFF);
  Repaint();
}

void Tedit::setVarious(bool value) {
  if (value == fvarious) return;
  if (value) {
    colour = int32_t(Color());
    fontcolour = Font.Color;
    SetColor(TColorRef(varColour));
    Font.Color = 0x000080;
  } else {
    SetColor(TColorRef(colour));
    Font.Color = fontcolour;
  }
  fvarious = value;
  Invalidate();
}

void Tedit::setMagnify(double value) {
  fmagnify = value;
  Font.SetSize(osScreen().fontsize());
  Invalidate();
}

void Tedit::KeyDown(uint16_t& key, TShiftState shift) {
  fchanged = true;
  const HWND self = Handle();
  TEdit::KeyDown(key, shift);
  if (Tcontrol::FromHandle(self) != this) return;
  if (key == VK_RETURN && onReturn) {
    if (Tform* f = ParentForm()) f->SetActiveControl(Parent() == f ? nullptr : Parent());
    if (Tcontrol::FromHandle(self) != this) return;
    key = 0;
    onReturn(this);
  }
}

void Tedit::KeyUp(uint16_t& key, TShiftState shift) {
  TEdit::KeyUp(key, shift);
  if (key == VK_UP && onUpArrow) onUpArrow(this);
  if (key == VK_DOWN && onDownArrow) onDownArrow(this);
}

void Tedit::DoExit() {
  TEdit::DoExit();
  if (onReturn && fchanged) {
    fchanged = false;
    onReturn(this);
  }
}

void Tedit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TEdit::MouseDown(button, shift, x, y);
  if (button == TMouseButton::mbLeft) {
    const TPoint tl = ClientToScreen({0, 0});
    const TRect r{tl.x, tl.y, tl.x + Width(), tl.y + Height()};
    ClipCursor(&r);
  }
}

void Tedit::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  ClipCursor(nullptr);
  TEdit::MouseUp(button, shift, x, y);
}

void Tedit::WndProc(Tmsg& msg) {
  if (msg.message == wm_rescale) {
    Font.Name = osScreen().ffontname;
    Font.SetSize(osScreen().ArialFontSize(8));
    Invalidate();
    return;
  }
  TEdit::WndProc(msg);
}

// ---------------------------------------------------------------------------
// Tmemo

Tmemo::Tmemo(Tcontrol* owner) : TMemo(owner) {
  initEditUnit();
  fmagnify = 1;
  Font.Name = osScreen().ffontname;
  Font.SetSize(osScreen().fontsize());
  flineheight = LineHeight();
  TCustomEdit::onPaste = [this](TCustomEdit&) {
    if (onPostPaste) onPostPaste(this);
  };
}

Tmemo::~Tmemo() = default;

void Tmemo::setMagnify(double value) {
  fmagnify = value;
  Font.SetSize(int32_t(std::lround(osScreen().fontsize() * value)));
  flineheight = LineHeight();
  textChanged();
}

void Tmemo::setVarious(bool value) {
  if (value == fvarious) return;
  if (value) {
    fcolour = int32_t(Color());
    SetColor(TColorRef(varColour));
  } else {
    SetColor(TColorRef(fcolour));
  }
  fvarious = value;
}

void Tmemo::setEnabled(bool value) {
  SetEnabled(value);
  SetColor(value ? 0xFFFFFF : 0xDCDCDC);
}

int32_t Tmemo::VisibleLines() const {
  return flineheight > 0 ? Height() / flineheight : 0;
}

int32_t Tmemo::LastLine() const {
  return std::min(TopLine() + VisibleLines() - 1, LineCount() - 1);
}

void Tmemo::ScrollToTop() {
  if (TopLine() > 0) SetTopLine(0);
}

TRect Tmemo::getLineRect(int32_t index) const {
  const int32_t y = (index - TopLine()) * flineheight;
  return {0, y, Width(), y + flineheight};
}

int32_t Tmemo::NaturalHeight() const {
  int32_t h = (LineCount() + 1) * flineheight;
  if (fhorz) h += GetSystemMetrics(SM_CYHSCROLL);
  return h + 2 * GetSystemMetrics(SM_CYEDGE) + 2;
}

void Tmemo::applyScrollBars() {
  SetScrollBars(fhorz && fvert ? TScrollStyle::ssBoth
                : fvert        ? TScrollStyle::ssVertical
                : fhorz        ? TScrollStyle::ssHorizontal
                               : TScrollStyle::ssNone);
}

void Tmemo::setVerticalScroll(bool value) {
  fvert = value;
  applyScrollBars();
}

void Tmemo::setHorizontalScroll(bool value) {
  fhorz = value;
  applyScrollBars();
}

std::string Tmemo::barText() const {
  return osText().Bartext(Text());
}

void Tmemo::setBarText(const std::string& value) {
  SetText(osText().deBarText(value));
}

void Tmemo::Paint(Tcanvas& canvas) {
  TMemo::Paint(canvas);
  if (onPostDraw) onPostDraw(this);
}

void Tmemo::KeyUp(uint16_t& key, TShiftState shift) {
  TMemo::KeyUp(key, shift);
  // The caret is set once more from where it stands (column, line).
  const TPoint p = CaretPos();
  switch (key) {
  case VK_UP:
  case VK_DOWN:
    SetCaretPos(p);
    break;
  case VK_HOME:
    SetCaretPos({0, p.y});
    break;
  case VK_END:
    SetCaretPos({int32_t(1) << 30, p.y});
    break;
  default:
    break;
  }
}

void Tmemo::WndProc(Tmsg& msg) {
  if (msg.message == wm_rescale) {
    Font.Name = osScreen().ffontname;
    Font.SetSize(osScreen().fontsize());
    flineheight = LineHeight();
    textChanged();
    return;
  }
  TMemo::WndProc(msg);
}

// ---------------------------------------------------------------------------
// TeditPlus

TeditPlus::TeditPlus(Tcontrol* owner, bool asMemo)
    : TCustomControl(owner), fdelays(std::make_unique<TdelayedOwner>()) {
  initEditUnit();
  SetColor(TColorRef(appState().dlgColour));
  Transparent = false;
  if (asMemo) {
    memo = new Tmemo(this);
    memo->TCustomEdit::onChange = [this](TCustomEdit&) { typedStep(); };
    memo->onEnter = [this](Tcontrol&) { changeStep(); };
    memo->onKeyUp = [this](Tcontrol&, uint16_t& k, TShiftState) { innerKeyUp(k); };
    memo->onExit = [this](Tcontrol&) {
      if (onFinish) onFinish(this);
    };
    memo->onClick = [this](Tcontrol&) {
      if (onClick) onClick(this);
    };
    memo->onScroll = [this](TMemo&) {
      if (scroll) scroll->SetPosition(memo->TopLine());
    };
    scroll = new TScrollBar(this, TScrollBarKind::sbVertical);
    scroll->SetTabStop(false);
    scroll->onScroll = [this](TScrollBar&, TScrollCode, int32_t& pos) {
      memo->SetFocus();
      memo->SetTopLine(pos);
      pos = memo->TopLine();
      Invalidate();
    };
  } else {
    edit = new Tedit(this);
    edit->TCustomEdit::onChange = [this](TCustomEdit&) { typedStep(); };
    edit->onEnter = [this](Tcontrol&) { changeStep(); };
    edit->onKeyUp = [this](Tcontrol&, uint16_t& k, TShiftState) { innerKeyUp(k); };
    edit->onExit = [this](Tcontrol&) {
      if (onFinish) onFinish(this);
    };
    edit->onClick = [this](Tcontrol&) {
      if (onClick) onClick(this);
    };
  }
  button = new TZQbutton(this);
  button->ch = u'A';
  button->widthLimit = 0.6;
  button->colour = osBlend().FadeColour(0x0000FF, 0xFFFFFF, 85);
  button->SetHint(osText().wd("styles", "Pick characters"));
  button->SetShowHint(true);
  button->onClick = [this](void*) { pickCharacter(); };
  SetBounds(0, 0, osScreen().gp(150), memo ? osScreen().gp(60) : (edit->Height()));
  layout();
}

TeditPlus::~TeditPlus() {
  editDone(this);
}

TeditPlus* TeditPlus::fromPlaceholder(Tcontrol* panel) {
  if (!panel) return nullptr;
  const bool asMemo = panel->Height() > osScreen().gp(36);
  auto* e = new TeditPlus(panel->Parent(), asMemo);
  if (!asMemo) panel->SetHeight(e->edit->Height() + 1);
  e->SetBounds(panel->Left(), panel->Top(), panel->Width(), asMemo ? panel->Height() : e->Height());
  e->SetAnchors(panel->Anchors());
  panel->Hide();
  return e;
}

std::string TeditPlus::text() const {
  return memo ? memo->Text() : edit->Text();
}

void TeditPlus::setText(const std::string& value) {
  codeSet();
  try {
    if (memo) {
      fpending = value;
      fhavePending = true;
      memo->TCustomEdit::onChange = nullptr;
      memo->SetText(value);
      memo->TCustomEdit::onChange = [this](TCustomEdit&) { typedStep(); };
    } else {
      fcodeSet = true;
      edit->setText(value);
      fcodeSet = false;
      if (!singleChar) validate();
    }
  } catch (...) {
    // The inner box keeps what it had.
    fcodeSet = false;
  }
}

void TeditPlus::setFontsize(int32_t points) {
  fsize = points;
  if (memo) {
    memo->Font.SetSize(points);
    memo->setMagnify(memo->magnify());
    memo->Font.SetSize(points);
  } else {
    edit->Font.SetSize(points);
    edit->SetHeight(edit->AutoHeight());
    SetHeight(edit->Height() + 2);
  }
  layout();
}

void TeditPlus::setEnabled(bool value) {
  fenabled = value;
  if (memo) {
    memo->setEnabled(value);
    changeStep();
  } else {
    edit->setEnabled(value);
  }
  if (withCharPick) button->setEnabled(value);
  SetEnabled(value);
}

void TeditPlus::setStatus(int32_t value) {
  TCustomEdit* box = memo ? static_cast<TCustomEdit*>(memo) : edit;
  if (value == edit_illegal) {
    box->Font.Color = 0x0000A0;
    box->SetColor(0xEBEBFF);
    fvalid = false;
  } else if (value == edit_legal) {
    box->Font.Color = 0x00A000;
    box->SetColor(0xEBFFEB);
    fvalid = true;
  } else {
    box->Font.Color = 0;
    box->SetColor(0xFFFFFF);
    fvalid = true;
    value = edit_normal;
  }
  fstatus = value;
  box->Invalidate();
}

void TeditPlus::setHighlitLine(int32_t value) {
  if (value == fhighlit) return;
  fhighlit = value;
  Invalidate();
}

void TeditPlus::validate() {
  if (!prohibited) return;
  const std::string t = text();
  if (t == permitted) {
    setStatus(edit_legal);
  } else if (std::find(prohibited->begin(), prohibited->end(), t) != prohibited->end()) {
    setStatus(edit_illegal);
  } else {
    setStatus(emptyallowed || !t.empty() ? edit_legal : edit_illegal);
  }
}

void TeditPlus::changeStep() {
  if (memo) {
    memo->Invalidate();
    if (scroll) {
      if (memo->EnabledInTree()) {
        scroll->SetPageSize(memo->VisibleRows());
        scroll->SetParams(memo->TopLine(), 0, std::max(memo->RowCount() - 1, 0));
        scroll->SetEnabled(memo->RowCount() > memo->VisibleRows());
      } else {
        scroll->SetEnabled(false);
      }
    }
    if (flineNum) Invalidate();
    if (memo->onPostDraw) memo->onPostDraw(memo);
  }
  if (!onChange || onFinish || fcodeSet) return;
  validate();
  if (delay > 0) {
    if (de) {
      de->restart();
    } else {
      de = fdelays->delay(uint32_t(delay), [this](TzqObject*) { reportWaiting(); });
    }
    if (ftyped) editWaits(this, [](void* e) { static_cast<TeditPlus*>(e)->flushChange(); });
    return;
  }
  freportTyped = ftyped;
  ftyped = false;
  onChange(this);
}

void TeditPlus::typedStep() {
  if (!fcodeSet) ftyped = true; // the one-line box reports code's text too
  changeStep();
}

void TeditPlus::codeSet() {
  ftyped = false;
  editDone(this);
}

void TeditPlus::flushChange() {
  // Only typing is passed on early; a report of text set by code keeps its
  // time, as before.
  if (!de || !ftyped) return;
  delete de;
  reportWaiting();
}

void TeditPlus::reportWaiting() {
  de = nullptr;
  freportTyped = ftyped;
  codeSet();
  if (onChange) onChange(this);
}

void TeditPlus::innerKeyUp(uint16_t key) {
  if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_HOME ||
      key == VK_END)
    return;
  validate();
  if (prohibited && fstatus == edit_illegal) return;
  if (!memo && onFinish && key == VK_RETURN) {
    if (Tform* f = ParentForm()) f->SetActiveControl(this);
  }
  if (memo && key == VK_RETURN) Invalidate();
}

// The choice goes in at the caret as if typed, with the paste notice: the
// clipboard stays the user's.
void TeditPlus::insertAtCaret(const std::string& value) {
  TCustomEdit* box = memo ? static_cast<TCustomEdit*>(memo) : edit;
  box->SetFocus();
  box->SetSelText(value);
  if (box->onPaste) box->onPaste(*box);
}

void TeditPlus::pickToken() {
  if (!pickList || pickList->empty() || !tokenBut) return;
  auto list = std::make_unique<TlistBox>(nullptr);
  lb = list.get();
  for (const std::string& s : *pickList) list->add(s, 0);
  const TPoint tl = tokenBut->ClientToScreen({0, 0});
  const bool chosen = list->PopUp(
      TRect{tl.x, tl.y, tl.x + tokenBut->Width(), tl.y + tokenBut->Height()}, osScreen().gp(200));
  const std::string choice = list->getresult();
  lb = nullptr;
  list.reset();
  if (chosen && !choice.empty()) insertAtCaret(choice);
}

void TeditPlus::pickCharacter() {
  char32_t chosen = 0;
  bool ok = false;
  if (onPickCharacter) {
    ok = onPickCharacter(*this, chosen);
  } else {
    auto grid = std::make_unique<TcharPickLt>(nullptr);
    grid->fontsize = osScreen().gp(30);
    grid->setFontname((memo ? memo->Font : edit->Font).Name);
    ok = grid->execute(button);
    chosen = grid->result;
  }
  if (ok && chosen != 0) {
    std::string s;
    appendUtf8(s, chosen);
    insertAtCaret(s);
  }
  if (onCharPickClose) onCharPickClose(this);
}

void TeditPlus::layout() {
  const int32_t s = osScreen().gp(18);
  const int32_t w = Width(), h = Height();
  if (memo) {
    const int32_t v = GetSystemMetrics(SM_CXVSCROLL);
    if (flineNum)
      memo->SetBounds(osScreen().gp(18), 0, w - osScreen().gp(12) - v, h);
    else
      memo->SetBounds(0, 0, w - v, h);
    scroll->SetBounds(w - v, 1, v - 1, h - s - 1);
    button->setBounds(w - v, h - s, v, s);
    return;
  }
  const int32_t p = pickList && !pickList->empty() ? osScreen().gp(10) : 0;
  if (p > 0 && !tokenBut) {
    tokenBut = new TZQbutton(this);
    tokenBut->option = but_token;
    tokenBut->autoSize = false;
    tokenBut->SetHint(osText().wd("general", "Pick predefined text"));
    tokenBut->SetShowHint(true);
    tokenBut->onClick = [this](void*) { pickToken(); };
  }
  const int32_t eh = edit->Height();
  if (Height() != eh) SetBounds(Left(), Top(), w, eh);
  if (withCharPick) {
    edit->SetBounds(0, 0, w - osScreen().gp(10) - p - customIndent, eh);
    button->Show();
    button->setBounds(edit->Width(), 1, osScreen().gp(10), eh - 1);
  } else {
    edit->SetBounds(0, 0, w - p - customIndent, eh);
    button->Hide();
  }
  if (tokenBut) {
    tokenBut->SetVisible(p > 0);
    tokenBut->setBounds(w - p - customIndent, 0, p, eh);
  }
}

void TeditPlus::Resize() {
  layout();
  TCustomControl::Resize();
}

void TeditPlus::Paint(Tcanvas& c) {
  TCustomControl::Paint(c);
  if (memo && flineNum) {
    const int32_t lh = memo->LineHeight();
    memo->flineheight = lh;
    c.Brush.Style = bsSolid;
    c.Brush.Color = 0xFFFFFF;
    c.Pen.Color = 0;
    c.Rectangle(0, 0, memo->Left(), Height());
    c.Font.Name = osScreen().ffontname;
    c.Font.SetSize(osScreen().fontsize(7));
    c.Font.Color = 0;
    int32_t n = memo->TopLine();
    for (int32_t y = lh; y - lh < Height(); y += lh, ++n) {
      if (n == fhighlit) {
        c.Brush.Color = 0x00FFFF;
        c.FillRect({1, y - lh, memo->Left() - 1, y});
      }
      c.MoveTo(0, y - 1);
      c.LineTo(memo->Left(), y - 1);
      c.Brush.Style = bsClear;
      const std::string t = std::to_string(n + 1);
      c.TextOut(osScreen().gp(2), y - lh + (lh - c.TextHeight(t)) / 2, t);
      c.Brush.Style = bsSolid;
    }
  }
  if (memo && fhavePending) {
    fhavePending = false;
    auto keep = memo->TCustomEdit::onChange;
    memo->TCustomEdit::onChange = nullptr;
    if (memo->Text() != fpending) memo->SetText(fpending);
    memo->TCustomEdit::onChange = keep;
    fpending.clear();
  }
  if (!memo && withCharPick && button->Visible()) {
    c.Pen.Color = 0x808080;
    c.MoveTo(button->Left(), button->Top() - 1);
    c.LineTo(button->Left() + button->Width(), button->Top() - 1);
    c.MoveTo(button->Left(), button->Top() + button->Height());
    c.LineTo(button->Left() + button->Width(), button->Top() + button->Height());
  }
}

// ---------------------------------------------------------------------------
// TMemoPlus

TMemoPlus::TMemoPlus(Tcontrol* owner) : TeditPlus(owner, true) {
  memo->onPostDraw = [](void*) {};
}

std::string TMemoPlus::bartext() const {
  const auto lines = memo->Lines();
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "|";
    out += lines[i];
  }
  return out;
}

void TMemoPlus::setBartext(const std::string& value) {
  codeSet();
  std::vector<std::string> lines;
  std::string rest = value;
  while (!rest.empty()) lines.push_back(osText().GetnextEx(rest, '|'));
  auto keep = memo->TCustomEdit::onChange;
  memo->TCustomEdit::onChange = nullptr;
  memo->SetLines(lines);
  memo->TCustomEdit::onChange = keep;
  changeStep();
}

void TMemoPlus::getLines(std::vector<std::string>& list) const {
  list = memo->Lines();
}

void TMemoPlus::setList(const std::vector<std::string>& list) {
  codeSet();
  auto keep = memo->TCustomEdit::onChange;
  memo->TCustomEdit::onChange = nullptr;
  memo->SetLines(list);
  memo->TCustomEdit::onChange = keep;
  changeStep();
  memo->ScrollToTop();
}

} // namespace korvane
