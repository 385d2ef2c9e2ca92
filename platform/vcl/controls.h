#pragma once
// Controls and top-level windows of the window layer. A Tcontrol is a
// rectangle in its parent's client area with ordered children, alignment,
// focus, mouse capture and events; a Tform is a top-level window with a 32-bit
// back buffer into which its controls paint. Forms also serve as pop-up windows
// for menus, drop-down lists and hints. Everything here runs on the main thread.
//
// Ownership: a control is destroyed by whoever made it; a control still
// attached to a parent when the parent is destroyed is destroyed with it
// (children made with `new` and never freed are thus freed by their parent).
// A destroyed control detaches itself from its parent first.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/vcl/vcl_types.h"

struct SDL_Window;

namespace korvane {

class Tcanvas;
class Tform;
void presentRect(SDL_Window* window, const TdibSection& buffer, const TRect& r);

class Tcontrol {
public:
  // A control made with a parent is appended as its topmost child.
  explicit Tcontrol(Tcontrol* parent = nullptr);
  virtual ~Tcontrol();
  Tcontrol(const Tcontrol&) = delete;
  Tcontrol& operator=(const Tcontrol&) = delete;

  // The control's window handle: unique for the run, never reused.
  HWND Handle() const { return fhandle; }
  // The control of a handle; nullptr when the control no longer exists.
  static Tcontrol* FromHandle(HWND handle);
  // A name for logs and the hook ("class name" of the platform).
  virtual const char* ClassName() const { return "Tcontrol"; }

  // Parent and children. Children are kept bottom first: the last child is
  // drawn last and is the first found under the pointer.
  Tcontrol* Parent() const { return fparent; }
  // Moves the control to another parent (appended on top); nullptr detaches it.
  void SetParent(Tcontrol* parent);
  int32_t ControlCount() const { return int32_t(fchildren.size()); }
  Tcontrol* Controls(int32_t index) const;
  void BringToFront();
  void SendToBack();
  // The form holding this control (the control itself when it is a form).
  Tform* ParentForm() const;
  virtual bool IsForm() const { return false; }
  // The keyboard's press of a button: does what a completed click does. The
  // default calls Click.
  virtual void Press();
  // True for a control that takes Return as its own input (a multi-line
  // text), so that its form does not take Return as its default button.
  virtual bool WantsReturn() const { return false; }

  // Bounds in pixels relative to the parent's client area (screen pixels for a form).
  int32_t Left() const { return fleft; }
  int32_t Top() const { return ftop; }
  int32_t Width() const { return fwidth; }
  int32_t Height() const { return fheight; }
  int32_t ClientWidth() const { return fwidth; }
  int32_t ClientHeight() const { return fheight; }
  TRect BoundsRect() const { return {fleft, ftop, fleft + fwidth, ftop + fheight}; }
  TRect ClientRect() const { return {0, 0, fwidth, fheight}; }
  // Sets position and size; negative sizes become 0. Realigns the children
  // and calls onResize when the size changed.
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  void SetLeft(int32_t v) { SetBounds(v, ftop, fwidth, fheight); }
  void SetTop(int32_t v) { SetBounds(fleft, v, fwidth, fheight); }
  void SetWidth(int32_t v) { SetBounds(fleft, ftop, v, fheight); }
  void SetHeight(int32_t v) { SetBounds(fleft, ftop, fwidth, v); }

  // Layout inside the parent: aligned controls fill the parent's edges in
  // child order (top, bottom, left, right, then client); the others keep
  // their distances to the anchored edges when the parent is resized.
  TAlign Align() const { return falign; }
  void SetAlign(TAlign value);
  TAnchors Anchors() const { return fanchors; }
  void SetAnchors(TAnchors value);
  // Lays the children out again.
  void Realign();

  bool Visible() const { return fvisible; }
  virtual void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible itself and every parent up to a shown form.
  bool Showing() const;
  bool Enabled() const { return fenabled; }
  virtual void SetEnabled(bool value);
  // Enabled itself and every parent.
  bool EnabledInTree() const;

  TColorRef Color() const { return fcolor; }
  void SetColor(TColorRef value);
  TCursor Cursor() const { return fcursor; }
  void SetCursor(TCursor value);
  const std::string& Hint() const { return fhint; }
  void SetHint(const std::string& value) { fhint = value; }
  bool ShowHint() const { return fshowHint; }
  void SetShowHint(bool value) { fshowHint = value; }
  // Free for the owner's use.
  intptr_t Tag = 0;

  // Focus. TabStop controls take the focus when clicked and with the Tab key,
  // in TabOrder within each parent.
  int32_t TabOrder() const { return ftabOrder; }
  void SetTabOrder(int32_t value) { ftabOrder = value; }
  bool TabStop() const { return ftabStop; }
  void SetTabStop(bool value) { ftabStop = value; }
  bool CanFocus() const;
  bool Focused() const;
  // Gives the keyboard focus to this control (in its form); false when it cannot take it.
  bool SetFocus();

  // Mouse capture: while captured, every mouse message goes to this control.
  // A control captures the mouse by itself from a button press to the last release.
  void SetCapture();
  static void ReleaseCapture();
  static Tcontrol* GetCapture();
  bool MouseCapture() const { return GetCapture() == this; }

  // Painting. Invalidate marks (part of) the control for painting when the
  // message queue is next empty; Update paints the marked parts of its form now;
  // Repaint does both. Rectangles are in the control's client pixels.
  void Invalidate();
  void InvalidateRect(const TRect& rect);
  void Update();
  void Repaint();
  // Paints the control's own client area (its children paint after it). The
  // canvas origin is the control's top-left corner and its clip is the part
  // being painted, already filled with Color unless Transparent. The default
  // calls onPaint.
  virtual void Paint(Tcanvas& canvas);
  // When true the area is not filled with Color first, so the parent shows through.
  bool Transparent = false;

  // Coordinates: client pixels of this control to and from screen pixels.
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  // The control's rectangle in its form's client pixels.
  TRect FormRect() const;
  // The topmost visible, enabled descendant (or this control) under a point
  // in client pixels; nullptr when the point is outside.
  Tcontrol* ControlAtPos(TPoint p);

  // Handles a message that the application hook did not swallow: mouse, key,
  // wheel, text and enter/leave messages call the virtual handlers below;
  // other messages go to onMessage.
  virtual void WndProc(Tmsg& msg);
  // Sends a message straight to WndProc (bypassing the hook) and returns its result field.
  intptr_t Perform(uint32_t message, uintptr_t wParam, intptr_t lParam);

  // Events (the control is the first argument). Coordinates are client pixels.
  std::function<void(Tcontrol&)> onClick, onDblClick, onMouseEnter, onMouseLeave, onEnter, onExit,
      onResize;
  std::function<void(Tcontrol&, TMouseButton, TShiftState, int32_t x, int32_t y)> onMouseDown,
      onMouseUp;
  std::function<void(Tcontrol&, TShiftState, int32_t x, int32_t y)> onMouseMove;
  // delta: multiples of WHEEL_DELTA, positive away from the user; pos in
  // screen pixels; set handled to stop the wheel from reaching the parent.
  std::function<void(Tcontrol&, TShiftState, int32_t delta, TPoint pos, bool& handled)>
      onMouseWheel;
  // Setting key to 0 stops further handling (the Tab key's focus move).
  std::function<void(Tcontrol&, uint16_t&key, TShiftState)> onKeyDown, onKeyUp;
  // Typed text in UTF-8, one character per call.
  std::function<void(Tcontrol&, const std::string& text)> onTextInput;
  std::function<void(Tcontrol&, Tcanvas&)> onPaint;
  // Messages other than input (registered messages, WM_USER ...). msg.lParam
  // stays as sent; the handler may store a result in Result.
  std::function<void(Tcontrol&, Tmsg&)> onMessage;
  intptr_t Result = 0; // result of the last Perform / SendMessage handled by onMessage

protected:
  virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
  // Returns true when the wheel was handled here.
  virtual bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos);
  virtual void Click();
  virtual void DblClick();
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  virtual void TextInput(const std::string& text);
  // Input-method composition: the pre-edit text while composing (empty when
  // it ends without a result), or with result true the committed text. The
  // default passes a committed text on as typed characters.
  virtual void ImeComposition(const std::string& text, bool result);
  virtual void DoEnter();
  virtual void DoExit();
  virtual void Resize();
  // Called after the bounds changed (before Resize); forms move their window here.
  virtual void BoundsChanged(bool moved, bool resized);

private:
  friend class Tform;
  friend class Tapplication;
  struct LayoutRef {
    int32_t parentW = 0, parentH = 0; // parent client size when the anchors were taken
    int32_t left = 0, top = 0, width = 0, height = 0;
  };
  void takeAnchorRef();
  void parentResized();
  void paintTree(TdibSection& buffer, const TRect& clipInForm);
  void detachFromTree();

  HWND fhandle = 0;
  Tcontrol* fparent = nullptr;
  std::vector<Tcontrol*> fchildren; // bottom first
  int32_t fleft = 0, ftop = 0, fwidth = 0, fheight = 0;
  TAlign falign = TAlign::alNone;
  TAnchors fanchors = akLeft | akTop;
  LayoutRef fanchorRef;
  bool fvisible = true;
  bool fenabled = true;
  bool fshowHint = false;
  bool ftabStop = false;
  bool fclickPending = false; // a left press went down on this control
  bool faligning = false;
  int32_t ftabOrder = 0;
  TColorRef fcolor = 0xF0F0F0;
  TCursor fcursor = crDefault;
  std::string fhint;
};

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
// A normal top-level window, a pop-up (menus, drop-down lists: placed at a
// screen point, no frame, no task-bar entry, not activated) or a hint window.
enum class TWindowKind { wkNormal, wkPopup, wkHint };

class Tform : public Tcontrol {
public:
  explicit Tform(TWindowKind kind = TWindowKind::wkNormal);
  ~Tform() override;
  const char* ClassName() const override { return "Tform"; }
  bool IsForm() const override { return true; }
  TWindowKind Kind() const { return fkind; }

  const std::string& Caption() const { return fcaption; }
  void SetCaption(const std::string& value);
  // bsNone gives a window without a frame or caption (the program draws its own).
  TBorderStyle BorderStyle() const { return fborder; }
  void SetBorderStyle(TBorderStyle value);
  TFormStyle FormStyle() const { return fformStyle; }
  void SetFormStyle(TFormStyle value);
  // Window opacity, 0 (clear) to 255 (opaque), where the desktop blends
  // windows; kept for a window made later.
  uint8_t AlphaBlendValue() const { return falpha; }
  void SetAlphaBlendValue(uint8_t value);
  // Smallest client size the user and SetBounds can give the window; 0 = none.
  void SetMinSize(int32_t width, int32_t height);
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  // Places a pop-up's top-left corner at a screen point and shows it.
  void ShowAt(int32_t screenX, int32_t screenY);
  void Minimize();

  // Asks onCloseQuery, then onClose for the action (default caHide; caFree
  // for a form made with Release semantics); a modal form gets ModalResult
  // mrCancel instead. Closing the main form terminates the application.
  // Returns false when the close was refused.
  bool Close();
  // Shows the form and runs a nested message loop until ModalResult is set
  // (or the application terminates: mrCancel); other forms are disabled
  // meanwhile and timers keep firing. Returns the modal result. A pop-up
  // (a menu) may run modally too: keys then go to it, and a control of it
  // that calls SetCapture receives the mouse over every form.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return fmodalResult; }
  void SetModalResult(TModalResult value) { fmodalResult = value; }
  bool Modal() const { return fmodal; }
  // Destroys the form after the message being handled (safe inside its own events).
  void Release();

  bool Active() const;
  Tcontrol* ActiveControl() const { return factiveControl; }
  // Moves the focus to a control of this form (nullptr: the form itself).
  bool SetActiveControl(Tcontrol* control);
  // Moves the focus to the next (or previous) TabStop control in tab order.
  void SelectNext(bool forward);
  // The form sees key events before the focused control.
  bool KeyPreview = false;
  // In a modal form, a Return that the focused control leaves unhandled
  // presses DefaultButton (when it is visible and enabled), unless the
  // focused control wants Return itself; an unhandled Escape closes the form
  // as Cancel. Other forms leave both keys to their controls.
  Tcontrol* DefaultButton = nullptr;

  // The painted client area (32-bit BGRA, one pixel per client pixel).
  const TdibSection& BackBuffer() const { return fbuffer; }
  // Paints the invalid parts now and presents them; returns the number of
  // controls painted (the form counts as one).
  int32_t PaintNow();
  bool HasInvalid() const { return !finvalid.empty(); }

  // For a form that draws its own title bar: whether a client point lies on
  // its close cross. A press there closes the form as the desktop's close
  // request does, also while a modal form disables this one.
  std::function<bool(int32_t x, int32_t y)> closeCrossAt;
  std::function<void(Tform&, bool& canClose)> onCloseQuery;
  std::function<void(Tform&, TCloseAction& action)> onClose;
  std::function<void(Tform&)> onActivate, onDeactivate, onShow, onHide;

  void SetVisible(bool value) override;

  // The SDL window id of the form (0 until it is first shown); for the layer's own use.
  uint32_t WindowId() const;
  struct Impl;

protected:
  void BoundsChanged(bool moved, bool resized) override;

private:
  friend class Tcontrol;
  friend class Tapplication;
  friend void presentRect(SDL_Window* window, const TdibSection& buffer, const TRect& r);
  void addInvalid(const TRect& rectInForm);
  bool closeModal();
  // A modal form's Return and Escape (see DefaultButton); key becomes 0 when taken.
  void dialogKey(uint16_t& key, bool focusWantsReturn);
  void windowResized(int32_t w, int32_t h);
  void windowMoved(int32_t x, int32_t y);
  void ensureWindow();

  std::unique_ptr<Impl> fimpl; // the SDL window, kept out of this header
  TWindowKind fkind;
  std::string fcaption;
  TBorderStyle fborder = TBorderStyle::bsSizeable;
  TFormStyle fformStyle = TFormStyle::fsNormal;
  uint8_t falpha = 255;
  int32_t fminW = 0, fminH = 0;
  TModalResult fmodalResult = mrNone;
  bool fmodal = false;
  bool fdisabledByModal = false;
  bool factiveNotified = false; // onActivate was called and not yet matched by onDeactivate
  Tcontrol* factiveControl = nullptr;
  TdibSection fbuffer;
  std::vector<TRect> finvalid; // in client pixels, clipped, at most a few
};

} // namespace korvane
