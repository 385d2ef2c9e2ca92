#pragma once
// Sliders and the value editor of the control toolkit: the light slider
// (TsliderLite) the panels use for numeric settings, the slider with an
// attached edit box (Tslider) for decimals, times and percentages, and the
// small modal pop-up (TvalueEdit) that takes one number within a range.
// Values set by code raise no events; only the user's actions do.
//
// A range whose min is not below max (or, on Tslider's logarithmic scale, a
// min of 0 or less) is degenerate: the bar stays empty and every pointer
// position maps to min.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class Ttimer;

// Value formats of Tslider.
constexpr int32_t slide_decimal = 0, slide_time = 1, slide_percent = 2;

// ---------------------------------------------------------------------------
// The modal pop-up that takes one number within [min, max]. The caller fills
// min, max, decplaces, value and units, runs execute and on 1 reads value.
class TvalueEdit : public TmodalControl {
public:
  TvalueEdit();
  const char* ClassName() const override { return "TvalueEdit"; }

  Tedit* edit = nullptr; // owned by the pop-up
  double min = 0, max = 2147483647.0;
  double value = 0;
  int32_t decplaces = 0;
  std::string units; // shown right of the edit box

  // Opens at the pointer, raised by half the height; 1 means OK.
  int32_t execute();
  using TmodalControl::execute;
  // The edit text is parsed: a number within [min, max] becomes value (white
  // box, OK enabled), anything else turns the box #FF1A1A and disables OK.
  void check();
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
};

// ---------------------------------------------------------------------------
// The light slider: left and right arrow boxes round a track with a thumb,
// the value written right of them with its units. Everything is drawn into
// bm at every value change; paint only copies it.
class TsliderLite : public TZQcontrol {
public:
  explicit TsliderLite(Tcontrol* owner);
  ~TsliderLite() override;
  const char* ClassName() const override { return "TsliderLite"; }

  std::unique_ptr<Tbitmap> bm; // the control's picture
  double fpos = 0;             // bar position: the value, or its log mapping
  double fstep = 1;            // step; 0 or less: no rounding
  double raw = 0;              // the value after clamping and rounding
  int32_t thumbW = 8;          // pixels
  int32_t fdecplaces = 0;
  TRect box, thumb, upBox, downBox, editBox;
  bool dragging = false;
  bool fenable = true;
  bool fwithHint = true;
  bool fVarious = false;
  TeditEvent onChange;   // the user changed the value
  TeditEvent onTrack;    // the value changed while dragging
  Tedit* edit = nullptr; // not owned; when set the value is written there
  double min = 0, max = 100;
  int32_t backColour = 0;
  int32_t fontColour = 0;
  int32_t rightMargin = 0; // width for the written value; 0: computed
  bool logarithmic = false;
  std::string units;
  bool allowHigher = false; // values above max are kept, the thumb at the right end
  // Test seam: when set, runs in place of the number pop-up (true: take v).
  std::function<bool(TvalueEdit& pop)> onPopup;

  void setPos(double v);
  double getPos() const;
  int32_t getPosi() const;
  double step() const { return fstep; }
  void setStep(double v) { fstep = v; }
  int32_t decplaces() const { return fdecplaces; }
  void setDec(int32_t n);
  bool enabled() const { return fenable; }
  void setEnable(bool on);
  bool various() const { return fVarious; }
  void setVarious(bool on);
  bool withHint() const { return fwithHint; }
  void setWithHint(bool on) { fwithHint = on; }
  bool tracking() const { return dragging; }
  int32_t getX(double v) const;
  double getV(int32_t x) const;
  // The written value: raw with the decimals, then the units.
  std::string valueText() const;
  // min < max and both finite.
  bool rangeOk() const;
  // Opens the number pop-up; on OK takes its value and fires onChange.
  void numberPopup();

  void Paint(Tcanvas& canvas) override;
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void draw();
  int32_t textWidth(Tcanvas& cv);
};

// ---------------------------------------------------------------------------
// The slider with an edit box: a bar filling from the left, a column of up
// and down arrows and an edit box for typing the value as a decimal, a time
// (hours:minutes) or a percentage.
class Tslider : public TCustomControl {
public:
  explicit Tslider(Tcontrol* owner);
  // Takes the scroll bar's place; the bar then follows the value.
  Tslider(Tcontrol* owner, TScrollBar* scroll);
  ~Tslider() override;
  const char* ClassName() const override { return "Tslider"; }

  int32_t cx = 0;                // width of the edit box and arrows
  std::unique_ptr<Ttimer> timer; // delay of typed or dragged values
  double fposition = 50;         // the value, or its natural log
  bool fzero = false;            // logarithmic: the value is 0
  double pending = 0;
  double farrow = 0; // value a click in the arrow column sets
  double fstep = 0;  // positive: shown and arrow values rounded to it
  int32_t fcolour = 0;
  bool fvarious = false;
  bool fdragging = false;
  TScrollBar* fscroll = nullptr; // not owned
  TeditEvent onChange;
  Tedit* edit = nullptr; // owned (child)
  double min = 0, max = 100;
  bool logarithmic = false;
  int32_t tolerance = 3; // percent of the range where a release snaps to the end
  int32_t format = slide_decimal;
  int32_t decplaces = 0;
  int32_t barcolour = 0xEAC8AC; // #ACC8EA
  double magnify = 1.0;
  int32_t bargrad1 = 0, bargrad2 = 0;
  int32_t barIntensity = 100;
  std::string units;
  uint32_t editDelayPeriod = 0; // ms; 0: 800
  uint32_t delayPeriod = 0;     // ms; non-zero delays typed and dragged values

  void setpos(double v);
  double getpos() const;
  void setposi(int32_t i) { setpos(double(i)); }
  int32_t getposi() const;
  double step() const { return fstep; }
  void setcolour(int32_t c);
  void setVarious(bool on);
  bool dragging() const { return fdragging; }
  int32_t thumbWidth() const { return cx; }
  int32_t getBarRight() const { return Width() - cx; }
  void refreshSize();
  static std::string Timestr(double hours);
  // The text of a value in the format (the edit box's text).
  std::string formatValue(double v) const;
  // The text shown while hovering (decimals by range, units).
  std::string hoverText(double v) const;
  // Parses a typed text by the format; false when it does not parse.
  bool parse(const std::string& text, double& v) const;
  // The value at a bar position; min for a degenerate range or bar.
  double valueAt(int32_t x) const;
  bool rangeOk() const;

  void Paint(Tcanvas& canvas) override;
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;

protected:
  void WndProc(Tmsg& msg) override;

private:
  void init();
  void showText(double v);
  void typed(bool fromTimer);
  void startTimer(uint32_t ms);
  void stopTimer();
  bool fhintShown = false;
};

} // namespace korvane
