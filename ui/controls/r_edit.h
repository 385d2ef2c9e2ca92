#pragma once
// The control toolkit's frame and first controls (unit r_edit): the push
// button every panel is built from, the light control base, the dialog form
// that shows one control modally, the vertically scrolling container, the
// small modal pop-ups, the list box with ids, and the edit boxes and memos.
// Panels create these in code with themselves as owner and parent; values
// set by code raise no change events, only the user's actions do.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"
#include "graphics/r_symbolMarks.h"
#include "platform/vcl/stdctrls.h"

namespace korvane {

class Tbitmap;
class TDelayedEvent;
class TdelayedOwner;
class TmenuItem3; // the menu-item tree of the pop-up menus; kept for owners only
class TMenuItem;
class TPopupMenu;
class Ttrans;
class TZQdlg;

// ---- unit-level values of the toolkit ----
extern int32_t varColour;        // the "various" state, #FFC8A0
extern int32_t menucolour;       // #F5F5FC
extern int32_t defaultTabColour; // #F5FAFF
extern int32_t briefMessageTime; // ms
extern bool UseWindowsFilePicker;
extern bool showDocumentsFolder;
extern int32_t modalControlCount; // open modal pop-ups
// Gives the unit-level values their start values (idempotent); the toolkit's
// constructors call it, so callers need not.
void initEditUnit();

// A row, button or menu entry whose feature is not built yet shows disabled
// with this hint: "<what> is not available yet".
std::string notAvailableYet(const std::string& what);
// Disables the control and gives it that hint, shown when the pointer rests.
void markNotAvailableYet(Tcontrol& control, const std::string& what);

// A notify event of the toolkit: called with the object that reports.
using TeditEvent = std::function<void(void* sender)>;
// A draw-item event: control, index, rectangle, owner-draw state.
using TdrawItemEvent =
    std::function<void(void* sender, int32_t index, const TRect& rect, TOwnerDrawState state)>;

// Glyph kinds of TZQbutton::option.
constexpr int32_t but_normal = 0, but_plus = 1, but_diamond = 2, but_left = 3, but_right = 4,
                  but_up = 5, but_down = 6, but_load = 7, but_save = 8, but_fullleft = 9,
                  but_fullright = 10, but_revert = 11, but_minus = 12, but_file = 13, but_info = 14,
                  but_circle = 15, but_dummy = 16, but_one = 17, but_token = 18, but_goto = 19,
                  but_refresh = 20, but_pause = 21, but_print = 22, but_setup = 23, but_home = 24,
                  but_x = 25, but_new = 26, but_download = 27, but_upload = 28, but_help = 29,
                  but_link = 30, but_delete = 31, but_menu = 32, but_book = 33, but_extent = 34;

// Button states.
constexpr int32_t butDown = 513, butUp = 514;

// ---------------------------------------------------------------------------
// The light control base of the toolkit.
class TCustomControl : public Tcontrol {
public:
  // With an owner, the owner is also the parent.
  explicit TCustomControl(Tcontrol* owner);
  static TCustomControl* createUnparented(Tcontrol* owner);
  const char* ClassName() const override { return "TCustomControl"; }
  bool wait() const { return fwait; }
  void setWait(bool value);
  bool handpoint() const { return fhand; }
  void setHandpoint(bool value);
  bool fwait = false;
  bool fhand = false;
  std::string key;
};

// ---------------------------------------------------------------------------
// The push button: captioned, glyph, state, quick, drop-down and modal-result
// button; painted whole into os.tempbm and copied in one transfer.
class TZQbutton : public TZQcontrol {
public:
  explicit TZQbutton(Tcontrol* owner);
  // Built in place of a placeholder panel (hidden; its Tag receives the button).
  TZQbutton(Tcontrol* owner, Tcontrol* placeholder);
  ~TZQbutton() override;
  const char* ClassName() const override { return "TZQbutton"; }

  int32_t fstate = butUp;
  bool fhover = false;
  bool ffenabled = true;
  TShiftState fshift = 0;
  std::string fcaption;
  std::unique_ptr<Ttrans> trans;
  int32_t fsize = 8;
  std::unique_ptr<Tbitmap> toolbm;
  TPoint downTp, moveTp;
  TdrawItemEvent onDraw, onDrawing;
  TeditEvent onDown, onMove, onUp, onOption, onEnable, onClick;
  int32_t option = but_normal;
  int32_t colour = 0;
  int32_t hovercolour = 0;
  const TdibSection* toolicon = nullptr; // not owned; drawn left of the caption
  int32_t fixx = 0, fixy = 0;
  int32_t fontcolour = 0;
  int32_t fontHoverColour = 0xFF0000;
  int32_t downLineColour = 0, boldEdgeColour = 0, selectedColour = 0;
  int32_t disabledColour = 0;
  bool autoSize = true;
  int32_t extraMargin = 0;
  int32_t texttop = 0;
  int32_t align = 0; // 0 left, 2 right, 6 centred
  bool hasOptions = false;
  bool hasrightarrow = false;
  bool hasDownArrow = false;
  int32_t minwidth = 0;
  TmenuItem3* menu = nullptr;
  bool isStateBut = false;
  bool isQuickBut = false;
  bool bold = false;
  double rotation = 0;
  double widthLimit = 1;
  char16_t ch = 0;
  TModalResult modalResult = mrNone;
  std::string value;

  // Bounds; answer left + width (setBounds) or the new left (setBoundsR).
  int32_t setBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  int32_t setBounds(int32_t left, int32_t top);
  int32_t setBoundsR(int32_t right, int32_t top);
  int32_t setBoundsR(int32_t right, int32_t top, int32_t width, int32_t height);
  const std::string& caption() const { return fcaption; }
  void setCaption(const std::string& text);
  bool enabled() const { return ffenabled; }
  void setEnabled(bool value);
  int32_t state() const { return fstate; }
  void setState(int32_t value);
  int32_t fontsize() const { return fsize; }
  void setFontsize(int32_t points);
  TShiftState shift() const { return fshift; }
  // The canvas of the shared back bitmap, for onDrawing handlers.
  Tcanvas* backCanvas() const { return fback; }
  void redraw();
  // The button and its parent are both enabled.
  bool live() const;
  // Return on a dialog whose default button this is: a click's action.
  void Press() override;

  void Paint(Tcanvas& canvas) override;
  // Paints the whole face into `canvas` at (0, 0) (the shared bitmap's).
  void paintFace(Tcanvas& canvas);

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;
  void WndProc(Tmsg& msg) override;

private:
  void init();
  void measure();
  void doMouseUp(TShiftState shift, int32_t x, int32_t y);
  Tcanvas* fback = nullptr;
};

// The button type of OK, Cancel, Yes, No and Retry.
class Tbutton : public TZQbutton {
public:
  using TZQbutton::TZQbutton;
};

// ---------------------------------------------------------------------------
// The dialog form that shows one control modally with OK and Cancel.
class TZQdlg : public Tform {
public:
  explicit TZQdlg(Tcontrol* owner = nullptr);
  ~TZQdlg() override;
  const char* ClassName() const override { return "TZQdlg"; }

  Tcontrol* fwin = nullptr;
  bool inside = false;
  int32_t state = 0;
  TeditEvent onPreShow, onResult, onFinish, onPreResult;
  int32_t minwidth = 100;
  Tbutton* okbut = nullptr;
  Tbutton* cancelBut = nullptr;
  Tbutton* noBut = nullptr;
  Tbutton* yesBut = nullptr;
  Tbutton* retryBut = nullptr;
  bool rightalign = false;
  bool releaseWindow = true;
  std::string lowercaption;

  // Answers every dialog in place of the user (tests): when set, showModal
  // returns its result where the form's ShowModal would run, with the
  // dialog laid out and its onPreShow done.
  static std::function<TModalResult(TZQdlg& dlg)> answer;
  TModalResult showModal(const TRect& r, Tcontrol* c);
  TModalResult showModal(Tcontrol* placement, Tcontrol* c);
  TModalResult showModal(Tcontrol* c);
  void reSize();
  void ok();
  void cancel();
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;

private:
  void placeButtons();
};

// ---------------------------------------------------------------------------
// A container that scrolls its children vertically.
class TVscrollControl : public TZQcontrol {
public:
  explicit TVscrollControl(Tcontrol* owner);
  const char* ClassName() const override { return "TVscrollControl"; }
  TScrollBar* vscroll = nullptr;
  int32_t fwidth = 0;
  int32_t vstep = 1;
  int32_t lastPos = 0;
  std::vector<int32_t> topList;
  bool moving = false;
  int32_t bottomMargin = 8;
  TeditEvent onScroll, onStartScroll;
  bool PaintRequired = true;

  int32_t innerwidth() const { return fwidth; }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void UpdateSize();
  // Scrolls to a position (limited to maximum - page).
  void scrollTo(int32_t pos);
  // One wheel notch: positive away from the user; true when handled.
  bool wheel(int32_t delta);
  void Paint(Tcanvas& canvas) override;

protected:
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;
};

// ---------------------------------------------------------------------------
// The small modal pop-up with OK and Cancel.
class TmodalControl : public Tform {
public:
  TmodalControl();
  ~TmodalControl() override;
  const char* ClassName() const override { return "TmodalControl"; }

  int32_t hit = 0;
  TRect closeBox;
  TeditEvent onPreShow, onPostResize, onOk, onMouseWheel2, onPaint2;
  Tbutton* okbut = nullptr;
  Tbutton* cancelBut = nullptr;
  int32_t colour = 0;
  std::string title, subTitle;
  bool withClose = false;
  bool bottomAlign = false;

  TModalResult execute(int32_t x, int32_t y);
  bool execute(const TRect& r);
  TModalResult execute(Tcontrol* beside);
  // Where execute at (x, y) places the pop-up (the main window's correction).
  TPoint placeAt(int32_t x, int32_t y) const;
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  bool fcloseHandlers = false;
};

// ---------------------------------------------------------------------------
// The text a right-hand caption is painted as: the unit keywords ("area
// unit", "linear units", "paper unit" ...) become the names of the units the
// program is set to; any other caption stays as it is.
std::string cmUnitWord(const std::string& caption);

// Draws the side captions of edit boxes.
class TcontrolMan {
public:
  void paint(Tcontrol* win, Tcanvas& canvas);
  int32_t left(Tcontrol* c);
};
extern TcontrolMan cm;

// The list control with ids, hover tint, check lists and a pop-up mode.
class TlistBox : public TListBox {
public:
  explicit TlistBox(Tcontrol* owner);
  ~TlistBox() override;
  const char* ClassName() const override { return "TlistBox"; }

  TZQdlg* dlg = nullptr;
  int32_t modalFlag = 0;
  std::string fresult;
  bool fcheckList = false;
  bool fvarious = false;
  bool incheck = false;
  bool supresspaint = false;
  int32_t tag2 = 0;
  int32_t mousex = 0, mousey = 0, downx = 0, downy = 0;
  int32_t downIndex = -1;
  int32_t over = -1;
  TRect downRect;
  bool readonly = false;
  bool withNullFill = true;
  bool hideFocusRect = false;
  bool showItemindex = false;
  int32_t unselectColour = 0x0000FF;
  int32_t selectcolour = 0;
  int32_t selectFontColour = 0xFFFFFF;
  int32_t fontsize = 0;
  TeditEvent onChangeOver, onScroll, onMouseDown2, onMouseMove2, onMouseUp2, onMouseLeave2;
  TdrawItemEvent onPostDrawItem;
  std::unique_ptr<std::vector<std::string>> suffix;
  // Measure-item event of the variable style (rows' heights).
  std::function<void(TlistBox&, int32_t index, int32_t& height)> onMeasure;

  int32_t add(const std::string& text, int32_t id);
  int32_t getID(int32_t index) const;
  int32_t getItemId() const;
  int32_t selId() const { return getItemId(); }
  void setItemID(int32_t id);
  bool various() const { return fvarious; }
  void setVarious(bool value);
  bool asCheckList() const { return fcheckList; }
  void setcheckList(bool value);
  void setVar(bool variable);
  int32_t getNheight() const;
  int32_t getNwidth() const;
  void reCalculateHeights();
  void resetHeight(int32_t index, int32_t height);
  const std::string& getresult() const { return fresult; }
  void setresult(const std::string& text);
  void setbounds(int32_t left, int32_t top, int32_t width, int32_t height);
  void defaultDraw(int32_t index, const TRect& rect);
  void DrawBackground();
  void scrollIntoView();
  void scrollToTop();
  int32_t bottomIndex() const;
  int32_t itemsInView() const;
  void centreOnSelected();
  bool PopUp(Tcontrol* c);
  bool PopUp(Tcontrol* c, int32_t maxHeight);
  bool PopUp(const TRect& r, int32_t maxHeight);
  // The row drawing (the platform's draw-item event goes here).
  void dodrawItem(int32_t index, const TRect& rect, TOwnerDrawState state);

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;
  void WndProc(Tmsg& msg) override;
  void AdjustDrawState(int32_t index, TOwnerDrawState& state) override;

private:
  void clickStep();
  std::unique_ptr<TdelayedOwner> fdelays;
};

// ---------------------------------------------------------------------------
// Input filters and validity codes of the edit boxes.
constexpr int32_t edit_general = 0, edit_cardinal = 1, edit_integer = 2, edit_real = 3,
                  edit_realPositive = 4;
constexpr int32_t edit_illegal = -1, edit_normal = 0, edit_legal = 1;

// Whether a typed character passes a filter, with the text and caret (code
// points) before it; backspace always passes.
bool editCharAllowed(int32_t numeric, const std::u32string& text, int32_t caret, char32_t ch);

// Every edit's change still waiting out its delay (Tedit and TeditPlus
// `delay`) is reported now: an action the user takes (a button's click) sees
// what was typed just before it.
void flushWaitingEdits();

class Tedit : public TEdit {
public:
  explicit Tedit(Tcontrol* owner);
  ~Tedit() override;
  const char* ClassName() const override { return "Tedit"; }

  bool fchanged = false;
  bool fvalid = true;
  bool fvarious = false;
  int32_t colour = 0xFFFFFF, fontcolour = 0;
  double fmagnify = 1;
  TDelayedEvent* de = nullptr;
  TeditEvent onReturn, onChange, onUpArrow, onDownArrow;
  int32_t delay = 0;
  int32_t numeric = edit_general;
  int32_t disabledColour = 0xDCDCDC;
  std::string leftCaption, rightCaption; // side captions drawn by TcontrolMan

  std::string text() const { return Text(); }
  void setText(const std::string& value);
  void ForceChange();
  // A change still waiting out `delay` is reported now; nothing otherwise.
  void flushChange();
  bool enabled() const { return Enabled(); }
  void setEnabled(bool value);
  bool valid() const { return fvalid; }
  void setValid(bool value);
  bool various() const { return fvarious; }
  void setVarious(bool value);
  double magnify() const { return fmagnify; }
  void setMagnify(double value);
  bool changed() const { return fchanged; }

protected:
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void DoExit() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void WndProc(Tmsg& msg) override;

private:
  void changeStep();
  // The change that waited out `delay` (or was flushed) is reported.
  void reportWaiting();
  bool fsetting = false; // text set by code: no change event
  std::unique_ptr<TdelayedOwner> fdelays;
};

class Tmemo : public TMemo {
public:
  explicit Tmemo(Tcontrol* owner);
  ~Tmemo() override;
  const char* ClassName() const override { return "Tmemo"; }

  int32_t flineheight = 0;
  int32_t fcolour = 0xFFFFFF;
  bool fvarious = false;
  bool fhorz = false, fvert = false;
  double fmagnify = 1;
  TeditEvent onDraw, onPostDraw, onPostPaste;

  int32_t lineHeight() const { return flineheight; }
  void setMagnify(double value);
  double magnify() const { return fmagnify; }
  void setVarious(bool value);
  bool various() const { return fvarious; }
  void setEnabled(bool value);
  int32_t VisibleLines() const;
  int32_t LastLine() const;
  void ScrollToTop();
  TRect getLineRect(int32_t index) const;
  int32_t NaturalHeight() const;
  void setVerticalScroll(bool value);
  void setHorizontalScroll(bool value);
  std::string barText() const;
  void setBarText(const std::string& value);
  void Paint(Tcanvas& canvas) override;

protected:
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void WndProc(Tmsg& msg) override;

private:
  void applyScrollBars();
};

// An edit box or memo with a character button, an optional predefined-text
// button and validation against texts that are not allowed.
class TeditPlus : public TCustomControl {
public:
  explicit TeditPlus(Tcontrol* owner, bool asMemo = false);
  // Built in place of a placeholder panel laid out elsewhere (hidden): the
  // memo form when the panel is taller than gp(36).
  static TeditPlus* fromPlaceholder(Tcontrol* panel);
  ~TeditPlus() override;
  const char* ClassName() const override { return "TeditPlus"; }

  int32_t customIndent = 0;
  TScrollBar* scroll = nullptr;
  TZQbutton* tokenBut = nullptr;
  int32_t fsize = 0;
  int32_t fhighlit = -1;
  int32_t fstatus = edit_normal;
  bool fenabled = true;
  bool flineNum = false;
  TDelayedEvent* de = nullptr;
  TlistBox* lb = nullptr;
  bool fvalid = true;
  Tmemo* memo = nullptr;
  Tedit* edit = nullptr;
  int32_t delay = 0;
  TZQbutton* button = nullptr;
  TeditEvent onCharPickClose, onChange, onClick, onFinish;
  const std::vector<std::string>* prohibited = nullptr;
  const std::vector<std::string>* pickList = nullptr;
  bool singleChar = false;
  bool withCharPick = true;
  bool emptyallowed = true;
  std::string permitted;

  std::string text() const;
  void setText(const std::string& value);
  void setFontsize(int32_t points);
  bool enabled() const { return fenabled; }
  void setEnabled(bool value);
  int32_t status() const { return fstatus; }
  void setStatus(int32_t value);
  int32_t highlitLine() const { return fhighlit; }
  void setHighlitLine(int32_t value);
  bool valid() const { return fvalid; }
  // Validates the text against prohibited, permitted and emptyallowed.
  void validate();
  // Inserts a text at the inner box's caret as typed, with the paste notice;
  // the clipboard is left alone.
  void insertAtCaret(const std::string& text);
  // Shows the predefined texts in a pop-up list below the button; a chosen
  // one is inserted at the caret.
  void pickToken();
  // The change handling of the inner box.
  void changeStep();
  // A change typed and still waiting out `delay` is reported now (an edit
  // ending must not lose the last keys typed); nothing otherwise.
  void flushChange();
  // While onChange runs: the change reported was typed by the user, not text
  // set by code (a box filled by code also reports, after its delay).
  bool reportTyped() const { return freportTyped; }
  // Opens the character grid for the inner box's font beside the button; a
  // chosen character goes in at the caret. Owners may put their own picker
  // in its place through onPickCharacter (true: chosen holds the character).
  void pickCharacter();
  std::function<bool(TeditPlus&, char32_t& chosen)> onPickCharacter;
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  // The text is set by code: a change waiting is no longer typing.
  void codeSet();

private:
  void layout();
  void innerKeyUp(uint16_t key);
  // The inner box's text changed by the user's keys.
  void typedStep();
  // The change that waited out `delay` (or was flushed) is reported, typed
  // or not as it was.
  void reportWaiting();
  std::string fpending; // memo text set again at the next paint
  bool fhavePending = false;
  bool fcodeSet = false;     // text set by code: no change event
  bool ftyped = false;       // the change waiting out the delay was typed
  bool freportTyped = false; // the change being reported was typed
  std::unique_ptr<TdelayedOwner> fdelays;
};

// The grid of every character a font has; a click chooses one.
class TcharPickLt : public TCustomControl {
public:
  explicit TcharPickLt(Tcontrol* owner);
  ~TcharPickLt() override;
  const char* ClassName() const override { return "TcharPickLt"; }

  TZQdlg* dlg = nullptr;
  std::vector<int32_t> a; // the font's character codes
  std::unique_ptr<Tbitmap> bm, bm1;
  TScrollBar* scroll = nullptr;
  std::string ffont;
  int32_t targetcolwidth = 0, rowheight = 0, colwidth = 0, cols = 0, rows = 0, start = 0;
  char32_t result = 0;
  TeditEvent onClick;
  int32_t fontsize = 0;

  const std::string& fontname() const { return ffont; }
  void setFontname(const std::string& name);
  // Shows the grid in a dialog form at the rectangle; true when a character
  // was chosen (in result).
  bool execute(const TRect& r);
  bool execute(Tcontrol* beside);
  void layout();
  void redraw();
  // The character index of the cell at a client point; -1 when none.
  int32_t cellAt(int32_t x, int32_t y) const;
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

class TMemoPlus : public TeditPlus {
public:
  explicit TMemoPlus(Tcontrol* owner);
  const char* ClassName() const override { return "TMemoPlus"; }
  std::string bartext() const;
  void setBartext(const std::string& value);
  void getLines(std::vector<std::string>& list) const;
  void setList(const std::vector<std::string>& list);
};

// ---------------------------------------------------------------------------
// Word-wrapped text laid out character by character in a width and drawn at
// any point of a canvas. The owner sets canvas (with its font), width, the
// indents and fontColour, then value. A font under 6 pixels is laid out at ten
// times the size and scaled back, so positions are those of the true size.
class TwordWrapLite {
public:
  struct Tchar {
    char32_t ch = 0;                 // 13 marks a paragraph end
    int32_t x = 0, y = 0, width = 0; // pixels
  };
  TwordWrapLite() = default;
  // The text with "||" for each paragraph end.
  std::string value() const;
  // Lays the text out; without a canvas only the characters are kept.
  void setvalue(const std::string& text);
  // Draws the laid-out text with its top-left at (x, y); nothing without a canvas.
  void draw(int32_t x, int32_t y);
  int32_t width() const { return fwidth; }
  void setwidth(int32_t v) { fwidth = v; }
  int32_t height() const { return fheight; }
  int32_t actualWidth() const { return factualwid; }
  double linespacing() const { return fspace; }
  void setLinespacing(double v) { fspace = v; }

  std::vector<Tchar> a;
  int32_t fwidth = 0;        // wrap width, pixels
  int32_t fheight = 0;       // block height after layout, pixels
  int32_t factualwid = 0;    // widest line after layout, pixels
  double fspace = 1.0;       // line spacing factor
  bool issmall = false;      // the font was under 6 pixels at the last layout
  Tcanvas* canvas = nullptr; // not owned
  int32_t hangingIndent = 0; // x of lines after a wrap
  int32_t paraSpace = 0;     // extra space after a paragraph end
  int32_t Indent = 0;        // x of lines after a paragraph end
  int32_t fontColour = 0;

private:
  void layout();
};

// The owner-drawn check box and radio button: checked, unchecked, negative
// (a maroon cross) and various looks. Its picture is kept in bm, redrawn on
// every change and copied on paint. Setting checked from code raises nothing;
// a click flips it and raises onClick 25 ms later.
class TcheckBox : public TZQcontrol {
public:
  explicit TcheckBox(Tcontrol* owner);
  ~TcheckBox() override;
  const char* ClassName() const override { return "TcheckBox"; }

  const std::string& caption() const { return fcaption; }
  void setcaption(const std::string& value);
  bool checked() const { return fchecked; }
  void setchecked(bool value);
  bool autosize() const { return fauto; }
  void setAutosize(bool value);
  bool enabled() const { return fenabled; }
  void setenabled(bool value);
  bool various() const { return fvarious; }
  void setvarious(bool value);
  int32_t getColour() const { return fcolour; }
  // 0: the next redraw takes the parent's colour.
  void setColour(int32_t value);
  // Width for the caption on one line, and height (wrapped when not autosize).
  int32_t NaturalWidth();
  int32_t NaturalHeight();
  // Draws the whole control into bm; failures keep the old picture.
  void redraw();

  void Paint(Tcanvas& canvas) override;
  void Resize() override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  std::string fcaption;
  bool fchecked = false;
  bool fauto = true;
  bool fenabled = true;
  bool fvarious = false;
  int32_t fcolour = 0; // background; 0 the parent's
  std::unique_ptr<Tbitmap> bm;
  TeditEvent onClick;
  bool rightaligned = false; // mark at the right edge; autosize keeps the right edge
  bool negative = false;     // checked shows a maroon cross
  int32_t indent = 0;        // gp(14) after every redraw
  bool asRadio = false;      // round marks, bold caption when checked
  int32_t fontcolour = 0;    // caption when unchecked
  int32_t fontsize = 8;      // caption, points
  int32_t selectedFontColour = 0;

private:
  bool fresizing = false;
  std::unique_ptr<TdelayedOwner> fdelays;
};

// A filled text field with a hand cursor used as a clickable label; shows
// "various" when a value differs across a selection. The inherited colour
// fills the field.
class ThitLabel : public TZQcontrol {
public:
  explicit ThitLabel(Tcontrol* owner);
  const char* ClassName() const override { return "ThitLabel"; }
  const std::string& caption() const { return fcaption; }
  void setcaption(const std::string& value);
  bool various() const { return fvarious; }
  void setvarious(bool value);
  bool enabled() const { return fenabled; }
  void setenabled(bool value);
  void Paint(Tcanvas& canvas) override;

  std::string fcaption;
  bool fvarious = false;
  bool fenabled = true;
  bool withborder = false; // outline with the canvas pen instead of filling
};

// ---------------------------------------------------------------------------
// A vertical divider bar dragged sideways; the owner moves its panes by dx
// in onDrag and commits the layout in onDragged.
class TVsplit : public TCustomControl {
public:
  explicit TVsplit(Tcontrol* owner);
  const char* ClassName() const override { return "TVsplit"; }
  bool dragging() const { return fdragging; }
  int32_t dx() const { return fdx; }
  void Paint(Tcanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  bool fdragging = false;
  int32_t startx = 0; // x of the press, bar pixels
  int32_t fdx = 0;    // distance dragged so far, pixels
  TeditEvent onDrag, onDragged;
  const TRect* range = nullptr; // screen area the pointer keeps to while dragging; not owned
  int32_t colour = 0xFFFFFF;
};

// The platform scroll bar with a range setter that disables it when there is
// nothing to scroll, and separate events for thumb drags and other scrolling.
class TZQscrollBar : public TScrollBar {
public:
  explicit TZQscrollBar(Tcontrol* owner);
  const char* ClassName() const override { return "TZQscrollBar"; }
  bool horizontal() const { return fhoriz; }
  void setHoriz(bool on);
  bool tracking() const { return ftracking; }
  // With min < max and page < max - min: sets the range and page, lowers a
  // position beyond max - page to it and enables the bar. Otherwise the
  // position goes to min and the bar is disabled, its range left as it was.
  void setRange(int32_t min, int32_t max, int32_t page);

  bool fhoriz = false;
  bool ftracking = false; // the last scroll action was a thumb drag
  TeditEvent onScroll, onTrack;
};

// A plain white panel with one line of text that passes clicks to its owner.
class TdeadPanel : public TZQcontrol {
public:
  explicit TdeadPanel(Tcontrol* owner) : TZQcontrol(owner) {}
  const char* ClassName() const override { return "TdeadPanel"; }
  void Paint(Tcanvas& canvas) override;
  std::string text;       // the line shown
  int32_t fontcolour = 0; // of the line, 0x00BBGGRR
};

// ---------------------------------------------------------------------------
// Menu-item trees with numeric ids, shown by the owner-drawn pop-up menu
// below and drawn row by row by the side and quick menus.
constexpr uint32_t CM_MENU_CLOSED = 46057, CM_ENTER_MENU_LOOP = 46058, CM_EXIT_MENU_LOOP = 46059;

class TmenuItem3 {
public:
  TmenuItem3() = default;
  ~TmenuItem3() { clear(); }
  TmenuItem3(const TmenuItem3&) = delete;
  TmenuItem3& operator=(const TmenuItem3&) = delete;

  // Appends a child; this node loses its id unless it fills itself on demand
  // (onPopulate). "-" and negative ids give disabled children.
  TmenuItem3* add(const std::string& caption, int64_t id);
  // As add at position index (clamped); this node always loses its id.
  TmenuItem3* insert(int32_t index, const std::string& caption, int32_t id);
  TmenuItem3* getMi(int32_t index) const;
  int32_t count() const { return int32_t(items.size()); }
  // Drops boolValue and frees every child.
  void clear();
  // The first node of the tree, depth first, with the id; nullptr when none.
  TmenuItem3* find(int64_t anId);

  TmenuItem3* parent = nullptr;
  std::function<void(TmenuItem3*)> onPopulate;
  int64_t id = 0;    // command id; negative for headings
  int64_t topid = 0; // id of the owning top-level row
  bool* boolValue = nullptr;
  std::string caption; // "-" a separator
  std::string hint;
  std::string prompt; // second text, blue
  bool bold = false;
  int32_t fontcolour = 0;
  int32_t backcolour = 0xF5F5F5;
  int32_t specialColour = 0; // disabled background; 0 the default
  bool enabled = true;
  bool endOfGroup = false;
  bool selected = false;
  bool highlit = false;
  std::vector<std::unique_ptr<TmenuItem3>> items;
};

// The owner-drawn pop-up menu of a menu-item tree; answers the chosen id.
class TpopUpMenu3 : public TZQcontrol {
public:
  explicit TpopUpMenu3(Tcontrol* owner);
  ~TpopUpMenu3() override;
  const char* ClassName() const override { return "TpopUpMenu3"; }

  TmenuItem3* add(const std::string& caption, int64_t id);
  void clear();
  // Pops up root (or tree) at a screen point; true when an item was chosen
  // (result its id, selected() its node).
  bool PopUp(int32_t x, int32_t y);
  bool PopUp(int32_t x, int32_t y, TmenuItem3* tree);
  // Under a control (its bottom-left corner), or at its top-right corner.
  bool PopUp(Tcontrol* button);
  bool PopUpRight(Tcontrol* button);
  TmenuItem3* selected() const { return fsel; }
  // The caption as shown: a path inside the documents folder becomes
  // "Documents\" and the rest of the path.
  static std::string shownCaption(const std::string& caption);
  // Item size and drawing (the platform menu's owner-draw handlers).
  void measureItem(TmenuItem3& node, int32_t& width, int32_t& height);
  void drawItem(TmenuItem3& node, Tcanvas& canvas, const TRect& box, bool underPointer);

  std::unique_ptr<TPopupMenu> menu;
  TmenuItem3* fsel = nullptr;
  TeditEvent onMeasureItem, onDrawItem;
  TeditEvent onPopup; // once the first level shows (owners and tests prepare)
  int32_t pendingwidth = 0, pendingheight = 0;
  TRect pendingBox;
  std::string pendingCaption;
  TmenuItem3* pendingItem = nullptr;
  Tcanvas* pendingCanvas = nullptr;
  std::unique_ptr<TmenuItem3> root;
  int32_t result = 0;
  int32_t defaultBackColour = 0xF5F5F5;
  bool rightAlign = false;
  bool absorbAfterClick = false;

private:
  void build(TMenuItem& into, TmenuItem3& node);
};

class TwaitWnd;

// The process-wide progress manager: a percentage with an abort flag that
// long raster loops report into (setpercent) and poll (aborted), ending with
// quit. Each report also shows the busy window's newest frame.
class TwaitMan : public TzqObject {
public:
  const char* moduleName() const override { return "r_edit"; }
  // Keeps value, sets the inherited whole percentage to it rounded (halves to
  // even) and relays it to the environment's progress handlers.
  void setpercent(double value);
  double getPercent() const { return fpercentExact; }
  // setpercent(0), then not aborted.
  void clear();
  void quit() { clear(); }
  void abort() { faborted = true; }
  bool aborted() const { return faborted; }
  void addStep(const std::string&) {}
  // With a sender: shows a small text window with the sender's key, on top,
  // centred on the screen (replacing an open one). Without: hides and frees it.
  void doShow(TzqObject* sender);
  void doHide(TzqObject* = nullptr) { doShow(nullptr); }
  TwaitWnd* ww = nullptr; // the open text window, owned

  double fpercentExact = 0; // the percentage as reported, 0..100
  bool faborted = false;
};

// The progress manager, made on first use.
TwaitMan& waitMan();

} // namespace korvane
