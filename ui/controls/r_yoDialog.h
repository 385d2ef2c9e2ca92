#pragma once
// The program's own message dialog `Tyo` (a borderless coloured panel with a
// word-wrapped text and up to three drawn buttons, dragged anywhere with the
// mouse) behind yo, confirm and errmsg, the tooltip window `TZQhintWindow`
// that every environment object installs as the application's hint window
// class, and the install of both (TmessageWindows). Sizes are design pixels
// scaled with Tos::gp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_messages.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/hint.h"

namespace korvane {

// The dialog's text: word-wrapped at a width, sized to the wrapped lines.
class TyoLabel : public Tcontrol {
public:
  explicit TyoLabel(Tcontrol* parent) : Tcontrol(parent) {}
  const char* ClassName() const override { return "TyoLabel"; }
  // Wraps `text` at `wrapWidth` screen pixels in the font and takes the size
  // of the result: the widest line by all lines (one line when empty). Line
  // breaks (CR, LF or CR LF) start new lines; a word wider than the wrap
  // width stays whole and sets the width.
  void setText(const std::string& text, int32_t wrapWidth);
  const std::vector<std::string>& lines() const { return flines; }
  void Paint(Tcanvas& canvas) override;

  std::string fontName;   // the dialog font
  int32_t fontSize = 11;  // points at 96 dpi
  TColor fontColour = 0;  // text colour
  int32_t lineHeight = 0; // pixels of one line; set by setText

private:
  std::vector<std::string> flines;
};

class Tyo : public Tform {
public:
  Tyo();
  ~Tyo() override;
  const char* ClassName() const override { return "Tyo"; }

  // The message text: colours the dialog and label, wraps the text at
  // labelwidth and sizes the dialog to it (at least gp(120) + gp(12) wide).
  void setcaption(const std::string& text);
  const std::string& caption() const { return fcaption; }
  const std::string& firstButton() const { return cap1; }
  const std::string& secondButton() const { return cap2; }
  const std::string& thirdButton() const { return cap3; }
  void setFirstButton(const std::string& v);
  void setSecondButton(const std::string& v);
  void setThirdButton(const std::string& v);

  // Shows the dialog and waits for a close rule: mrOk (first button), mrCancel
  // (second button, right click, any key), mrNo (third button).
  TModalResult ShowModal();
  // Places the buttons at the bottom right, first button rightmost, and the
  // label at (gp(6), gp(4)).
  void layoutButtons();
  void Paint(Tcanvas& canvas) override;

  // The dialog font's size in points: the base font size, at least 11.
  static int32_t dialogTextSize();

  TRect box1, box2, box3;       // client rectangles of the buttons
  std::string cap1, cap2, cap3; // captions; empty cap2/cap3: no such button
  // the message text; owned by the dialog
  std::unique_ptr<TyoLabel> lab;
  std::string fcaption;         // the message text
  int32_t downx = 0, downy = 0; // client position of the last button press
  bool dragging = false;        // a button is down and the dialog follows the mouse
  bool gonedown = false;        // a key went down while the dialog had the focus
  TColor colour = clWhite;      // background
  TColor fontcolour = clBlack;  // text, inner frame and buttons
  int32_t labelwidth = 240;     // wrap width in screen pixels (gp(240) once made)
  bool centred = true;          // ShowModal centres the dialog on the primary screen

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void Resize() override;

private:
  void sizeToLabel();
};

// The tooltip window: pale yellow with a grey line, the hint in black in the
// dialog font at 9 points, sized to its text (1 by 1 when empty).
class TZQhintWindow : public ThintWindow {
public:
  TZQhintWindow();
  const char* ClassName() const override { return "TZQhintWindow"; }
  void ActivateHint(const TRect& rect, const std::string& hint) override;
  TRect CalcHintRect(int32_t maxWidth, const std::string& hint) override;
  // Stores the text; keeps left and top and becomes text width + gp(9) by
  // text height + gp(2), or 1 by 1 for an empty text.
  void setcaption(const std::string& text);
  const std::string& caption() const { return fcaption; }
  void Paint(Tcanvas& canvas) override;

  std::string fcaption;
};

// The message routines' windows: each request becomes a Tyo in the colours
// of its kind (yo navy, confirm green at its place, errmsg maroon and wider,
// winYo plain), run modally over the application.
class TyoPresenter : public TmessagePresenter {
public:
  bool windowsPossible(bool automatic) override;
  TmessageAnswer show(const TmessageRequest& request) override;
  void copyText(const std::string& text) override;
  void setMainCaption(const std::string& caption) override;
};

// The user interface of the messages while it exists: installs a TyoPresenter
// as the message presenter and registers the hint window with the
// environment object, so that every `os` made meanwhile makes TZQhintWindow
// the application's hint window class (the platform's class kept in
// `hintclass`), installs Tos::doShowHint as its show-hint event, and puts
// the platform's class back when it is freed. Made once, before createOs().
class TmessageWindows {
public:
  TmessageWindows();
  ~TmessageWindows();
  TmessageWindows(const TmessageWindows&) = delete;
  TmessageWindows& operator=(const TmessageWindows&) = delete;

private:
  TyoPresenter fpresenter;
  std::function<std::unique_ptr<ThintWindow>()> hintclass;
};

} // namespace korvane
