#pragma once
// Pop-ups over the main window: the stay-on-top hint (TPopHint) beside a
// point or a box, the modal one-line question (Input, Tinput), the pick list
// under a dark caption bar (TPopList2) and the completion notice (done).
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class TpickDate;
class Tslider;
class ThintLabel;
class Ttimer;

// ---------------------------------------------------------------------------
// A borderless stay-on-top hint window with a word-wrapped caption, an image
// with a caption, or a bitmap. The hint never owns the images it shows.
class TPopHint : public Tform {
public:
  explicit TPopHint(Tcontrol* owner);
  ~TPopHint() override;
  const char* ClassName() const override { return "TPopHint"; }

  std::string caption;
  ThintLabel* lab = nullptr;     // the caption (a child)
  int32_t fwidth = 0;            // wrap width fixed by showFixedwidth; 0 free
  const Tbitmap* jpeg = nullptr; // image left of the caption; not owned
  bool withborder = false;       // dotted border
  bool closeOnMouse = false;     // a move over the hint hides it
  bool rightaligned = false;     // the right edge goes to the computed x
  const Tbitmap* bm = nullptr;   // bitmap shown instead of or above the caption
  int32_t alpha = 255;           // from setopacity
  TeditEvent onHintMouseDown;    // set by owners that want leaving to hide the hint

  // Placement for a w x h window next to a box (screen pixels): right of and
  // below it, flipped to the left or above at the screen's right or bottom edge.
  static TPoint getxy(const TRect& box, int32_t w, int32_t h);

  void show(int32_t x, int32_t y, const std::string& caption);
  void show(int32_t x, int32_t y, const std::string& caption, const Tbitmap* image);
  void show(const TRect& box, const std::string& caption);
  void show(const TRect& box, const std::string& caption, const Tbitmap* image);
  void show(Tcontrol* owner, int32_t x, int32_t y, const std::string& caption);
  void show(const TRect& box, const Tbitmap* bitmap);
  void showBelow(int32_t x, int32_t y, const Tbitmap* bitmap);
  void showBelow(int32_t x, int32_t y, const Tbitmap* bitmap, const std::string& caption);
  void showFixedwidth(int32_t x, int32_t y, int32_t w, const std::string& caption);
  void showAutoWidth(int32_t x, int32_t y, const std::string& caption);
  void setCap(const std::string& caption);
  // Window transparency (percent), where the desktop blends windows.
  void setopacity(double percent);
  void hide();
  // The caption's text as the label shows it.
  std::string labelText() const;
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;

private:
  void place(int32_t x, int32_t y, int32_t w, int32_t h);
  void showWindow();
};

// ---------------------------------------------------------------------------
// The modal question that asks for a text (or a number, a yes/no value or a
// date). Lives for one question.
class Tinput : public TCustomControl {
public:
  Tinput();
  explicit Tinput(const TRect& at);
  explicit Tinput(Tcontrol* owner);
  ~Tinput() override;
  const char* ClassName() const override { return "Tinput"; }

  std::unique_ptr<Ttimer> timer;
  TZQdlg* dlg = nullptr; // while asking
  TpickDate* pickDate = nullptr;
  Tedit* ed = nullptr;
  Tmemo* memo = nullptr;
  Tedit* ded = nullptr;
  Tslider* percentSlider = nullptr;
  double valueD = 0;
  int32_t valuei = 0;
  std::string prompt, value, caption, prompt2, foptCaption;
  TRect t;                    // the owner control's box, screen pixels
  TlistBox* preBox = nullptr; // predefined values
  const TRect* box = nullptr; // where the dialog goes; none: centred
  TeditEvent fOnThird;
  double fmagnify = 1.0;
  const std::vector<std::string>* prohibited = nullptr; // not owned
  const std::vector<std::string>* predefined = nullptr; // not owned
  bool emptyAllowed = false;
  bool multiline = false;
  int32_t ftType = 1; // ftString
  std::string unitStr;
  // Test seam: runs once the dialog is shown (before the start-up timer).
  TeditEvent onShown;

  // Asks; true on OK, and then value holds the typed text. On Cancel value
  // is left as it came in.
  bool getstr(const std::string& caption, const std::string& prompt, std::string& value);
  bool getStrAndDouble(const std::string& caption, const std::string& prompt1,
                       const std::string& prompt2, std::string& value, double& valued);
  bool getStrAndPercent(const std::string& caption, const std::string& prompt1,
                        const std::string& prompt2, std::string& value, int32_t& valuei,
                        int32_t min, int32_t max);
  void setOptionButton(const std::string& caption, TeditEvent event);
  double magnify() const { return fmagnify; }
  void setmag(double value);
  // Whether the entry is acceptable (the change step's test).
  bool entryValid(const std::string& text) const;
  void changeStep();
  void layoutStep();
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void init();
  bool ask(std::string& v);
  int32_t sc(double px) const;
  std::string fstart; // the value the question began with
};

// Asks for a text in a modal question placed at the owner control. True when
// the user confirmed; then text holds the typed value. On Cancel text is
// unchanged (an empty one is shown as "?" in the box only).
bool Input(Tcontrol* owner, const std::string& caption, const std::string& prompt,
           std::string& text);

// ---------------------------------------------------------------------------
// A borderless stay-on-top pick list under a dark caption bar with a close
// cross, shown modally below, beside or above an anchor. The caller fills
// listBox() before execute and reads the choice from it after.
class TPopList2 : public Tform {
public:
  explicit TPopList2(Tcontrol* owner);
  TPopList2(int32_t x, int32_t y);
  const char* ClassName() const override { return "TPopList2"; }

  TlistBox* lb = nullptr;
  TRect t; // anchor box, screen pixels
  std::string caption;
  bool totheright = false;
  bool above = false;
  TeditEvent onCheckListClick;
  // Test seam: runs once the list is shown.
  TeditEvent onShown;

  TlistBox* listBox() const { return lb; }
  bool execute();
  bool execute(Tcontrol* button);
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // Return picks the selected row (a check list: closes as its cross does).
  void KeyDown(uint16_t& key, TShiftState shift) override;

private:
  void build();
  void clickStep();
};

// The completion notice many operations call when they finish; no effect.
void done();

} // namespace korvane
