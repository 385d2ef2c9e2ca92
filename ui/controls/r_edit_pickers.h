#pragma once
// Character, latitude/longitude and date pickers of the control toolkit: the
// pop-up that picks one character of a font (TPopFontChar), the angle field
// with its entry dialog (TPickLatLong), the calendar month with optional time
// lists (TpickDate) and the clickable date field that opens it (TdateBox).
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class TcomboBox;
class TfontPick;
class TlongTime;

// ---------------------------------------------------------------------------
// A stay-on-top pop-up that picks one character of a font. The caller reads
// ch, the font picker's font name and the two check boxes after execute.
class TPopFontChar : public Tform {
public:
  TPopFontChar(int32_t x, int32_t y);
  explicit TPopFontChar(Tcontrol* owner);
  const char* ClassName() const override { return "TPopFontChar"; }

  TRect t; // anchor box, screen pixels
  Tbutton* okBut = nullptr;
  char16_t ch = u'A';
  std::string caption;
  bool totheright = false;
  TcomboBox* charBox = nullptr;
  TfontPick* fp = nullptr;
  TcheckBox *boldBox = nullptr, *italicBox = nullptr;

  // Fills the characters, places and shows modally; true on OK.
  bool execute();
  // Lists the chosen font's characters and selects ch (or the first).
  void fillChars();
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void build();
};

// ---------------------------------------------------------------------------
// An angle field for a latitude or a longitude: one line showing the value,
// and a dialog with decimal degrees, degrees and minutes, degrees, minutes and
// seconds, and a South or West box. Cancel restores the angle the dialog
// opened with.
class TPickLatLong : public TCustomControl {
public:
  explicit TPickLatLong(Tcontrol* owner);
  const char* ClassName() const override { return "TPickLatLong"; }

  TZQdlg* dlg = nullptr; // while the dialog is open
  int32_t fformat = 202; // u_degreesminsec
  int32_t fh = 0;        // full height, set by the layout
  bool fpositive = true;
  bool fNS = false; // a latitude; false a longitude
  double original = 0;
  bool foriginalSet = false; // original holds a value
  int32_t fcolour = 0xFFFFFF;
  double fdecdegrees = 0;
  double fdecMinutes = 0;
  double fseconds = 0;
  int32_t fdegrees = 0, fminutes = 0;
  Tedit *degEdit = nullptr, *minedit = nullptr, *secEdit = nullptr;
  TcheckBox* minusBox = nullptr;
  TRect fbounds;
  bool fenabled = true;
  TeditEvent onResult, onChange;
  int32_t decplaces = 0;
  double magnify = 1.0;
  bool withDlg = true;
  std::string title;

  double angle() const { return fdecdegrees; }
  void setangle(double v);
  void setbounds(int32_t left, int32_t top, int32_t width, int32_t height);
  void setcolour(int32_t c);
  bool enabled() const { return fenabled; }
  void setEnabled(bool on);
  bool NorthSouth() const { return fNS; }
  int32_t format() const { return fformat; }
  // The value line ("51° 30' 0.000\" South").
  std::string valueText() const;
  // The change step of an edit box (its change event goes here).
  void editChanged(Tedit* box);
  // The sign box's click.
  void signClicked();
  // Opens the dialog (a click on the field).
  void openDialog();
  void layout();
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  // setangle that leaves the box being typed in as typed.
  void setAngleFrom(double v, Tedit* typing);
  void refill(Tedit* except);
  int32_t mg(double px) const;
};

// ---------------------------------------------------------------------------
// A calendar month with year and month steppers and optional hour, minute and
// second lists, shown in a dialog.
class TpickDate : public TCustomControl {
public:
  TpickDate();
  ~TpickDate() override;
  const char* ClassName() const override { return "TpickDate"; }

  TZQdlg* dlg = nullptr;   // the running dialog while execute runs
  std::vector<TRect> days; // hit areas of the shown month's days
  std::unique_ptr<TlongTime> ftime;
  TcheckBox *withTimeBox = nullptr, *alwaysBox = nullptr;
  std::unique_ptr<Tbitmap> bm;
  TcomboBox *hrcombo = nullptr, *mincombo = nullptr, *seccombo = nullptr;
  Tedit* yrBox = nullptr;
  TZQbutton *yrplus = nullptr, *yrminus = nullptr, *monPlus = nullptr, *monMinus = nullptr;
  bool asDate = false, withAlways = false, alwaysForward = false, withConfirm = true;
  bool wantTime = false, alwaysWantTime = false;

  TlongTime getLong() const;
  void setLong(const TlongTime& t);
  double getJD() const;
  void setJD(double j);
  std::string getstamp() const;
  void setstamp(const std::string& s);
  double getDT() const;
  void setDT(double dt);

  bool execute(const TRect& box);
  bool execute(Tcontrol* owner);
  // The dialog's pre-show step: makes and places the controls, draws.
  void layoutStep();
  // Draws the calendar into bm.
  void drawCalendar();
  void updateButtons();
  // Steps the month (the month buttons) or the year (the year buttons).
  void stepMonth(int32_t by);
  void stepYear(int32_t by);
  // The grid's column width, row height and top (after drawCalendar).
  int32_t dx = 0, dy = 0, gridTop = 0;
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;

private:
  void clickStep(void* sender);
  void redraw();
};

// ---------------------------------------------------------------------------
// A clickable field that shows a date (or date and time) as an SQL stamp and
// opens the date picker.
class TdateBox : public TCustomControl {
public:
  explicit TdateBox(Tcontrol* owner);
  const char* ClassName() const override { return "TdateBox"; }

  double dt = 0; // date-time; 0 no date
  bool fenabled = true;
  TeditEvent onChange;
  bool wantTime = false, asDate = false;
  // Test seam: runs in place of the picker's dialog (true: OK).
  std::function<bool(TpickDate&)> onPick;

  double date() const { return dt; }
  void setDate(double v) { dt = v; }
  bool enabled() const { return fenabled; }
  void setEnabled(bool on);
  // The shown text.
  std::string text() const;
  // Opens the picker (a click).
  void pick();
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

} // namespace korvane
