#pragma once
// The standard controls that the program's own controls extend: the scroll
// bar, the list box, and the one-line and multi-line text boxes. They paint
// themselves through the layer's canvas, take the mouse, keys, typed text and
// input-method composition, and report through on… events. Positions in text
// count code points. Also the system metrics that the toolkit sizes against.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"

namespace korvane {

class Ttimer;

// ---- system metrics ----
constexpr int32_t SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4, SM_CXBORDER = 5,
                  SM_CYBORDER = 6, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXEDGE = 45, SM_CYEDGE = 46;
// The metric at `dpi` (0: the primary display's): scroll bars 17, edges 2,
// borders 1, frames 4 and the caption 23 pixels at 96 dpi, scaled and
// rounded; 0 for an index not listed.
int32_t GetSystemMetrics(int32_t index, int32_t dpi = 0);

// Owner-draw state bits of a draw-item call.
using TOwnerDrawState = uint32_t;
constexpr TOwnerDrawState odSelected = 0x1, odGrayed = 0x2, odDisabled = 0x4, odChecked = 0x8,
                          odFocused = 0x10, odDefault = 0x20, odInactive = 0x80,
                          odNoFocusRect = 0x200, odComboBoxEdit = 0x1000;

// The focus rectangle: a dotted outline drawn by inverting every other
// pixel of the rectangle's edge, so that drawing it twice removes it.
void DrawFocusRect(Tcanvas& canvas, const TRect& r);

// The highlight of selected rows and text (the platform's).
constexpr TColor clHighlightRGB = 0xD77800;

// ---- scroll bar ----
// Scroll codes of a scroll event (the platform's SB_* values).
enum TScrollCode : int32_t {
  scLineUp = 0,
  scLineDown = 1,
  scPageUp = 2,
  scPageDown = 3,
  scPosition = 4, // the thumb released
  scTrack = 5,    // the thumb dragged
  scTop = 6,
  scBottom = 7,
  scEndScroll = 8
};
enum class TScrollBarKind { sbHorizontal, sbVertical };

class TScrollBar : public Tcontrol {
public:
  explicit TScrollBar(Tcontrol* parent = nullptr, TScrollBarKind kind = TScrollBarKind::sbVertical);
  ~TScrollBar() override;
  const char* ClassName() const override { return "TScrollBar"; }

  TScrollBarKind Kind() const { return fkind; }
  void SetKind(TScrollBarKind k);
  int32_t Min() const { return fmin; }
  int32_t Max() const { return fmax; }
  int32_t Position() const { return fposition; }
  // Positions run from Min to Max - PageSize + 1 (to Max with PageSize 0).
  // Setting a value repaints and raises onChange when the position moved;
  // code-set values raise no onScroll.
  void SetParams(int32_t position, int32_t min, int32_t max);
  void SetMin(int32_t v) { SetParams(fposition, v, fmax); }
  void SetMax(int32_t v) { SetParams(fposition, fmin, v); }
  void SetPosition(int32_t v) { SetParams(v, fmin, fmax); }
  int32_t PageSize() const { return fpage; }
  void SetPageSize(int32_t v);
  int32_t SmallChange = 1;
  int32_t LargeChange = 1; // used when PageSize is 0
  // The highest position the thumb can reach.
  int32_t MaxPosition() const;

  // The user scrolled: code and the proposed position (the handler may
  // change it); then the position is set.
  std::function<void(TScrollBar&, TScrollCode, int32_t& pos)> onScroll;
  std::function<void(TScrollBar&)> onChange;

  // Rectangles of the two arrows and the thumb, in client pixels.
  TRect ArrowRect(bool first) const;
  TRect ThumbRect() const;
  // Applies one scroll step as the user's (what the arrows, keys and the wheel do).
  void Scroll(TScrollCode code);
  // First delay and interval of the repeating arrows and track, ms.
  static constexpr uint32_t kRepeatDelay = 400, kRepeatInterval = 50;

  void Paint(Tcanvas& canvas) override;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;

private:
  void userPosition(TScrollCode code, int32_t pos);
  void startRepeat(TScrollCode code);
  void stopRepeat();
  int32_t trackLength() const;
  TScrollBarKind fkind;
  int32_t fmin = 0, fmax = 100, fposition = 0, fpage = 0;
  int32_t fdragOffset = -1; // pointer to thumb start while dragging; -1 when not
  TScrollCode frepeatCode = scEndScroll;
  std::unique_ptr<Ttimer> frepeat;
  TPoint fpointer;
};

// ---- list box ----
enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

struct TListItem {
  std::string text;
  intptr_t object = 0; // the item's object slot: ids, or a pointer the owner keeps
};

class TListBox : public Tcontrol {
public:
  explicit TListBox(Tcontrol* parent = nullptr);
  ~TListBox() override;
  const char* ClassName() const override { return "TListBox"; }

  // Items. Changing them keeps the selection of the items that stay and repaints.
  int32_t Count() const { return int32_t(fitems.size()); }
  int32_t Add(const std::string& text, intptr_t object = 0);
  void Insert(int32_t index, const std::string& text, intptr_t object = 0);
  void Delete(int32_t index);
  void Clear();
  const std::string& Strings(int32_t index) const; // empty outside the list
  void SetString(int32_t index, const std::string& text);
  intptr_t Objects(int32_t index) const; // 0 outside the list
  void SetObject(int32_t index, intptr_t object);
  int32_t IndexOf(const std::string& text) const;
  const std::vector<TListItem>& Items() const { return fitems; }

  TListBoxStyle Style() const { return fstyle; }
  void SetStyle(TListBoxStyle s);
  int32_t ItemHeight() const { return fitemHeight; }
  void SetItemHeight(int32_t h);
  // Variable style: one row's own height (the measured one until set).
  int32_t RowHeight(int32_t index) const;
  void SetRowHeight(int32_t index, int32_t h);
  // Asks onMeasureItem for every row's height (variable style).
  void MeasureItems();

  // Selection. Single mode: ItemIndex is the one selected item (-1 none).
  // MultiSelect: each click toggles a row; with ExtendedSelect too, plain
  // clicks select one row, Ctrl toggles and Shift selects a range.
  bool MultiSelect() const { return fmulti; }
  void SetMultiSelect(bool v);
  bool ExtendedSelect() const { return fextended; }
  void SetExtendedSelect(bool v);
  int32_t ItemIndex() const { return fitemIndex; }
  void SetItemIndex(int32_t index); // -1 clears; selects it alone; no events
  bool Selected(int32_t index) const;
  void SetSelected(int32_t index, bool value);
  int32_t SelCount() const;
  void ClearSelection();

  int32_t TopIndex() const { return ftop; }
  void SetTopIndex(int32_t index);
  // The row at a client point; -1 when none (below the last row).
  int32_t ItemAtPos(TPoint p, bool existing = true) const;
  // The row's rectangle in client pixels (rows above the top lie above 0).
  TRect ItemRect(int32_t index) const;
  // The rows' total height.
  int32_t ContentHeight() const;
  TScrollBar* VertScrollBar() const { return fscroll; }

  // Owner drawing: the canvas comes with the brush set to the row's
  // background (the highlight when selected) and the font colour set; the
  // platform draws the focus rectangle after the row unless odNoFocusRect.
  std::function<void(TListBox&, int32_t index, const TRect& rect, TOwnerDrawState state)>
      onDrawItem;
  std::function<void(TListBox&, int32_t index, int32_t& height)> onMeasureItem;
  // The user changed the selection (mouse or keys). onClick also follows a click.
  std::function<void(TListBox&)> onSelChange;
  // The list scrolled (scroll bar, wheel, keys).
  std::function<void(TListBox&)> onScroll;

  // The canvas during a paint (for owner drawing); nullptr outside one.
  Tcanvas* Canvas() const { return fcanvas; }
  TcanvasFont Font; // the text font of standard rows and of the canvas
  bool Border = true;

  void Paint(Tcanvas& canvas) override;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void Resize() override;
  void Click() override;
  // The draw request of a row before it is drawn: derived lists may take
  // flags out (odFocused: no focus rectangle after the row).
  virtual void AdjustDrawState(int32_t index, TOwnerDrawState& state);

private:
  void layoutScroll();
  void selectByUser(int32_t index, TShiftState shift, bool fromMouse);
  int32_t rowsInView() const;
  int32_t innerWidth() const;
  void clampTop();
  std::vector<TListItem> fitems;
  std::vector<uint8_t> fselected;
  std::vector<int32_t> fheights; // variable style
  TListBoxStyle fstyle = TListBoxStyle::lbStandard;
  int32_t fitemHeight = 16;
  int32_t fitemIndex = -1;
  int32_t fanchor = -1;
  int32_t ftop = 0;
  bool fmulti = false, fextended = false;
  bool fdownSelected = false; // the press changed the selection: click follows
  TScrollBar* fscroll = nullptr;
  Tcanvas* fcanvas = nullptr;
};

// ---- combo box ----
enum class TComboBoxStyle { csDropDownList, csOwnerDrawFixed };

class TComboBox;

// The drop-down list of a combo box: a list box in a pop-up window. Its
// class name is the platform's, so that the message hook can tell it.
class TComboList : public TListBox {
public:
  explicit TComboList(TComboBox* combo, Tcontrol* parent);
  const char* ClassName() const override { return "ComboLBox"; }
  TComboBox* Combo() const { return fcombo; }

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  friend class TComboBox;
  TComboBox* fcombo;
  bool fopeningPress = false; // the press that dropped the list down is still held
};

// A choice from a list that drops down in a pop-up window. While dropped,
// the list holds the mouse: a click on a row chooses it, a click anywhere
// else only closes the list and goes no further.
class TComboBox : public Tcontrol {
public:
  explicit TComboBox(Tcontrol* parent = nullptr);
  ~TComboBox() override;
  const char* ClassName() const override { return "TComboBox"; }

  int32_t Count() const { return int32_t(fitems.size()); }
  int32_t Add(const std::string& text, intptr_t object = 0);
  void Clear();
  const std::string& Strings(int32_t index) const;
  intptr_t Objects(int32_t index) const;
  void SetObject(int32_t index, intptr_t object);
  int32_t IndexOf(const std::string& text) const;
  const std::vector<TListItem>& Items() const { return fitems; }
  // The chosen item; -1 none. Set by code: no events.
  int32_t ItemIndex() const { return fitemIndex; }
  void SetItemIndex(int32_t index);
  std::string Text() const { return Strings(fitemIndex); }

  TComboBoxStyle Style = TComboBoxStyle::csDropDownList;
  int32_t ItemHeight() const { return fitemHeight; }
  void SetItemHeight(int32_t h);
  int32_t DropDownCount = 8; // rows the drop-down shows before it scrolls
  // The first row shown in the drop-down.
  int32_t TopIndex() const;
  void SetTopIndex(int32_t index);

  bool DroppedDown() const { return fdropped; }
  void SetDroppedDown(bool value);
  // The drop-down list while it exists (nullptr before the first drop-down).
  TComboList* List() const { return flist; }
  Tform* DropDownWindow() const { return fpopup; }

  // Owner drawing of the rows and (with odComboBoxEdit) of the field.
  std::function<void(TComboBox&, int32_t index, const TRect& rect, TOwnerDrawState state)>
      onDrawItem;
  std::function<void(TComboBox&)> onDropDown, onCloseUp;
  // The user chose an item (onChange follows a change of the choice).
  std::function<void(TComboBox&)> onSelect, onChange;
  // The canvas during a paint of the field or of a drop-down row.
  Tcanvas* Canvas() const { return fcanvas; }
  TcanvasFont Font;
  // The drop button's rectangle in client pixels.
  TRect ButtonRect() const;

  void Paint(Tcanvas& canvas) override;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  // Typed characters go to the first row whose text begins with them (case
  // ignored), as arrow keys go to a row; a character that no row continues
  // starts the search again from itself.
  void TextInput(const std::string& text) override;
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;
  void DoExit() override;

private:
  friend class TComboList;
  void choose(int32_t index);
  void closeUp(bool choose);
  int32_t rowStarting(const std::string& prefix) const; // -1: none
  std::string ftyped; // the characters typed since the last other key or click
  std::vector<TListItem> fitems;
  int32_t fitemIndex = -1;
  int32_t fitemHeight = 16;
  int32_t ftop = 0;
  bool fdropped = false;
  Tform* fpopup = nullptr;
  TComboList* flist = nullptr;
  Tcanvas* fcanvas = nullptr;
};

// ---- text boxes ----
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// One-line and multi-line editing: caret, selection, clipboard, one-step
// undo, read-only, a per-character filter and a change notice.
class TCustomEdit : public Tcontrol {
public:
  explicit TCustomEdit(Tcontrol* parent, bool multiLine);
  ~TCustomEdit() override;

  // The text in UTF-8; a memo joins its lines with CR LF. Setting it puts the
  // caret at 0, clears the undo step and raises onChange when it differs.
  std::string Text() const;
  void SetText(const std::string& utf8);
  int32_t Length() const { return int32_t(ftext.size()); }
  bool MultiLine() const { return fmultiLine; }
  bool WantsReturn() const override { return fmultiLine; }

  // Caret and selection in code points. SelStart is the selection's start
  // (the caret when nothing is selected).
  int32_t SelStart() const;
  int32_t SelLength() const;
  void SetSelStart(int32_t pos); // collapses the selection there
  void SetSelLength(int32_t len);
  void Select(int32_t anchor, int32_t caret);
  void SelectAll();
  int32_t CaretIndex() const { return fcaret; }
  std::string SelText() const;
  // Replaces the selection with text as if typed (filter not applied); onChange.
  void SetSelText(const std::string& utf8);

  void CopyToClipboard();
  void CutToClipboard();
  // Inserts the clipboard's text at the caret (one line of it in a one-line
  // box), then onPaste.
  void PasteFromClipboard();
  // One-step undo: the text before the last change; undoing twice redoes.
  bool CanUndo() const { return fhasUndo; }
  void Undo();
  void ClearUndo() { fhasUndo = false; }

  bool ReadOnly() const { return freadOnly; }
  void SetReadOnly(bool v);
  int32_t MaxLength = 0; // code points; 0 for no limit

  // Each typed character first: set ch to 0 to drop it.
  std::function<void(TCustomEdit&, char32_t& ch)> onKeyPress;
  // The text changed (the user's typing and code alike).
  std::function<void(TCustomEdit&)> onChange;
  // Not 0: every character is shown as this one, and the text is not copied
  // or cut to the clipboard (a key or password; one-line boxes).
  char32_t PasswordChar = 0;
  std::function<void(TCustomEdit&)> onPaste; // after a paste
  // `count` characters of the text from `from`, as shown (masked or not).
  std::string shownText(int32_t from, int32_t count) const;

  TcanvasFont Font;
  bool Border = true;
  bool HideSelection = true; // the selection shows only while focused

  // Input-method composition shown at the caret (not yet part of the text).
  const std::string& Composition() const { return fcompositionUtf8; }
  // The caret's rectangle in client pixels (the input method's place).
  TRect CaretRect() const;
  // The code point index nearest to a client point.
  int32_t IndexAtPos(TPoint p) const;

  void Paint(Tcanvas& canvas) override;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void TextInput(const std::string& text) override;
  void ImeComposition(const std::string& text, bool result) override;
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;

  // The text as code points, and one visual row (memo) of it.
  struct Row {
    int32_t start = 0, length = 0; // code points; the row's line break not counted
  };
  const std::u32string& text32() const { return ftext; }
  // Rows of the text as laid out now (one row for a one-line box).
  const std::vector<Row>& rows() const;
  int32_t rowOf(int32_t index) const;
  int32_t lineHeight() const;
  // The memo's first shown row; scroll offset of the one-line box in pixels.
  int32_t ftopRow = 0;
  int32_t fscrollX = 0;
  bool fwordWrap = true;
  TScrollStyle fscrollBars = TScrollStyle::ssNone;
  TScrollBar* fvscroll = nullptr;
  // Applies a change made by the user or code: undo step, caret, notices.
  void replaceRange(int32_t from, int32_t to, const std::u32string& with);
  virtual void textChanged();
  // The first shown row moved to keep the caret in view.
  virtual void topRowChanged() {}
  void layout();
  void ensureCaretVisible();
  int32_t textX(int32_t row, int32_t index) const;
  TRect textArea() const;
  void tellInputMethod() const;

private:
  void moveCaret(int32_t to, bool extend);
  bool insertTyped(const std::u32string& chars);
  std::u32string ftext;
  int32_t fcaret = 0, fanchor = 0;
  bool fmultiLine;
  bool freadOnly = false;
  bool fhasUndo = false;
  std::u32string fundoText;
  int32_t fundoCaret = 0;
  int32_t fgoalX = -1; // x kept by Up and Down
  std::u32string fcomposition;
  std::string fcompositionUtf8;
  mutable std::vector<Row> frows;
  mutable bool frowsValid = false;
};

class TEdit : public TCustomEdit {
public:
  explicit TEdit(Tcontrol* parent = nullptr);
  const char* ClassName() const override { return "TEdit"; }
  // The height that fits one line of the font with the border.
  int32_t AutoHeight() const;
};

class TMemo : public TCustomEdit {
public:
  explicit TMemo(Tcontrol* parent = nullptr);
  const char* ClassName() const override { return "TMemo"; }

  // Logical lines (without their breaks).
  std::vector<std::string> Lines() const;
  int32_t LineCount() const;
  std::string Line(int32_t index) const;
  void SetLines(const std::vector<std::string>& lines);
  void AddLine(const std::string& line);

  bool WordWrap() const { return fwordWrap; }
  void SetWordWrap(bool v);
  TScrollStyle ScrollBars() const { return fscrollBars; }
  void SetScrollBars(TScrollStyle s);
  TScrollBar* VertScrollBar() const { return fvscroll; }

  // The first shown row, the shown rows and the row count (rows are lines
  // broken by wrapping).
  int32_t TopLine() const { return ftopRow; }
  void SetTopLine(int32_t row);
  int32_t VisibleRows() const;
  int32_t RowCount() const { return int32_t(rows().size()); }
  int32_t LineHeight() const { return lineHeight(); }
  // The caret as (column, line) of the logical lines; setting it moves the caret.
  TPoint CaretPos() const;
  void SetCaretPos(TPoint p);
  // A scroll notice (scroll bar, wheel, caret moves that scroll).
  std::function<void(TMemo&)> onScroll;

protected:
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;
  void textChanged() override;
  void topRowChanged() override;

private:
  void syncScroll();
};

// ---- input-method support (the desktop's) ----
// Puts the input method's candidate window at a rectangle of a control's
// client pixels; nothing without a desktop.
void SetTextInputRect(const Tcontrol& control, const TRect& rect);

} // namespace korvane
